#pragma once

#include <cstdint>

// One palette entry of a 1-, 4- or 8-bit bitmap.
struct TPaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
