#pragma once

#include <cstddef>
#include <cstdint>

// A picture's rows in one block of memory, `stride` bytes apart.
struct TPlane {
  std::uint8_t* rows;
  std::size_t stride;
};

struct TConstPlane {
  const std::uint8_t* rows;
  std::size_t stride;
};

// Writes the quarter turn counter-clockwise of the width x height picture `source` into
// `target`, height pixels wide and width high: target (x, y) = source (width - 1 - y, x).
// bits is 1, 4, 8, 16, 24 or 32.
void RotatePixelsCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  std::int32_t height, int bits);
