#pragma once

#include <cstdint>

// Bytes from one row to the next for `width` pixels of `bitsPerPixel` bits (at most 64): rows
// are padded to a multiple of 4 bytes, in a bitmap as in a bitmap file.
constexpr std::uint64_t RowStrideFor(std::int32_t width, int bitsPerPixel) {
  // At most 2^31 pixels of 64 bits: the bit count fits in 64 bits without overflow, and the
  // stride stays below 2^35.
  const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
  return (bits + 31) / 32 * 4;
}
