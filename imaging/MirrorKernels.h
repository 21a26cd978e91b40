#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/Plane.h"

// Exchanges two rows of `bytes` bytes.
void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes);

// Exchanges the first `rowBytes` bytes of row r with those of row height - 1 - r, for every
// r < height / 2.
void FlipRows(TPlane plane, std::int32_t height, std::size_t rowBytes);

// The rows of source flipped top to bottom into target, as a copy of source and FlipRows on
// it would leave them: target row r gets the first rowBytes bytes of source row
// height - 1 - r and the rest of source row r up to the stride, which both planes share.
void CopyFlippedRows(TConstPlane source, TPlane target, std::int32_t height, std::size_t rowBytes);

// Reverses `count` pixels of `pixelBytes` bytes each, in place.
void ReversePixels(std::uint8_t* row, std::size_t count, int pixelBytes);

// Reverses `count` pixels of `bits` (1 or 4) bits each, in place; the bits after the last
// pixel keep their value.
void ReversePackedPixels(std::uint8_t* row, std::size_t count, int bits);
