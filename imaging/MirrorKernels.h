#pragma once

#include <cstddef>
#include <cstdint>

// Exchanges two rows of `bytes` bytes.
void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes);

// Reverses `count` pixels of `pixelBytes` bytes each, in place.
void ReversePixels(std::uint8_t* row, std::size_t count, int pixelBytes);

// Reverses `count` pixels of `bits` (1 or 4) bits each, in place; the bits after the last
// pixel keep their value.
void ReversePackedPixels(std::uint8_t* row, std::size_t count, int bits);
