#pragma once

#include <cstdint>

// The unsigned value of the `bytes` bytes (at most 8) at p, least significant first: the order
// of every multi-byte field of a bitmap file and of a bitmap's own pixels.
constexpr std::uint64_t LoadLittleEndian(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  // Unrolled, a constant size becomes a single load.
#pragma GCC unroll 8
  for (int i = 0; i < bytes; ++i) {
    value |= std::uint64_t{p[i]} << (8 * i);
  }
  return value;
}

constexpr std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(LoadLittleEndian(p, 2));
}

constexpr std::uint32_t Load24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(LoadLittleEndian(p, 3));
}

constexpr std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(LoadLittleEndian(p, 4));
}
