#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/RotateKernels.h"
#include "imaging/SimdLevel.h"

// As FlipRows: row r and row height - 1 - r exchanged, rowBytes bytes of each.
using TFlipRowsKernel = void (*)(TPlane plane, std::int32_t height, std::size_t rowBytes);
// Reverses `count` pixels in place; in a packed row the bits after the last pixel keep their
// value.
using TReverseKernel = void (*)(std::uint8_t* row, std::size_t count);
// As RotatePixelsCounterClockwise, for one pixel size.
using TRotateKernel = void (*)(TConstPlane source, TPlane target, std::int32_t width,
                               std::int32_t height);

struct TPixelKernels {
  TReverseKernel reverse;
  TRotateKernel rotate;
};

// The inner loops of the three transforms at one instruction-set level.
struct TTransformKernels {
  TFlipRowsKernel flipRows;
  TPixelKernels bits1;
  TPixelKernels bits4;
  TPixelKernels bits8;
  TPixelKernels bits16;
  TPixelKernels bits24;
  TPixelKernels bits32;

  // bits is 1, 4, 8, 16, 24 or 32.
  const TPixelKernels& ForBits(int bits) const noexcept;
};

// The kernels of `level`, which the processor must run (see SupportedSimdLevels).
const TTransformKernels& GetTransformKernels(TSimdLevel level) noexcept;
