#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Color.h"

// Why masks cannot describe a pixel of `bits` bits (a mask that is not one run of bits, wider
// than the pixel, overlapping another, or no colour at all); empty when they can.
std::string ProblemWithMasks(const TColorMasks& masks, int bits);

// Turns pixels described by valid masks into blue, green, red and alpha bytes, each channel
// scaled to 8 bits with rounding; a missing colour reads as 0, a missing alpha as 255.
class TMaskUnpacker {
 public:
  explicit TMaskUnpacker(const TColorMasks& masks);

  void Unpack(std::uint32_t pixel, std::uint8_t* bgra) const {
    bgra[0] = blue_.Scale(pixel);
    bgra[1] = green_.Scale(pixel);
    bgra[2] = red_.Scale(pixel);
    bgra[3] = alpha_.Scale(pixel);
  }

 private:
  class TChannel {
   public:
    TChannel(std::uint64_t mask, std::uint8_t absent);
    std::uint8_t Scale(std::uint32_t pixel) const {
      const std::uint32_t value = (pixel >> shift_) & max_;
      if (!table_.empty()) {
        return table_[value];
      }
      return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max_ / 2) / max_);
    }

   private:
    int shift_ = 0;
    std::uint32_t max_ = 0;
    // Channels up to 16 bits wide (all but a few odd 32-bit layouts) are looked up.
    std::vector<std::uint8_t> table_;
  };

  TChannel blue_, green_, red_, alpha_;
};
