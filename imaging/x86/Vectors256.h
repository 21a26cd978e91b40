/*
 * Gives bodies written against TVec16's names a 32-byte form that works on two lanes at once. AVX2
 * shuffles and packs stay inside each 16-byte lane, so the operations that cross lanes go through
 * a permutation. Streaming needs p on a 32-byte boundary; the other loads and stores take any
 * address.
 */
#pragma once

// The vector layer of a SIMD level with 32-byte registers: two lanes of 16 bytes, with the
// names and meanings of TVec16 (Vectors128.h, included first).

#if !defined(__AVX2__)
#error "the 32-byte vector layer needs AVX2: compile its level with -mavx2"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

// Must precede TVec32, whose base TVectorOps<32> looks its register type up here.
template <>
struct TRegister<32> {
  using T = __m256i;
};

struct TVec32 : TVectorOps<32> {
  static void Stream(uint8_t* p, TReg v) { _mm256_stream_si256(reinterpret_cast<TReg*>(p), v); }
  static TReg LoadLanes(const uint8_t* p, size_t laneStride) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(TVec16::Load(p)),
                                   TVec16::Load(p + laneStride), 1);
  }
  static TReg EveryLane(const uint8_t* p) { return _mm256_broadcastsi128_si256(TVec16::Load(p)); }

  static TReg Shuffle(TReg v, TReg order) { return _mm256_shuffle_epi8(v, order); }
  static std::uint32_t MoveMask(TReg v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }

  static TReg ReverseLanes(TReg v) { return _mm256_permute4x64_epi64(v, 0x4E); }
  static TReg PackWords(TReg a, TReg b) {
    // The pack leaves the quarters as a0 b0 a1 b1; 0xD8 picks 0, 2, 1, 3, which gives a0 a1 b0 b1.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
  }
  static void StoreLowerHalf(uint8_t* p, TReg v) { TVec16::Store(p, _mm256_castsi256_si128(v)); }
  static void StoreUpperHalf(uint8_t* p, TReg v) {
    TVec16::Store(p, _mm256_extracti128_si256(v, 1));
  }
  static void StoreLane(uint8_t* p, TReg v, size_t lane) {
    if (lane == 0) {
      StoreLowerHalf(p, v);
    } else {
      StoreUpperHalf(p, v);
    }
  }
  static TReg JoinTwelves(TReg v) {
    // Dwords 3 and 7, the last 4 bytes of each lane, end up in the top 8 bytes after the 24 joined
    // ones.
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  }
  // Whole 32-byte loads and stores, the lanes moved between registers: fewer memory
  // operations than loading and storing each lane alone.
  static void LoadThirds(const uint8_t* p, TReg (&v)[3]) {
    const TReg a = Load(p);
    const TReg b = Load(p + 32);
    const TReg c = Load(p + 64);
    // a starts at byte 0, b at 32, c at 64. v[0] takes a's lower and b's upper lane, bytes 0 and
    // 48; v[1] gets 16 and 64, v[2] 32 and 80.
    v[0] = _mm256_permute2x128_si256(a, b, 0x30);
    v[1] = _mm256_permute2x128_si256(a, c, 0x21);
    v[2] = _mm256_permute2x128_si256(b, c, 0x30);
  }
  template <bool Streamed = false>
  static void StoreThirdsLanesReversed(uint8_t* p, const TReg (&v)[3]) {
    // Memory receives the upper lanes of v[0], v[1] and v[2], then their lower lanes in the same
    // order.
    Put<Streamed, TVec32>(p, _mm256_permute2x128_si256(v[0], v[1], 0x31));
    Put<Streamed, TVec32>(p + 32, _mm256_permute2x128_si256(v[2], v[0], 0x21));
    Put<Streamed, TVec32>(p + 64, _mm256_permute2x128_si256(v[1], v[2], 0x20));
  }
#if defined(__GFNI__)
  static TReg TransposeBits(TReg v) {
    return _mm256_gf2p8affine_epi64_epi8(_mm256_set1_epi64x(TVec16::kBitColumns), v, 0);
  }
#endif
};

}  // namespace
}  // namespace FLIPSIDE_SIMD_LEVEL
