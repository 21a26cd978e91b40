#include "imaging/TransformKernels.h"

#include "imaging/x86/SimdKernels.h"

namespace {

TTransformKernels Join(const TMirrorKernels& mirror, const TRotateKernels& rotate) noexcept {
  const auto& reverse = mirror.reverse;
  const auto& copy = mirror.copyReversed;
  return {
      mirror.flipRows,
      mirror.copyFlippedRows,
      {reverse.bits1, copy.bits1, rotate.bits1},
      {reverse.bits4, copy.bits4, rotate.bits4},
      {reverse.bits8, copy.bits8, rotate.bits8},
      {reverse.bits16, copy.bits16, rotate.bits16},
      {reverse.bits24, copy.bits24, rotate.bits24},
      {reverse.bits32, copy.bits32, rotate.bits32},
  };
}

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

// A level's two tables are defined in other files, so their join is no constant: it is built
// on first use, so that no caller can reach it before it is built.
const TTransformKernels& GetTransformKernels(TSimdLevel level) noexcept {
  static const TTransformKernels kPortable =
      Join(portable::kMirrorKernels, portable::kRotateKernels);
#if defined(__x86_64__)
  static const TTransformKernels kSsse3 = Join(ssse3::kMirrorKernels, ssse3::kRotateKernels);
  static const TTransformKernels kAvx2 = Join(avx2::kMirrorKernels, avx2::kRotateKernels);
  // AVX-512 has the packed formats' rotation of its own (the 1-bit merge by GFNI); the mirrors
  // and the byte formats' rotation are AVX2's.
  static const TTransformKernels kAvx512 = Join(avx2::kMirrorKernels, [] {
    TRotateKernels rotate = avx2::kRotateKernels;
    rotate.bits1 = avx512::kRotateKernels.bits1;
    rotate.bits4 = avx512::kRotateKernels.bits4;
    return rotate;
  }());
  switch (level) {
    case TSimdLevel::kPortable:
      break;
    case TSimdLevel::kSsse3:
      return kSsse3;
    case TSimdLevel::kAvx2:
      return kAvx2;
    case TSimdLevel::kAvx512:
      return kAvx512;
  }
#else
  static_cast<void>(level);
#endif
  return kPortable;
}
