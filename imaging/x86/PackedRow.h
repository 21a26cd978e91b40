#pragma once

// Part of the kernel bodies (see Vectors128.h): helpers for reversing a row of 1- or 4-bit
// pixels a whole byte at a time. Reverse the bytes and the pixels inside each byte, then shift
// the row left by the bits that followed the last pixel, which the reversal brought to the
// front.

#include <cstddef>
#include <cstdint>

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

struct TByteTable {
  std::uint8_t bytes[256];
};

// Each byte with its pixels of `Bits` bits in reverse order.
template <int Bits>
constexpr TByteTable kReversedInByte = [] {
  TByteTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < 8; i += Bits) {
      reversed = (reversed << Bits) | ((byte >> i) & ((1u << Bits) - 1));
    }
    table.bytes[byte] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}();

// The layout of one packed row of `count` pixels.
struct TPackedRow {
  std::size_t bytes;  // bytes that hold a pixel
  unsigned pad;       // unused bits in the last of them, 0 to 7
};

inline TPackedRow PackedRowOf(std::size_t count, int bits) {
  const std::size_t usedBits = count * static_cast<std::size_t>(bits);
  const std::size_t bytes = (usedBits + 7) / 8;
  return {bytes, static_cast<unsigned>(bytes * 8 - usedBits)};
}

// Reverses the order of the bytes in row[0, bytes), mapping each through `table`.
inline void ReverseBytesThrough(std::uint8_t* row, std::size_t bytes, const TByteTable& table) {
  std::uint8_t* left = row;
  std::uint8_t* right = row + bytes;
  while (right - left >= 2) {
    --right;
    const std::uint8_t l = *left;
    *left++ = table.bytes[*right];
    *right = table.bytes[l];
  }
  if (left < right) {
    *left = table.bytes[*left];
  }
}

// Shifts the bits of row[from, bytes) left by `shift` (1 to 7), reading one byte past `from`
// for each byte written, and zero into the low bits of the last byte.
inline void ShiftBitsLeftFrom(std::uint8_t* row, std::size_t from, std::size_t bytes,
                              unsigned shift) {
  for (std::size_t k = from; k + 1 < bytes; ++k) {
    row[k] = static_cast<std::uint8_t>((row[k] << shift) | (row[k + 1] >> (8 - shift)));
  }
  row[bytes - 1] = static_cast<std::uint8_t>(row[bytes - 1] << shift);
}

}  // namespace
}  // namespace FLIPSIDE_SIMD_LEVEL
