#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/RotateKernels.h"
#include "imaging/SimdLevel.h"

// Exchanges two rows of `bytes` bytes.
using TSwapRowsKernel = void (*)(std::uint8_t* a, std::uint8_t* b, std::size_t bytes);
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
  TSwapRowsKernel swapRows;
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
