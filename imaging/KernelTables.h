#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/Plane.h"

// As FlipRows: row r and row height - 1 - r exchanged, rowBytes bytes of each.
using TFlipRowsKernel = void (*)(TPlane plane, std::int32_t height, std::size_t rowBytes);
// Reverses `count` pixels in place; in a packed row the bits after the last pixel keep their
// value.
using TReverseKernel = void (*)(std::uint8_t* row, std::size_t count);
// As RotatePixelsCounterClockwise, for one pixel size.
using TRotateKernel = void (*)(TConstPlane source, TPlane target, std::int32_t width,
                               std::int32_t height);

// Each instruction set's mirror file and rotation file fill one table each, so that a kernel
// is named once, where it is defined; GetTransformKernels joins the two of a level.
struct TMirrorKernels {
  TFlipRowsKernel flipRows;
  TReverseKernel bits1;
  TReverseKernel bits4;
  TReverseKernel bits8;
  TReverseKernel bits16;
  TReverseKernel bits24;
  TReverseKernel bits32;
};

struct TRotateKernels {
  TRotateKernel bits1;
  TRotateKernel bits4;
  TRotateKernel bits8;
  TRotateKernel bits16;
  TRotateKernel bits24;
  TRotateKernel bits32;
};

// The plain C++ kernels, the reference the others are tested against.
namespace portable {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace portable
