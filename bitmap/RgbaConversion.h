#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"

// A picture as 8-bit RGBA, top row first, rows of width * 4 bytes without padding.
struct TRgbaPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Converts any bitmap for display: straight alpha, 255 where the picture has none; palette
// indices beyond the palette give black.
TRgbaPixels ToRgba32(const TBitmap& bitmap);
