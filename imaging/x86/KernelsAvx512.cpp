// The AVX-512 kernels: the stretched view's reduction of layouts whose channels are looked up,
// 64 pixels at a time by byte and word permutes straight into the sums; and the rotation body
// in 32-byte registers, whose 1-bit blocks transpose their bits by GFNI. CMakeLists.txt
// compiles this file alone with AVX-512 (F, BW, VL, VBMI) and GFNI, so that its instructions
// are reached only through PlanarKernels and GetTransformKernels on a processor that has them.

// GCC 12 takes the intrinsics' undefined inputs (_mm512_undefined_*) for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "imaging/ScalerKernels.h"
#include "imaging/x86/SimdKernels.h"

namespace avx512 {
namespace {

constexpr std::size_t kBlock = 64;

// The first `count` of 64 lanes (all from 64 on).
__mmask64 FirstLanes(std::size_t count) {
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

__mmask32 FirstWords(std::size_t count) {
  return count >= 32 ? ~__mmask32{0} : (__mmask32{1} << count) - 1;
}

// A channel's 256-entry byte table in four registers.
struct TByteTable {
  __m512i quarter[4];
};

TByteTable LoadTable(const std::uint8_t* table) {
  TByteTable t;
  for (int q = 0; q < 4; ++q) {
    t.quarter[q] = _mm512_loadu_si512(table + 64 * q);
  }
  return t;
}

// Each index's byte: a permute of 128 entries on the index's low 7 bits, one of each half,
// chosen by its top bit (`high`). Each permute writes only its own lanes over its index
// register, so the second one finds its indices where the first kept them, and no blend is
// needed.
__m512i Look(const TByteTable& t, __m512i indices, __mmask64 high) {
  const __m512i low = _mm512_mask2_permutex2var_epi8(t.quarter[0], indices, ~high, t.quarter[1]);
  return _mm512_mask2_permutex2var_epi8(t.quarter[2], low, high, t.quarter[3]);
}

// The same where the table's upper half is 0: one permute, 0 where the top bit is set.
__m512i LookLow(const TByteTable& t, __m512i indices, __mmask64 high) {
  return _mm512_maskz_permutex2var_epi8(~high, t.quarter[0], indices, t.quarter[1]);
}

// 64 pixels of 4-bit indices from `bytes` (`count` of them there), one a byte in order: the
// high nibble of each byte first.
__m512i Nibbles(const std::uint8_t* bytes, std::size_t count) {
  const __m256i packed =
      _mm256_maskz_loadu_epi8(static_cast<__mmask32>(FirstLanes((count + 1) / 2)), bytes);
  const __m512i words = _mm512_cvtepu8_epi16(packed);
  return _mm512_or_si512(_mm512_srli_epi16(words, 4),
                         _mm512_slli_epi16(_mm512_and_si512(words, _mm512_set1_epi16(15)), 8));
}

// Sums of bytes in 16-bit lanes without widening: `all` adds the bytes as words (the even
// pixel's byte plus 256 times the odd one's), `odd` the odd ones alone; the even ones are
// `all - 256 * odd`, exact while they stay below 2^16.
struct TByteSums {
  __m512i all = _mm512_setzero_si512();
  __m512i odd = _mm512_setzero_si512();

  void Add(__m512i bytes) {
    all = _mm512_add_epi16(all, bytes);
    odd = _mm512_add_epi16(odd, _mm512_srli_epi16(bytes, 8));
  }
};

// Pixel order from even and odd lanes (odd ones from 32 on): the first 32 words of a block
// from lanes 0 .. 15, the next from 16 .. 31.
constexpr std::uint16_t kInterleave[2][32] = {
    {0, 32, 1, 33, 2,  34, 3,  35, 4,  36, 5,  37, 6,  38, 7,  39,
     8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47},
    {16, 48, 17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55,
     24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63}};

void Store(std::uint16_t* sums, __m512i low, __m512i high, bool fresh) {
  if (!fresh) {
    low = _mm512_add_epi16(low, _mm512_loadu_si512(sums));
    high = _mm512_add_epi16(high, _mm512_loadu_si512(sums + 32));
  }
  _mm512_storeu_si512(sums, low);
  _mm512_storeu_si512(sums + 32, high);
}

void Store(std::uint16_t* sums, const TByteSums& s, bool fresh) {
  const __m512i even = _mm512_sub_epi16(s.all, _mm512_slli_epi16(s.odd, 8));
  Store(sums, _mm512_permutex2var_epi16(even, _mm512_loadu_si512(kInterleave[0]), s.odd),
        _mm512_permutex2var_epi16(even, _mm512_loadu_si512(kInterleave[1]), s.odd), fresh);
}

// How a row's indices are read and looked up.
enum class TIndices : std::uint8_t { kNibbles, kLowHalf, kBytes };

template <TIndices kIndices>
void AddIndexRowsOf(std::uint16_t* sums, std::size_t planeStride, const std::uint8_t* const* rows,
                    int count, std::uint64_t x, std::size_t n, const TPlanarPixels& pixels,
                    bool fresh) {
  const TByteTable tables[3] = {LoadTable(pixels.bytes[0].data()),
                                LoadTable(pixels.bytes[1].data()),
                                LoadTable(pixels.bytes[2].data())};
  for (std::size_t i = 0; i < n; i += kBlock) {
    TByteSums channel[3];
    for (int r = 0; r < count; ++r) {
      const std::uint8_t* row = rows[r];
      if constexpr (kIndices == TIndices::kNibbles) {
        const __m512i indices = Nibbles(row + (x + i) / 2, n - i);
        for (std::size_t k = 0; k < 3; ++k) {
          channel[k].Add(_mm512_permutexvar_epi8(indices, tables[k].quarter[0]));
        }
      } else {
        const __m512i indices = _mm512_maskz_loadu_epi8(FirstLanes(n - i), row + x + i);
        const __mmask64 high = _mm512_movepi8_mask(indices);
        for (std::size_t k = 0; k < 3; ++k) {
          channel[k].Add(kIndices == TIndices::kLowHalf ? LookLow(tables[k], indices, high)
                                                        : Look(tables[k], indices, high));
        }
      }
    }
    for (std::size_t k = 0; k < 3; ++k) {
      Store(sums + k * planeStride + i, channel[k], fresh);
    }
  }
}

// A channel's 64 words, looked up by 6 bits of the pixel from its shift on.
struct TWordTable {
  __m512i half[2];
  __m128i shift;
};

TWordTable LoadWordTable(const TPlanarPixels& pixels, std::size_t k) {
  return {
      {_mm512_loadu_si512(pixels.words[k].data()), _mm512_loadu_si512(pixels.words[k].data() + 32)},
      _mm_cvtsi32_si128(pixels.shift[k])};
}

__m512i LookWords(const TWordTable& t, __m512i words) {
  return _mm512_permutex2var_epi16(t.half[0], _mm512_srl_epi16(words, t.shift), t.half[1]);
}

// (c * alpha + 127) / 255, exactly, as Premultiply does it.
__m512i Times(__m512i channel, __m512i alpha) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(channel, alpha), _mm512_set1_epi16(128));
  return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

// The channels of 32 pixels of 16 bits, premultiplied where there is alpha.
template <std::size_t kChannels>
void LookPixels(__m512i (&out)[kChannels], const TWordTable (&tables)[kChannels], __m512i words) {
  for (std::size_t k = 0; k < kChannels; ++k) {
    out[k] = LookWords(tables[k], words);
  }
  if constexpr (kChannels == 4) {
    for (std::size_t k = 0; k < 3; ++k) {
      out[k] = Times(out[k], out[3]);
    }
  }
}

// How far ahead along each row its lines are asked for, into L2: the processor's own prefetcher
// falls behind on several rows read in turn while the permutes keep it busy.
constexpr std::size_t kWordsAhead = 2048;

template <std::size_t kChannels>
void AddWordRowsOf(std::uint16_t* sums, std::size_t planeStride, const std::uint8_t* const* rows,
                   int count, std::uint64_t x, std::size_t n, const TPlanarPixels& pixels,
                   bool fresh) {
  TWordTable tables[kChannels];
  for (std::size_t k = 0; k < kChannels; ++k) {
    tables[k] = LoadWordTable(pixels, k);
  }
  for (std::size_t i = 0; i < n; i += kBlock) {
    __m512i low[kChannels];
    __m512i high[kChannels];
    for (std::size_t k = 0; k < kChannels; ++k) {
      low[k] = high[k] = _mm512_setzero_si512();
    }
    for (int r = 0; r < count; ++r) {
      const std::uint8_t* row = rows[r] + 2 * (x + i);
      // A prefetch never faults, so it may reach past the row.
      _mm_prefetch(reinterpret_cast<const char*>(row) + kWordsAhead, _MM_HINT_T1);
      _mm_prefetch(reinterpret_cast<const char*>(row) + kWordsAhead + 64, _MM_HINT_T1);
      __m512i values[kChannels];
      LookPixels(values, tables, _mm512_maskz_loadu_epi16(FirstWords(n - i), row));
      for (std::size_t k = 0; k < kChannels; ++k) {
        low[k] = _mm512_add_epi16(low[k], values[k]);
      }
      LookPixels(values, tables,
                 _mm512_maskz_loadu_epi16(FirstWords(n - i > 32 ? n - i - 32 : 0), row + 64));
      for (std::size_t k = 0; k < kChannels; ++k) {
        high[k] = _mm512_add_epi16(high[k], values[k]);
      }
    }
    for (std::size_t k = 0; k < kChannels; ++k) {
      Store(sums + k * planeStride + i, low[k], high[k], fresh);
    }
  }
}

void AddPlaneRows(std::uint16_t* sums, std::size_t planeStride, const std::uint8_t* const* rows,
                  int count, std::uint64_t x, std::size_t n, const TPlanarPixels& pixels,
                  bool fresh) {
  if (pixels.kind == TPlanarPixels::TKind::kIndices8) {
    if (pixels.lowHalf) {
      AddIndexRowsOf<TIndices::kLowHalf>(sums, planeStride, rows, count, x, n, pixels, fresh);
    } else {
      AddIndexRowsOf<TIndices::kBytes>(sums, planeStride, rows, count, x, n, pixels, fresh);
    }
  } else if (pixels.kind == TPlanarPixels::TKind::kIndices4) {
    AddIndexRowsOf<TIndices::kNibbles>(sums, planeStride, rows, count, x, n, pixels, fresh);
  } else if (pixels.channels == 4) {
    AddWordRowsOf<4>(sums, planeStride, rows, count, x, n, pixels, fresh);
  } else {
    AddWordRowsOf<3>(sums, planeStride, rows, count, x, n, pixels, fresh);
  }
}

template <std::size_t kChannels>
void ExpandWordsOf(std::uint8_t* out, std::size_t planeStride, const std::uint8_t* row,
                   std::uint64_t x, std::size_t n, const TPlanarPixels& pixels) {
  TWordTable tables[kChannels];
  for (std::size_t k = 0; k < kChannels; ++k) {
    tables[k] = LoadWordTable(pixels, k);
  }
  for (std::size_t i = 0; i < n; i += 32) {
    __m512i values[kChannels];
    LookPixels(values, tables, _mm512_maskz_loadu_epi16(FirstWords(n - i), row + 2 * (x + i)));
    for (std::size_t k = 0; k < kChannels; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * planeStride + i),
                          _mm512_cvtepi16_epi8(values[k]));
    }
  }
}

void ExpandPlanes(std::uint8_t* out, std::size_t planeStride, const std::uint8_t* row,
                  std::uint64_t x, std::size_t n, const TPlanarPixels& pixels) {
  if (pixels.kind == TPlanarPixels::TKind::kWords16) {
    if (pixels.channels == 4) {
      ExpandWordsOf<4>(out, planeStride, row, x, n, pixels);
    } else {
      ExpandWordsOf<3>(out, planeStride, row, x, n, pixels);
    }
    return;
  }
  const TByteTable tables[3] = {LoadTable(pixels.bytes[0].data()),
                                LoadTable(pixels.bytes[1].data()),
                                LoadTable(pixels.bytes[2].data())};
  const bool nibbles = pixels.kind == TPlanarPixels::TKind::kIndices4;
  for (std::size_t i = 0; i < n; i += kBlock) {
    const __m512i indices = nibbles ? Nibbles(row + (x + i) / 2, n - i)
                                    : _mm512_maskz_loadu_epi8(FirstLanes(n - i), row + x + i);
    const __mmask64 high = _mm512_movepi8_mask(indices);
    for (std::size_t k = 0; k < 3; ++k) {
      _mm512_storeu_si512(out + k * planeStride + i, Look(tables[k], indices, high));
    }
  }
}

// The sums of a, b, c and d, in that order.
__m128i SumsOfFour(__m512i a, __m512i b, __m512i c, __m512i d) {
  const __m512i ab = _mm512_add_epi32(_mm512_unpacklo_epi32(a, b), _mm512_unpackhi_epi32(a, b));
  const __m512i cd = _mm512_add_epi32(_mm512_unpacklo_epi32(c, d), _mm512_unpackhi_epi32(c, d));
  const __m512i all =
      _mm512_add_epi32(_mm512_unpacklo_epi64(ab, cd), _mm512_unpackhi_epi64(ab, cd));
  const __m256i half =
      _mm256_add_epi32(_mm512_castsi512_si256(all), _mm512_extracti64x4_epi64(all, 1));
  return _mm_add_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
}

// Each span's inner values of every plane at once, 16 a load, summed in 32 bits (`run` of
// them stay below 2^32).
void GatherPlanes(std::uint64_t* sums, const TSpan* spans, std::size_t count,
                  const std::uint32_t* planes, std::size_t channels, std::size_t planeStride,
                  std::uint64_t fullAcross, std::uint64_t run) {
  const std::uint32_t* plane[4] = {planes, planes + planeStride, planes + 2 * planeStride,
                                   planes + (channels == 4 ? 3 : 2) * planeStride};
  for (std::size_t j = 0; j < count; ++j) {
    const TSpan& span = spans[j];
    __m512i part[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                       _mm512_setzero_si512()};
    std::uint64_t inner[4] = {};
    for (std::uint64_t p = span.lo; p < span.hi;) {
      const std::uint64_t take =
          std::min<std::uint64_t>(std::min<std::uint64_t>(16, run), span.hi - p);
      const auto lanes = static_cast<__mmask16>((1u << take) - 1);
      for (std::size_t k = 0; k < 4; ++k) {
        part[k] = _mm512_maskz_loadu_epi32(lanes, plane[k] + p);
      }
      alignas(16) std::uint32_t four[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(four),
                      SumsOfFour(part[0], part[1], part[2], part[3]));
      for (std::size_t k = 0; k < 4; ++k) {
        inner[k] += four[k];
      }
      p += take;
    }
    for (std::size_t k = 0; k < channels; ++k) {
      sums[4 * j + k] += fullAcross * inner[k] + span.firstWeight * plane[k][span.first] +
                         span.lastWeight * plane[k][span.last];
    }
  }
}

}  // namespace

const TPlanarKernels kPlanarKernels = {AddPlaneRows, ExpandPlanes, GatherPlanes};

}  // namespace avx512

#define FLIPSIDE_SIMD_LEVEL avx512
#include "imaging/x86/Vectors128.h"
#include "imaging/x86/Vectors256.h"

namespace avx512 {
namespace {
using TVectors = TVectorList<TVec32, TVec16, TVec8>;
}  // namespace
}  // namespace avx512

#include "imaging/x86/RotateBody.h"
