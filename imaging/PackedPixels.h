/*
 * Reads and writes single pixels in rows packed 8 or 2 to the byte.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Pixels of 1 or 4 bits, the leftmost in the most significant bits of its byte.
template <int Bits>
inline unsigned GetPackedPixel(const std::uint8_t* row, std::size_t x) {
  static_assert(Bits == 1 || Bits == 4);
  constexpr unsigned kPerByte = 8 / Bits;
  // For 1-bit pixels x = 10 is in byte 1 at shift 8 - 1 - 2 = 5.
  const unsigned shift = 8 - Bits - static_cast<unsigned>(x % kPerByte) * Bits;
  return (row[x / kPerByte] >> shift) & ((1u << Bits) - 1);
}

template <int Bits>
inline void SetPackedPixel(std::uint8_t* row, std::size_t x, unsigned value) {
  static_assert(Bits == 1 || Bits == 4);
  constexpr unsigned kPerByte = 8 / Bits;
  const unsigned shift = 8 - Bits - static_cast<unsigned>(x % kPerByte) * Bits;
  const unsigned mask = ((1u << Bits) - 1) << shift;
  std::uint8_t& byte = row[x / kPerByte];
  // Bits of value beyond the pixel's width are masked off, and the byte's other pixels stay
  // unchanged.
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}
