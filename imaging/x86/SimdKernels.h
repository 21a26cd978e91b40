#pragma once

#include "imaging/KernelTables.h"

// The x86-64 kernels of each level. Only GetTransformKernels hands them out, and only for a
// level that the processor runs.
#if defined(__x86_64__)

// SSSE3 byte shuffles in 16-byte vectors.
namespace ssse3 {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace ssse3

// AVX2 in 32-byte vectors where that pays; the rest is the SSSE3 kernel.
namespace avx2 {
extern const TMirrorKernels kMirrorKernels;
extern const TRotateKernels kRotateKernels;
}  // namespace avx2

#endif
