#pragma once

#include "imaging/KernelTables.h"
#include "imaging/SimdLevel.h"

// The kernels of one pixel size.
struct TPixelKernels {
  TReverseKernel reverse;
  TCopyReversedKernel copyReversed;
  TRotateKernel rotate;
};

// The inner loops of the three transforms at one instruction-set level.
struct TTransformKernels {
  TFlipRowsKernel flipRows;
  TCopyFlippedRowsKernel copyFlippedRows;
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
