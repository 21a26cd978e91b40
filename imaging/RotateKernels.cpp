#include "imaging/RotateKernels.h"

#include <algorithm>
#include <cstring>

#include "imaging/KernelTables.h"
#include "imaging/PackedPixels.h"

namespace {

// Square tiles of this many pixels keep both the rows read and the rows written in cache.
constexpr std::size_t kTile = 32;

// Calls move(i, y0, y1) for every target row i of the region and a run y0 .. y1 of its
// pixels, tile by tile. The counters are size_t: a side may be 2^31 - 1 pixels long, and a
// counter that steps past it by a tile must not wrap.
template <typename MoveRun>
void ForEachTileRun(std::int32_t width, TRegion region, MoveRun move) {
  const auto firstRow = static_cast<std::size_t>(width - region.x1);
  const auto endRow = static_cast<std::size_t>(width - region.x0);
  const auto firstY = static_cast<std::size_t>(region.y0);
  const auto endY = static_cast<std::size_t>(region.y1);
  for (std::size_t i0 = firstRow; i0 < endRow; i0 += kTile) {
    const std::size_t i1 = std::min(endRow, i0 + kTile);
    for (std::size_t y0 = firstY; y0 < endY; y0 += kTile) {
      const std::size_t y1 = std::min(endY, y0 + kTile);
      for (std::size_t i = i0; i < i1; ++i) {
        move(i, y0, y1);
      }
    }
  }
}

// Target row i holds source column width - 1 - i, read from the top down.
template <std::size_t PixelBytes>
void RotateBytePixels(TConstPlane source, TPlane target, std::int32_t width, TRegion region) {
  const auto column = [&](std::size_t i) { return static_cast<std::size_t>(width) - 1 - i; };
  ForEachTileRun(width, region, [&](std::size_t i, std::size_t y0, std::size_t y1) {
    std::uint8_t* out = target.rows + i * target.stride + y0 * PixelBytes;
    const std::uint8_t* in = source.rows + y0 * source.stride + column(i) * PixelBytes;
    for (std::size_t y = y0; y < y1; ++y, out += PixelBytes, in += source.stride) {
      std::memcpy(out, in, PixelBytes);
    }
  });
}

template <int Bits>
void RotatePackedPixels(TConstPlane source, TPlane target, std::int32_t width, TRegion region) {
  const auto column = [&](std::size_t i) { return static_cast<std::size_t>(width) - 1 - i; };
  ForEachTileRun(width, region, [&](std::size_t i, std::size_t y0, std::size_t y1) {
    std::uint8_t* out = target.rows + i * target.stride;
    const std::uint8_t* in = source.rows + y0 * source.stride;
    const std::size_t x = column(i);
    for (std::size_t y = y0; y < y1; ++y, in += source.stride) {
      SetPackedPixel<Bits>(out, y, GetPackedPixel<Bits>(in, x));
    }
  });
}

template <int Bits>
void RotateAnyPixels(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height) {
  RotatePixelsCounterClockwise(source, target, width, height, Bits);
}

}  // namespace

void RotatePixelsCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  std::int32_t height, int bits) {
  RotateRegionCounterClockwise(source, target, width, TRegion{0, width, 0, height}, bits);
}

void RotateRegionCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  TRegion region, int bits) {
  if (region.x0 >= region.x1 || region.y0 >= region.y1) {
    return;
  }
  switch (bits) {
    case 1:
      return RotatePackedPixels<1>(source, target, width, region);
    case 4:
      return RotatePackedPixels<4>(source, target, width, region);
    case 8:
      return RotateBytePixels<1>(source, target, width, region);
    case 16:
      return RotateBytePixels<2>(source, target, width, region);
    case 24:
      return RotateBytePixels<3>(source, target, width, region);
    default:
      return RotateBytePixels<4>(source, target, width, region);
  }
}

namespace portable {

constexpr TRotateKernels kRotateKernels = {
    .bits1 = RotateAnyPixels<1>,
    .bits4 = RotateAnyPixels<4>,
    .bits8 = RotateAnyPixels<8>,
    .bits16 = RotateAnyPixels<16>,
    .bits24 = RotateAnyPixels<24>,
    .bits32 = RotateAnyPixels<32>,
};

}  // namespace portable
