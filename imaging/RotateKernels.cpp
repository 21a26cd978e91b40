#include "imaging/RotateKernels.h"

#include <algorithm>
#include <cstring>

#include "imaging/PackedPixels.h"

namespace {

// Square tiles of this many pixels keep both the rows read and the rows written in cache.
constexpr std::int32_t kTile = 32;

// Calls move(i, y0, y1) for every target row i and a run y0 .. y1 of its pixels, tile by tile.
template <typename MoveRun>
void ForEachTileRun(std::int32_t width, std::int32_t height, MoveRun move) {
  for (std::int32_t i0 = 0; i0 < width; i0 += kTile) {
    const std::int32_t i1 = std::min(width, i0 + kTile);
    for (std::int32_t y0 = 0; y0 < height; y0 += kTile) {
      const std::int32_t y1 = std::min(height, y0 + kTile);
      for (std::int32_t i = i0; i < i1; ++i) {
        move(static_cast<std::size_t>(i), static_cast<std::size_t>(y0),
             static_cast<std::size_t>(y1));
      }
    }
  }
}

// Target row i holds source column width - 1 - i, read from the top down.
template <std::size_t PixelBytes>
void RotateBytePixels(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height) {
  const auto column = [&](std::size_t i) { return static_cast<std::size_t>(width) - 1 - i; };
  ForEachTileRun(width, height, [&](std::size_t i, std::size_t y0, std::size_t y1) {
    std::uint8_t* out = target.rows + i * target.stride + y0 * PixelBytes;
    const std::uint8_t* in = source.rows + y0 * source.stride + column(i) * PixelBytes;
    for (std::size_t y = y0; y < y1; ++y, out += PixelBytes, in += source.stride) {
      std::memcpy(out, in, PixelBytes);
    }
  });
}

template <int Bits>
void RotatePackedPixels(TConstPlane source, TPlane target, std::int32_t width,
                        std::int32_t height) {
  const auto column = [&](std::size_t i) { return static_cast<std::size_t>(width) - 1 - i; };
  ForEachTileRun(width, height, [&](std::size_t i, std::size_t y0, std::size_t y1) {
    std::uint8_t* out = target.rows + i * target.stride;
    const std::uint8_t* in = source.rows + y0 * source.stride;
    for (std::size_t y = y0; y < y1; ++y, in += source.stride) {
      SetPackedPixel<Bits>(out, y, GetPackedPixel<Bits>(in, column(i)));
    }
  });
}

}  // namespace

void RotatePixelsCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  std::int32_t height, int bits) {
  switch (bits) {
    case 1:
      return RotatePackedPixels<1>(source, target, width, height);
    case 4:
      return RotatePackedPixels<4>(source, target, width, height);
    case 8:
      return RotateBytePixels<1>(source, target, width, height);
    case 16:
      return RotateBytePixels<2>(source, target, width, height);
    case 24:
      return RotateBytePixels<3>(source, target, width, height);
    default:
      return RotateBytePixels<4>(source, target, width, height);
  }
}
