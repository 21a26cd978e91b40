// The AVX2 kernels: the kernel bodies in 32-byte registers, their ends in 16- and 8-byte ones.
// CMakeLists.txt compiles this file alone with -mavx2, so that its instructions are reached only
// through GetTransformKernels on a processor that has them.

#include "imaging/x86/SimdKernels.h"

#define FLIPSIDE_SIMD_LEVEL avx2
#include "imaging/x86/Vectors128.h"
#include "imaging/x86/Vectors256.h"

namespace avx2 {
namespace {
using TVectors = TVectorList<TVec32, TVec16, TVec8>;
}  // namespace
}  // namespace avx2

#include "imaging/x86/MirrorBody.h"
#include "imaging/x86/RotateBody.h"
