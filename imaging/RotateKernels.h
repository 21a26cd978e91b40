#pragma once

#include <cstdint>

#include "imaging/Plane.h"

// Source columns x0 .. x1 - 1 of source rows y0 .. y1 - 1.
struct TRegion {
  std::int32_t x0;
  std::int32_t x1;
  std::int32_t y0;
  std::int32_t y1;
};

// Writes the quarter turn counter-clockwise of the width x height picture `source` into
// `target`, height pixels wide and width high: target (x, y) = source (width - 1 - y, x).
// bits is 1, 4, 8, 16, 24 or 32. This is the reference the faster kernels are tested against.
void RotatePixelsCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  std::int32_t height, int bits);

// The same for the pixels of one region of the source only; the faster kernels leave the
// edges that their blocks do not fill to this.
void RotateRegionCounterClockwise(TConstPlane source, TPlane target, std::int32_t width,
                                  TRegion region, int bits);
