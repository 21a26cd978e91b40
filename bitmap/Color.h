#pragma once

#include <cstdint>

// One palette entry of a 1-, 4- or 8-bit bitmap.
struct TPaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// Where each channel sits in a pixel read as a little-endian integer; a zero mask means the
// channel is absent.
struct TColorMasks {
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  std::uint64_t alpha = 0;

  friend bool operator==(const TColorMasks&, const TColorMasks&) = default;
};
