#pragma once

// The vector layer of a SIMD level, 16-byte registers: the same names in every level's
// namespace, so that the kernel bodies (*Body.h) are written once and compiled once per level,
// each in a translation unit of its own built with that level's compiler options.
//
// A level's translation unit defines FLIPSIDE_SIMD_LEVEL, its namespace, includes this layer
// (and Vectors256.h where it has 32-byte registers), names its registers widest first as
// TVectors, then includes the bodies. Everything a body defines lies in an unnamed namespace
// inside the level's, so no function compiled with one level's options can stand in for one
// of another level or of the baseline code at link time; only the kernel tables are seen from
// outside. For the same reason a body calls no inline function or function template of
// another header (the standard library's included), only functions compiled elsewhere, such as
// the portable kernels; CTest's SimdLevels.* checks the level objects for any other symbol.
//
// A register holds kLanes lanes of 16 bytes. Shuffles, unpacks and shifts work inside each
// lane, as the processor does; the few operations that cross lanes say so. What is the same
// at every width is written once (TVectorOps), on the compiler's vector types, as the
// intrinsics themselves are; each width adds what its instructions do differently.

#if !defined(FLIPSIDE_SIMD_LEVEL)
#error "FLIPSIDE_SIMD_LEVEL names the level's namespace; define it before the vector layer"
#endif
#if !defined(__SSSE3__)
#error "the vector layer needs SSSE3 at least: compile its level with -mssse3 or more"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

using std::size_t;
using std::uint8_t;

// The register of each width in bytes.
template <size_t Width>
struct TRegister;
template <>
struct TRegister<16> {
  using T = __m128i;
};

// The unsigned integer of ElementBytes bytes.
template <size_t ElementBytes>
struct TUnsignedOf;
template <>
struct TUnsignedOf<1> {
  using T = uint8_t;
};
template <>
struct TUnsignedOf<2> {
  using T = std::uint16_t;
};
template <>
struct TUnsignedOf<4> {
  using T = std::uint32_t;
};

// What registers of every width do alike.
template <size_t Width>
struct TVectorOps {
  using TReg = typename TRegister<Width>::T;
  static constexpr size_t kBytes = Width;
  static constexpr size_t kLanes = Width / 16;

  // The register seen as bytes and as 16-bit words.
  typedef uint8_t TByteVector __attribute__((vector_size(Width)));
  typedef std::uint16_t TWordVector __attribute__((vector_size(Width)));
  template <typename To, typename From>
  static To As(From v) {
    return __builtin_bit_cast(To, v);
  }

  // Unaligned, as the intrinsics' own unaligned loads and stores are written.
  typedef long long TUnaligned __attribute__((vector_size(Width), aligned(1), may_alias));
  static TReg Load(const uint8_t* p) { return *reinterpret_cast<const TUnaligned*>(p); }
  static void Store(uint8_t* p, TReg v) { *reinterpret_cast<TUnaligned*>(p) = v; }

  static TReg Zero() { return TReg{}; }
  static TReg Bytes(uint8_t b) { return As<TReg>(TByteVector{} + b); }
  static TReg Words(std::uint16_t w) { return As<TReg>(TWordVector{} + w); }
  static TReg Or(TReg a, TReg b) { return a | b; }
  static TReg And(TReg a, TReg b) { return a & b; }
  static TReg Xor(TReg a, TReg b) { return a ^ b; }
  // b without the bits of a.
  static TReg AndNot(TReg a, TReg b) { return ~a & b; }
  static TReg AddBytes(TReg a, TReg b) { return As<TReg>(As<TByteVector>(a) + As<TByteVector>(b)); }

  // Each 16-bit word shifted by N, or by `count` bits.
  template <int N>
  static TReg WordsLeft(TReg v) {
    return As<TReg>(As<TWordVector>(v) << N);
  }
  template <int N>
  static TReg WordsRight(TReg v) {
    return As<TReg>(As<TWordVector>(v) >> N);
  }
  static TReg WordsLeft(TReg v, unsigned count) { return As<TReg>(As<TWordVector>(v) << count); }
  static TReg WordsRight(TReg v, unsigned count) { return As<TReg>(As<TWordVector>(v) >> count); }

  // The elements of ElementBytes bytes of the lower (High false) or upper half of each lane of
  // a and b, interleaved, a's first: a shuffle of elements, which the compilers (GCC from 12,
  // Clang) turn into the width's unpack instructions.
  template <size_t ElementBytes, bool High>
  static TReg Unpack(TReg a, TReg b) {
    return Interleave<ElementBytes, High>(a, b, std::make_index_sequence<Width / ElementBytes>());
  }

 private:
  template <size_t ElementBytes, bool High>
  static constexpr int InterleavedFrom(size_t k) {
    constexpr size_t kPerLane = 16 / ElementBytes;
    const size_t lane = k / kPerLane;
    const size_t j = k % kPerLane;
    const size_t from = lane * kPerLane + (High ? kPerLane / 2 : 0) + j / 2;
    return static_cast<int>(j % 2 == 0 ? from : from + Width / ElementBytes);
  }
  template <size_t ElementBytes, bool High, size_t... K>
  static TReg Interleave(TReg a, TReg b, std::index_sequence<K...>) {
    typedef typename TUnsignedOf<ElementBytes>::T TElement;
    typedef TElement TVector __attribute__((vector_size(Width)));
    return As<TReg>(__builtin_shufflevector(As<TVector>(a), As<TVector>(b),
                                            InterleavedFrom<ElementBytes, High>(K)...));
  }
};

// v stored at p with V's store, or streamed past the caches (p aligned to V's width).
template <bool Streamed, typename V>
void Put(uint8_t* p, typename V::TReg v) {
  if constexpr (Streamed) {
    V::Stream(p, v);
  } else {
    V::Store(p, v);
  }
}

struct TVec16 : TVectorOps<16> {
  // Past the caches; p on a kBytes boundary.
  static void Stream(uint8_t* p, TReg v) { _mm_stream_si128(reinterpret_cast<TReg*>(p), v); }
  // Lane k from p + k * laneStride.
  static TReg LoadLanes(const uint8_t* p, size_t) { return Load(p); }
  // The 16 bytes at p in every lane: a table or shuffle order.
  static TReg EveryLane(const uint8_t* p) { return Load(p); }

  // Byte k of each lane becomes byte order[k] of the same lane of v, or zero where order[k]
  // has its top bit set.
  static TReg Shuffle(TReg v, TReg order) { return _mm_shuffle_epi8(v, order); }
  // As TVectorOps::Unpack, in the unpack instructions themselves: in two-operand SSE code the
  // shuffle form compiles to more register copies (the SSSE3 8-bit rotation ran 7 % more
  // instructions).
  template <size_t ElementBytes, bool High>
  static TReg Unpack(TReg a, TReg b) {
    if constexpr (ElementBytes == 1) {
      return High ? _mm_unpackhi_epi8(a, b) : _mm_unpacklo_epi8(a, b);
    } else if constexpr (ElementBytes == 2) {
      return High ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
    }
    return High ? _mm_unpackhi_epi32(a, b) : _mm_unpacklo_epi32(a, b);
  }
  // Bit k: the top bit of byte k.
  static std::uint32_t MoveMask(TReg v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }

  // Crossing lanes: the lanes in reverse order.
  static TReg ReverseLanes(TReg v) { return v; }
  // Crossing lanes: the words of a and b narrowed to bytes (saturated), a's of every lane in
  // the lower half of the result and b's in the upper half.
  static TReg PackWords(TReg a, TReg b) { return _mm_packus_epi16(a, b); }
  // Lane `lane` of v, 16 bytes, at p.
  static void StoreLane(uint8_t* p, TReg v, size_t) { Store(p, v); }
  // Crossing lanes: the first 12 bytes of every lane, one after another.
  static TReg JoinTwelves(TReg v) { return v; }
  // Crossing lanes: three registers from 48 * kLanes bytes at p, lane l of v[k] holding bytes
  // 48 l + 16 k on; and back, with the lanes of each register in reverse order.
  static void LoadThirds(const uint8_t* p, TReg (&v)[3]) {
    for (size_t k = 0; k < 3; ++k) {
      v[k] = Load(p + 16 * k);
    }
  }
  template <bool Streamed = false>
  static void StoreThirdsLanesReversed(uint8_t* p, const TReg (&v)[3]) {
    for (size_t k = 0; k < 3; ++k) {
      Put<Streamed, TVec16>(p + 16 * k, v[k]);
    }
  }
#if defined(__GFNI__)
  // Each 8 bytes taken as 8 x 8 bits, byte r their row r, transposed: byte k of the result
  // holds bit 7 - k of each of the 8 bytes, that of the first in its top bit.
  static TReg TransposeBits(TReg v) {
    return _mm_gf2p8affine_epi64_epi8(_mm_set1_epi64x(kBitColumns), v, 0);
  }
  // The matrix product's other factor: byte k holds bit 7 - k alone.
  static constexpr long long kBitColumns = 0x0102040810204080;
#endif
};

// The lower 8 bytes of a 16-byte register, loaded and stored alone, for the ends of rows; the
// operations on registers are TVec16's, those on more memory have no 8-byte form.
struct TVec8 : TVec16 {
  static constexpr size_t kBytes = 8;
  static TReg Load(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const TReg*>(p)); }
  static void Store(uint8_t* p, TReg v) { _mm_storel_epi64(reinterpret_cast<TReg*>(p), v); }
  static void Stream(uint8_t*, TReg) = delete;
  static TReg LoadLanes(const uint8_t*, size_t) = delete;
  static void LoadThirds(const uint8_t*, TReg (&)[3]) = delete;
  template <bool Streamed = false>
  static void StoreThirdsLanesReversed(uint8_t*, const TReg (&)[3]) = delete;
};

// The register widths of a level, widest first.
template <typename Widest, typename... Narrower>
struct TVectorList {
  using TWidest = Widest;
  // visit(V{}) for every width V, widest first.
  template <typename Visit>
  static void ForEach(Visit visit) {
    visit(Widest{});
    (visit(Narrower{}), ...);
  }
};

}  // namespace
}  // namespace FLIPSIDE_SIMD_LEVEL
