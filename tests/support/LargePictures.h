#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"

// Pictures far larger than any screen, for the tests that hold showing and previewing to their
// memory: a 65537 x 65537 1-bit picture and a 23000 x 23000 32-bit one. Held as zero pages (or
// written to files cut short), they cost nothing until something writes or copies them.
struct TLargePicture {
  const char* name;
  std::int32_t side;
  TPixelFormat format;
  std::uint16_t bitCount;
  std::uint32_t colour;  // of its zero pixels, as 0xAARRGGBB
};

inline constexpr TLargePicture kLargePictures[] = {
    {"65537 x 65537, 1 bit", 65537, TPixelFormat::pf1bit, 1, 0xFFFFFFFF},
    {"23000 x 23000, 32 bits", 23000, TPixelFormat::pf32bit, 32, 0xFF000000},
};

// The palette of the paletted ones: index 0 white.
inline constexpr TPaletteEntry kWhiteOnBlack[] = {{255, 255, 255}, {0, 0, 0}};

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
