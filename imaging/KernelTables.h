#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/Plane.h"

// As FlipRows: row r and row height - 1 - r exchanged, rowBytes bytes of each.
using TFlipRowsKernel = void (*)(TPlane plane, std::int32_t height, std::size_t rowBytes);
// As CopyFlippedRows: the rows flipped top to bottom from source into target, as a copy of
// source and FlipRows on it would leave them.
using TCopyFlippedRowsKernel = void (*)(TConstPlane source, TPlane target, std::int32_t height,
                                        std::size_t rowBytes);
// Reverses `count` pixels in place; in a packed row the bits after the last pixel keep their
// value.
using TReverseKernel = void (*)(std::uint8_t* row, std::size_t count);
// Every row of `count` pixels reversed from source into target, as a copy of source and the
// reversal of each row on it would leave them: the bytes from the last pixel to the stride,
// and the bits after it, are copied as they are. Both planes have the same stride.
using TCopyReversedKernel = void (*)(TConstPlane source, TPlane target, std::int32_t height,
                                     std::size_t count);
// As RotatePixelsCounterClockwise, for one pixel size.
using TRotateKernel = void (*)(TConstPlane source, TPlane target, std::int32_t width,
                               std::int32_t height);

// One kernel for each pixel size a transform moves.
template <typename Kernel>
struct TKernelsPerSize {
  Kernel bits1;
  Kernel bits4;
  Kernel bits8;
  Kernel bits16;
  Kernel bits24;
  Kernel bits32;
};

// Each instruction set's mirror file and rotation file fill one table each, so that a kernel
// is named once, where it is defined; GetTransformKernels joins the two of a level.
struct TMirrorKernels {
  TFlipRowsKernel flipRows;
  TCopyFlippedRowsKernel copyFlippedRows;
  TKernelsPerSize<TReverseKernel> reverse;
  TKernelsPerSize<TCopyReversedKernel> copyReversed;
};

using TRotateKernels = TKernelsPerSize<TRotateKernel>;

// The plain C++ kernels, the reference the others are tested against.
namespace portable {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace portable
