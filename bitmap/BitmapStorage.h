#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/Color.h"
#include "bitmap/ColorMasks.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/PixelFormat.h"

// The image a TBitmap holds, possibly shared by several bitmaps.
struct TBitmapStorage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  TPixelFormat format = TPixelFormat::pfDevice;
  int customBits = 32;
  TColorMasks masks;
  std::vector<TPaletteEntry> palette;
  bool alpha = false;
  std::size_t stride = 0;
  TPixelBuffer pixels;
};
