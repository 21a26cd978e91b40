#pragma once

#include "imaging/KernelTables.h"

// The scaler's table of planar kernels (ScalerKernels.h, which PlanarKernels hands out).
struct TPlanarKernels;

// The x86-64 kernels of each level, one translation unit each (Kernels*.cpp) compiled from the
// same bodies. Only GetTransformKernels and PlanarKernels hand them out, and only for a level
// that the processor runs.
#if defined(__x86_64__)

// SSSE3, in 16-byte registers.
namespace ssse3 {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace ssse3

// AVX2, in 32-byte registers.
namespace avx2 {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace avx2

// AVX-512 with byte permutes and GFNI: the stretched view's reduction in planes, and
// the rotation, whose 1-bit blocks transpose their bits by GFNI (GetTransformKernels takes its
// packed formats alone).
namespace avx512 {
extern const TPlanarKernels kPlanarKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace avx512

#endif
