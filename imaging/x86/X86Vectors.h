/*
 * Wraps the unaligned load and store intrinsics for byte pointers, each compiled for the
 * instruction set of its callers, since a compiler inlines such a function only where the caller's
 * target includes it.
 */
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "imaging/x86/X86Target.h"

// Unaligned loads and stores of 8, 16 and 32 bytes, shared by the x86-64 kernels.
namespace x86 {

// Clears the upper 8 bytes of the register and reads none beyond p + 7.
FLIPSIDE_SSSE3 inline __m128i Load8(const std::uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
FLIPSIDE_SSSE3 inline void Store8(std::uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
FLIPSIDE_SSSE3 inline __m128i Load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
FLIPSIDE_SSSE3 inline void Store16(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
FLIPSIDE_AVX2 inline __m256i Load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FLIPSIDE_AVX2 inline void Store32(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace x86

#endif
