// The AVX-512 kernels: the stretched view's reduction of layouts whose channels are looked up,
// 64 pixels at a time by byte and word permutes straight into the sums, and of colour bytes,
// sorted into planes by word permutes once their rows are summed; and the rotation body
// in 32-byte registers, whose 1-bit blocks transpose their bits by GFNI. CMakeLists.txt
// compiles this file alone with AVX-512 (F, BW, VL, VBMI) and GFNI, so that its instructions
// are reached only through PlanarKernels and GetTransformKernels on a processor that has them.

// GCC 12 takes the intrinsics' undefined inputs (_mm512_undefined_*) for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>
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

// The sums as added, before they are put in pixel order: kept in the block's 64 words between
// groups of rows.
void StoreAdded(std::uint16_t* sums, const TByteSums& s) {
  _mm512_storeu_si512(sums, s.all);
  _mm512_storeu_si512(sums + 32, s.odd);
}

TByteSums LoadAdded(const std::uint16_t* sums) {
  TByteSums s;
  s.all = _mm512_loadu_si512(sums);
  s.odd = _mm512_loadu_si512(sums + 32);
  return s;
}

// Rows are read kByteRowsAtOnce at a time along the strip (more side by side defeat the memory's
// own prefetching); fresh sums stay as added from one group to the next and are put in pixel
// order once, after the last.
template <TIndices kIndices>
void AddIndexRowsOf(std::uint16_t* sums, std::size_t planeStride, const std::uint8_t* const* rows,
                    int count, std::uint64_t x, std::size_t n, const TPlanarPixels& pixels,
                    bool fresh) {
  const TByteTable tables[3] = {LoadTable(pixels.bytes[0].data()),
                                LoadTable(pixels.bytes[1].data()),
                                LoadTable(pixels.bytes[2].data())};
  for (int r0 = 0; r0 < count; r0 += kByteRowsAtOnce) {
    const int end = std::min(count, r0 + kByteRowsAtOnce);
    const bool added = fresh && r0 > 0;
    const bool keep = fresh && end < count;
    for (std::size_t i = 0; i < n; i += kBlock) {
      TByteSums channel[3];
      if (added) {
        for (std::size_t k = 0; k < 3; ++k) {
          channel[k] = LoadAdded(sums + k * planeStride + i);
        }
      }
      // Rows read side by side defeat the hardware prefetchers: each row's line a group of rows
      // below is asked for into the second-level cache as it is read. Unrolled, the sums stay in
      // their registers from row to row (rolled up, GCC copies them on every row).
#pragma GCC unroll 4
      for (int r = r0; r < end; ++r) {
        const std::uint8_t* row = rows[r];
        if constexpr (kIndices == TIndices::kNibbles) {
          _mm_prefetch(reinterpret_cast<const char*>(row + (x + i) / 2 + pixels.ahead),
                       _MM_HINT_T1);
          const __m512i indices = Nibbles(row + (x + i) / 2, n - i);
          for (std::size_t k = 0; k < 3; ++k) {
            channel[k].Add(_mm512_permutexvar_epi8(indices, tables[k].quarter[0]));
          }
        } else {
          _mm_prefetch(reinterpret_cast<const char*>(row + x + i + pixels.ahead), _MM_HINT_T1);
          const __m512i indices = _mm512_maskz_loadu_epi8(FirstLanes(n - i), row + x + i);
          const __mmask64 high = _mm512_movepi8_mask(indices);
          for (std::size_t k = 0; k < 3; ++k) {
            channel[k].Add(kIndices == TIndices::kLowHalf ? LookLow(tables[k], indices, high)
                                                          : Look(tables[k], indices, high));
          }
        }
      }
      for (std::size_t k = 0; k < 3; ++k) {
        if (keep) {
          StoreAdded(sums + k * planeStride + i, channel[k]);
        } else {
          Store(sums + k * planeStride + i, channel[k], fresh);
        }
      }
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

// Colour bytes, `kBytes` a pixel: 64 pixels are kBytes registers of bytes, each added as it lies
// (TByteSums; premultiplied first where there is alpha), and their sums sorted into planes once
// the rows are in.
template <std::size_t kBytes>
struct TColourBlock {
  // Which of two registers of words (the even bytes' sums, then the odd ones', of registers
  // `first` and first + 1) holds channel k of each of 32 pixels, from pixel 32 * h.
  struct TSort {
    std::uint16_t index[2][32];
    __mmask32 fromSecond;
  };
  static constexpr std::size_t First(std::size_t h) { return kBytes * 32 * h / 64; }
  static constexpr TSort Sort(std::size_t k, std::size_t h) {
    TSort sort{};
    for (std::size_t p = 0; p < 32; ++p) {
      const std::size_t b = kBytes * (32 * h + p) + k - 64 * First(h);
      sort.index[b / 64][p] = static_cast<std::uint16_t>(b % 64 / 2 + 32 * (b % 2));
      if (b >= 64) {
        sort.fromSecond |= __mmask32{1} << p;
      }
    }
    return sort;
  }
  // Channel 3, where it is read, is alpha.
  static constexpr auto kSorts = [] {
    std::array<std::array<TSort, 2>, kBytes> sorts{};
    for (std::size_t k = 0; k < kBytes; ++k) {
      sorts[k] = {Sort(k, 0), Sort(k, 1)};
    }
    return sorts;
  }();

  // The lanes of each register that the strip holds from pixel i on (n pixels in all).
  static void Lanes(__mmask64 (&lanes)[kBytes], std::size_t i, std::size_t n) {
    const std::size_t left = kBytes * (n - i);
    for (std::size_t c = 0; c < kBytes; ++c) {
      lanes[c] = left > 64 * c ? FirstLanes(left - 64 * c) : 0;
    }
  }

  // Channel k of pixels 32 * h .. 32 * h + 31 as words.
  static __m512i Channel(const __m512i (&even)[kBytes], const __m512i (&odd)[kBytes], std::size_t k,
                         std::size_t h) {
    const TSort& sort = kSorts[k][h];
    const std::size_t c = First(h);
    const __m512i a = _mm512_permutex2var_epi16(even[c], _mm512_loadu_si512(sort.index[0]), odd[c]);
    const __m512i b =
        _mm512_permutex2var_epi16(even[c + 1], _mm512_loadu_si512(sort.index[1]), odd[c + 1]);
    return _mm512_mask_blend_epi16(sort.fromSecond, a, b);
  }
};

// Each row's line a group of rows below (`ahead` on) is asked for into L2 as it is read, here
// and as a border row is sorted into planes, so that every row is asked for a group before
// it is read, whichever kernel reads it: along the row alone, the first lines of each row
// would come late. From L2, each row's lines a block or two on are asked for into L1: eight rows
// read in turn are more streams than the processor's own prefetcher follows there.
constexpr std::size_t kColoursNear = 384;

// A register of 16 pixels of 32 bits with straight alpha, premultiplied as Premultiply does
// it: its even bytes (blue, red) and odd ones (green, alpha) as words, the colours times alpha.
struct TPremultiplied {
  __m512i even = _mm512_setzero_si512();
  __m512i odd = _mm512_setzero_si512();
};

TPremultiplied Premultiplied(__m512i bytes) {
  // Each pixel's alpha byte (byte 3 of its lane) into both words of the lane (0x80: none).
  const __m512i spread =
      _mm512_set4_epi32(static_cast<int>(0x800F800Fu), static_cast<int>(0x800B800Bu),
                        static_cast<int>(0x80078007u), static_cast<int>(0x80038003u));
  const __m512i alpha = _mm512_shuffle_epi8(bytes, spread);
  const __m512i odd = _mm512_srli_epi16(bytes, 8);
  // The green words only: alpha stays as it is.
  constexpr __mmask32 kGreen = 0x55555555;
  return {Times(_mm512_and_si512(bytes, _mm512_set1_epi16(0xFF)), alpha),
          _mm512_mask_blend_epi16(kGreen, odd, Times(odd, alpha))};
}

template <std::size_t kBytes, bool kAlpha>
void AddColourRowsOf(std::uint16_t* sums, std::size_t planeStride, const std::uint8_t* const* rows,
                     int count, std::uint64_t x, std::size_t n, std::size_t ahead, bool fresh) {
  using TBlock = TColourBlock<kBytes>;
  constexpr std::size_t kChannels = kAlpha ? 4 : 3;
  for (std::size_t i = 0; i < n; i += kBlock) {
    __mmask64 lanes[kBytes];
    TBlock::Lanes(lanes, i, n);
    TByteSums bytes[kBytes];
    TPremultiplied words[kBytes];
#pragma GCC unroll 4
    for (int r = 0; r < count; ++r) {
      const std::uint8_t* row = rows[r] + kBytes * (x + i);
      for (std::size_t c = 0; c < kBytes; ++c) {
        const char* line = reinterpret_cast<const char*>(row + 64 * c);
        _mm_prefetch(line + ahead, _MM_HINT_T1);
        _mm_prefetch(line + kColoursNear, _MM_HINT_T0);
        const __m512i in = _mm512_maskz_loadu_epi8(lanes[c], row + 64 * c);
        if constexpr (kAlpha) {
          const TPremultiplied p = Premultiplied(in);
          words[c].even = _mm512_add_epi16(words[c].even, p.even);
          words[c].odd = _mm512_add_epi16(words[c].odd, p.odd);
        } else {
          bytes[c].Add(in);
        }
      }
    }
    __m512i even[kBytes];
    __m512i odd[kBytes];
    for (std::size_t c = 0; c < kBytes; ++c) {
      if constexpr (kAlpha) {
        even[c] = words[c].even;
        odd[c] = words[c].odd;
      } else {
        even[c] = _mm512_sub_epi16(bytes[c].all, _mm512_slli_epi16(bytes[c].odd, 8));
        odd[c] = bytes[c].odd;
      }
    }
    for (std::size_t k = 0; k < kChannels; ++k) {
      Store(sums + k * planeStride + i, TBlock::Channel(even, odd, k, 0),
            TBlock::Channel(even, odd, k, 1), fresh);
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
  } else if (pixels.kind == TPlanarPixels::TKind::kBytes24) {
    AddColourRowsOf<3, false>(sums, planeStride, rows, count, x, n, pixels.ahead, fresh);
  } else if (pixels.kind == TPlanarPixels::TKind::kBytes32) {
    AddColourRowsOf<4, false>(sums, planeStride, rows, count, x, n, pixels.ahead, fresh);
  } else if (pixels.kind == TPlanarPixels::TKind::kBytes32Alpha) {
    AddColourRowsOf<4, true>(sums, planeStride, rows, count, x, n, pixels.ahead, fresh);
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

// Channel k of 64 pixels of colour bytes is byte kBytes * p + k of four registers (the last of
// them zero for 3 bytes a pixel): two byte permutes of two registers each, and a blend.
template <std::size_t kBytes>
struct TColourSplit {
  struct TSplit {
    std::uint8_t index[64];
    __mmask64 fromHigh;
  };
  static constexpr TSplit Split(std::size_t k) {
    TSplit split{};
    for (std::size_t p = 0; p < 64; ++p) {
      const std::size_t b = kBytes * p + k;
      split.index[p] = static_cast<std::uint8_t>(b % 128);
      if (b >= 128) {
        split.fromHigh |= __mmask64{1} << p;
      }
    }
    return split;
  }
  static constexpr auto kSplits = [] {
    std::array<TSplit, kBytes> splits{};
    for (std::size_t k = 0; k < kBytes; ++k) {
      splits[k] = Split(k);
    }
    return splits;
  }();
};

// A border row is read alone, so its lines are asked for into L1 further on than the inner rows'.
constexpr std::size_t kBorderNear = 1024;

template <std::size_t kBytes, bool kAlpha>
void ExpandColoursOf(std::uint8_t* out, std::size_t planeStride, const std::uint8_t* row,
                     std::uint64_t x, std::size_t n, std::size_t ahead) {
  constexpr std::size_t kChannels = kAlpha ? 4 : 3;
  for (std::size_t i = 0; i < n; i += kBlock) {
    __mmask64 lanes[kBytes];
    TColourBlock<kBytes>::Lanes(lanes, i, n);
    __m512i in[4] = {};
    for (std::size_t c = 0; c < kBytes; ++c) {
      const std::uint8_t* at = row + kBytes * (x + i) + 64 * c;
      _mm_prefetch(reinterpret_cast<const char*>(at) + ahead, _MM_HINT_T1);
      _mm_prefetch(reinterpret_cast<const char*>(at) + kBorderNear, _MM_HINT_T0);
      in[c] = _mm512_maskz_loadu_epi8(lanes[c], at);
      if constexpr (kAlpha) {
        const TPremultiplied p = Premultiplied(in[c]);
        in[c] = _mm512_or_si512(p.even, _mm512_slli_epi16(p.odd, 8));
      }
    }
    for (std::size_t k = 0; k < kChannels; ++k) {
      const auto& split = TColourSplit<kBytes>::kSplits[k];
      const __m512i index = _mm512_loadu_si512(split.index);
      const __m512i low = _mm512_permutex2var_epi8(in[0], index, in[1]);
      const __m512i high = _mm512_permutex2var_epi8(in[2], index, in[3]);
      _mm512_storeu_si512(out + k * planeStride + i,
                          _mm512_mask_blend_epi8(split.fromHigh, low, high));
    }
  }
}

void ExpandPlanes(std::uint8_t* out, std::size_t planeStride, const std::uint8_t* row,
                  std::uint64_t x, std::size_t n, const TPlanarPixels& pixels) {
  if (pixels.kind == TPlanarPixels::TKind::kBytes24) {
    ExpandColoursOf<3, false>(out, planeStride, row, x, n, pixels.ahead);
    return;
  }
  if (pixels.kind == TPlanarPixels::TKind::kBytes32) {
    ExpandColoursOf<4, false>(out, planeStride, row, x, n, pixels.ahead);
    return;
  }
  if (pixels.kind == TPlanarPixels::TKind::kBytes32Alpha) {
    ExpandColoursOf<4, true>(out, planeStride, row, x, n, pixels.ahead);
    return;
  }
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
__m128i SumsOfFour(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i ab = _mm256_add_epi32(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
  const __m256i cd = _mm256_add_epi32(_mm256_unpacklo_epi32(c, d), _mm256_unpackhi_epi32(c, d));
  const __m256i all =
      _mm256_add_epi32(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
  return _mm_add_epi32(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
}

// 16 values of a plane from `at`, as words.
__m256i Values(const std::uint16_t* plane, std::uint32_t at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane + at));
}

__m256i Values(const std::uint8_t* plane, std::uint32_t at) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + at)));
}

// Each span's values weighed 16 at a time by word multiplications that add pairs.
template <class TValue>
void WeighOf(std::uint32_t* out, const TSpanWeights& spans, const TValue* planes,
             std::size_t channels, std::size_t planeStride) {
  const TValue* plane[3] = {planes, planes + planeStride, planes + 2 * planeStride};
  const TValue* alpha = planes + 3 * planeStride;
  const std::uint16_t* weights = spans.weights.data();
  const std::uint32_t* at = spans.at.data();
  std::uint32_t c = 0;
  for (std::size_t j = 0; j < spans.ends.size(); ++j) {
    __m256i sums[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                       _mm256_setzero_si256()};
    for (; c < spans.ends[j]; ++c) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * c));
      for (std::size_t k = 0; k < 3; ++k) {
        sums[k] = _mm256_add_epi32(sums[k], _mm256_madd_epi16(Values(plane[k], at[c]), w));
      }
      if (channels == 4) {
        sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(Values(alpha, at[c]), w));
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
                     SumsOfFour(sums[0], sums[1], sums[2], sums[3]));
  }
}

void WeighSums(std::uint32_t* out, const TSpanWeights& spans, const std::uint16_t* planes,
               std::size_t channels, std::size_t planeStride) {
  WeighOf(out, spans, planes, channels, planeStride);
}

void WeighBytes(std::uint32_t* out, const TSpanWeights& spans, const std::uint8_t* planes,
                std::size_t channels, std::size_t planeStride) {
  WeighOf(out, spans, planes, channels, planeStride);
}

// a * b for 64-bit lanes a and b < 2^32.
__m256i Multiplied(__m256i a, __m256i b) {
  return _mm256_add_epi64(_mm256_mul_epu32(a, b),
                          _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b), 32));
}

// The sums of v[0] .. v[7], in that order.
__m256i SumsOfEight(const __m256i (&v)[8]) {
  const auto half = [&v](int i) {
    const __m256i ab = _mm256_add_epi32(_mm256_unpacklo_epi32(v[i], v[i + 1]),
                                        _mm256_unpackhi_epi32(v[i], v[i + 1]));
    const __m256i cd = _mm256_add_epi32(_mm256_unpacklo_epi32(v[i + 2], v[i + 3]),
                                        _mm256_unpackhi_epi32(v[i + 2], v[i + 3]));
    return _mm256_add_epi32(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
  };
  const __m256i low = half(0);
  const __m256i high = half(4);
  return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20),
                          _mm256_permute2x128_si256(low, high, 0x31));
}

// Inner rows and the last row weighed across at once, sharing each span's weights and one
// folding of the products, then the span's four columns weighed down.
template <bool kInner, bool kLast, std::size_t kChannels>
void FinishOf(std::uint64_t* sums, const TSpanWeights& spans, const TPlanarStrip& strip,
              TRowWeights weights) {
  // Copied, so that the stores into the sums do not make the compiler read them again.
  const TPlanarStrip s = strip;
  const std::uint16_t* weightsOf = spans.weights.data();
  const std::uint32_t* at = spans.at.data();
  const std::uint32_t* ends = spans.ends.data();
  const std::size_t count = spans.ends.size();
  const __m256i full = _mm256_set1_epi64x(static_cast<long long>(weights.full));
  const __m256i first = _mm256_set1_epi64x(static_cast<long long>(weights.first));
  const __m256i last = _mm256_set1_epi64x(static_cast<long long>(weights.last));
  const auto add = [&](__m256i(&parts)[8], std::uint32_t c) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightsOf + 16 * c));
#pragma GCC unroll 4
    for (std::size_t k = 0; k < kChannels; ++k) {
      if constexpr (kInner) {
        parts[k] = _mm256_add_epi32(
            parts[k], _mm256_madd_epi16(Values(s.narrow + k * s.planeStride, at[c]), w));
      }
      if constexpr (kLast) {
        parts[4 + k] = _mm256_add_epi32(
            parts[4 + k], _mm256_madd_epi16(Values(s.last + k * s.planeStride, at[c]), w));
      }
    }
  };
  std::uint32_t c = 0;
  for (std::size_t j = 0; j < count; ++j) {
    __m256i parts[8];
    for (__m256i& part : parts) {
      part = _mm256_setzero_si256();
    }
    add(parts, c++);
    for (; c < ends[j]; ++c) {
      add(parts, c);
    }
    const __m256i across = SumsOfEight(parts);
    __m256i total = _mm256_mul_epu32(_mm256_cvtepu32_epi64(_mm_loadu_si128(
                                         reinterpret_cast<const __m128i*>(s.firstWeighed + 4 * j))),
                                     first);
    if constexpr (kInner) {
      total = _mm256_add_epi64(
          total, _mm256_mul_epu32(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(across)), full));
    }
    if (s.innerWeighed != nullptr) {
      total = _mm256_add_epi64(
          total,
          Multiplied(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.innerWeighed + 4 * j)),
                     full));
    }
    if constexpr (kLast) {
      const __m128i lastAcross = _mm256_extracti128_si256(across, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s.lastWeighed + 4 * j), lastAcross);
      total = _mm256_add_epi64(total, _mm256_mul_epu32(_mm256_cvtepu32_epi64(lastAcross), last));
    }
    auto* out = reinterpret_cast<__m256i*>(sums + 4 * j);
    _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), total));
  }
}

template <std::size_t kChannels>
void FinishPlanesOf(std::uint64_t* sums, const TSpanWeights& spans, const TPlanarStrip& strip,
                    TRowWeights weights) {
  if (strip.narrow != nullptr) {
    if (strip.last != nullptr) {
      FinishOf<true, true, kChannels>(sums, spans, strip, weights);
    } else {
      FinishOf<true, false, kChannels>(sums, spans, strip, weights);
    }
  } else if (strip.last != nullptr) {
    FinishOf<false, true, kChannels>(sums, spans, strip, weights);
  } else {
    FinishOf<false, false, kChannels>(sums, spans, strip, weights);
  }
}

void FinishPlanes(std::uint64_t* sums, const TSpanWeights& spans, const TPlanarStrip& strip,
                  TRowWeights weights) {
  if (strip.channels == 4) {
    FinishPlanesOf<4>(sums, spans, strip, weights);
  } else {
    FinishPlanesOf<3>(sums, spans, strip, weights);
  }
}

}  // namespace

const TPlanarKernels kPlanarKernels = {AddPlaneRows, ExpandPlanes, WeighSums, WeighBytes,
                                       FinishPlanes};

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
