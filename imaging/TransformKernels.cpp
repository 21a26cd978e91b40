#include "imaging/TransformKernels.h"

#include "imaging/MirrorKernels.h"
#include "imaging/x86/SimdKernels.h"

namespace {

template <int Bits>
constexpr TPixelKernels kPortablePixels = {
    [](std::uint8_t* row, std::size_t count) {
      if constexpr (Bits < 8) {
        ReversePackedPixels(row, count, Bits);
      } else {
        ReversePixels(row, count, Bits / 8);
      }
    },
    [](TConstPlane source, TPlane target, std::int32_t width, std::int32_t height) {
      RotatePixelsCounterClockwise(source, target, width, height, Bits);
    },
};

constexpr TTransformKernels kPortable = {
    FlipRows,
    kPortablePixels<1>,
    kPortablePixels<4>,
    kPortablePixels<8>,
    kPortablePixels<16>,
    kPortablePixels<24>,
    kPortablePixels<32>,
};

#if defined(__x86_64__)
constexpr TTransformKernels kSsse3 = {
    ssse3::FlipRows,
    {ssse3::ReversePixels1, ssse3::RotatePixels1},
    {ssse3::ReversePixels4, ssse3::RotatePixels4},
    {ssse3::ReversePixels8, ssse3::RotatePixels8},
    {ssse3::ReversePixels16, ssse3::RotatePixels16},
    {ssse3::ReversePixels24, ssse3::RotatePixels24},
    {ssse3::ReversePixels32, ssse3::RotatePixels32},
};

constexpr TTransformKernels kAvx2 = {
    avx2::FlipRows,
    {avx2::ReversePixels1, avx2::RotatePixels1},
    {avx2::ReversePixels4, avx2::RotatePixels4},
    {avx2::ReversePixels8, avx2::RotatePixels8},
    {avx2::ReversePixels16, avx2::RotatePixels16},
    {avx2::ReversePixels24, avx2::RotatePixels24},
    {avx2::ReversePixels32, avx2::RotatePixels32},
};
#endif

}  // namespace

const TPixelKernels& TTransformKernels::ForBits(int bits) const noexcept {
  switch (bits) {
    case 1:
      return bits1;
    case 4:
      return bits4;
    case 8:
      return bits8;
    case 16:
      return bits16;
    case 24:
      return bits24;
    default:
      return bits32;
  }
}

const TTransformKernels& GetTransformKernels(TSimdLevel level) noexcept {
#if defined(__x86_64__)
  switch (level) {
    case TSimdLevel::kPortable:
      break;
    case TSimdLevel::kSsse3:
      return kSsse3;
    case TSimdLevel::kAvx2:
      return kAvx2;
  }
#else
  static_cast<void>(level);
#endif
  return kPortable;
}
