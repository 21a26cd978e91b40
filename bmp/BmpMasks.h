#pragma once

#include <cstdint>
#include <string>

#include "bitmap/ColorMasks.h"

// Why masks cannot describe a pixel of `bits` bits (a mask that is not one run of bits, wider
// than the pixel, overlapping another, or no colour at all); empty when they can.
std::string ProblemWithMasks(const TColorMasks& masks, int bits);

// Turns pixels described by valid masks into blue, green, red and alpha bytes, each channel
// scaled to 8 bits with rounding; a missing colour reads as 0, a missing alpha as 255.
class TMaskUnpacker {
 public:
  explicit TMaskUnpacker(const TColorMasks& masks) : channels_(masks) {}

  void Unpack(std::uint32_t pixel, std::uint8_t* bgra) const {
    bgra[0] = channels_.blue.Scale(pixel);
    bgra[1] = channels_.green.Scale(pixel);
    bgra[2] = channels_.red.Scale(pixel);
    bgra[3] = channels_.alpha.Scale(pixel);
  }

 private:
  TMaskChannels channels_;
};
