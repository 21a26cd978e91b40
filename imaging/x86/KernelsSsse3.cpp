// The SSSE3 kernels: the kernel bodies in 16-byte registers. CMakeLists.txt compiles this file
// alone with -mssse3.

#include "imaging/x86/SimdKernels.h"

#define FLIPSIDE_SIMD_LEVEL ssse3
#include "imaging/x86/Vectors128.h"

namespace ssse3 {
namespace {
using TVectors = TVectorList<TVec16, TVec8>;
}  // namespace
}  // namespace ssse3

#include "imaging/x86/MirrorBody.h"
#include "imaging/x86/RotateBody.h"
