/*
 * Mirrors rows of pixels left to right in place with x86 vector instructions, in 16-byte vectors
 * for the ssse3 functions and mostly 32-byte ones for avx2. Whole-byte formats exchange chunks
 * from both ends inwards and pass the leftover middle down, avx2 to ssse3 and ssse3 to the
 * portable ReversePixels. Formats of 1 and 4 bits go through ReversePacked, which reverses all the
 * row's bits pixel by pixel and then shifts out the padding that this brought to the front. No
 * state is kept between calls, but ReversePacked depends on its order of steps: save the trailing
 * bits, reverse, shift, restore.
 */
#include "imaging/SimdKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "imaging/MirrorKernels.h"
#include "imaging/PackedRow.h"
#include "imaging/X86Target.h"

// Each row is reversed in place by exchanging reversed chunks from its two ends, both loaded
// before either is stored; the middle, shorter than two chunks, goes to a smaller chunk or to
// the portable code. The packed formats reverse whole bytes and then shift (see PackedRow.h).

namespace {

using std::size_t;
using std::uint8_t;

// Loads and stores here are the unaligned kind, since chunks start at arbitrary byte offsets
// counted from either end of a row.
FLIPSIDE_SSSE3 inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
FLIPSIDE_SSSE3 inline void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
FLIPSIDE_AVX2 inline __m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FLIPSIDE_AVX2 inline void Store32(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Byte order within 16 bytes that reverses pixels of PixelBytes bytes.
template <int PixelBytes>
FLIPSIDE_SSSE3 inline __m128i ReversingShuffle() {
  if constexpr (PixelBytes == 1) {
    return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  } else {
    // Pairs run backwards while the two bytes inside each keep their order, so a 16-bit pixel is
    // moved without being byte-swapped: result bytes 0 and 1 come from bytes 14 and 15.
    return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  }
}

// The pixels inside each byte reversed: bits through a nibble table, or the two nibbles.
template <int Bits>
FLIPSIDE_SSSE3 inline __m128i ReverseInBytes(__m128i v) {
  const __m128i low = _mm_set1_epi8(0x0F);
  if constexpr (Bits == 1) {
    const __m128i reversedLowToHigh = _mm_setr_epi8(
        0x00, static_cast<char>(0x80), 0x40, static_cast<char>(0xC0), 0x20, static_cast<char>(0xA0),
        0x60, static_cast<char>(0xE0), 0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xD0),
        0x30, static_cast<char>(0xB0), 0x70, static_cast<char>(0xF0));
    const __m128i reversedHighToLow = _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1,
                                                    0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    const __m128i lowNibbles = _mm_and_si128(v, low);
    // There is no 8-bit vector shift, so the 16-bit one lets bits of the neighbouring byte into
    // the high nibble; the mask removes them, leaving a table index of 0 to 15. For the byte 0x13
    // the low nibble 3 gives 0xC0 and the high nibble 1 gives 0x8, together 0xC8: 00010011 read
    // backwards.
    const __m128i highNibbles = _mm_and_si128(_mm_srli_epi16(v, 4), low);
    return _mm_or_si128(_mm_shuffle_epi8(reversedLowToHigh, lowNibbles),
                        _mm_shuffle_epi8(reversedHighToLow, highNibbles));
  } else {
    // 0xA5 becomes 0x5A: the right shift supplies the low nibble and the left shift the high one,
    // and the opposite masks drop what crossed over from the other byte of the 16-bit element.
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), low),
                        _mm_andnot_si128(low, _mm_slli_epi16(v, 4)));
  }
}

// The same on 32 bytes. The nibble tables are broadcast to both halves because the AVX2 byte
// shuffle looks up each 16-byte lane in that lane's own part of the table.
template <int Bits>
FLIPSIDE_AVX2 inline __m256i ReverseInBytes(__m256i v) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  if constexpr (Bits == 1) {
    const __m256i reversedLowToHigh = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        0x00, static_cast<char>(0x80), 0x40, static_cast<char>(0xC0), 0x20, static_cast<char>(0xA0),
        0x60, static_cast<char>(0xE0), 0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xD0),
        0x30, static_cast<char>(0xB0), 0x70, static_cast<char>(0xF0)));
    const __m256i reversedHighToLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF));
    const __m256i lowNibbles = _mm256_and_si256(v, low);
    const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), low);
    return _mm256_or_si256(_mm256_shuffle_epi8(reversedLowToHigh, lowNibbles),
                           _mm256_shuffle_epi8(reversedHighToLow, highNibbles));
  } else {
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 4), low),
                           _mm256_andnot_si256(low, _mm256_slli_epi16(v, 4)));
  }
}

// Chunks: kBytes bytes reversed as whole pixels by Reverse(left, right), which exchanges the
// reversed chunk at left with the reversed chunk at right.

template <int PixelBytes>
struct TChunk16 {
  static constexpr size_t kBytes = 16;
  FLIPSIDE_SSSE3 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m128i a = Load16(left);
    const __m128i b = Load16(right);
    if constexpr (PixelBytes == 4) {
      // 0x1B picks the 32-bit elements 3, 2, 1, 0, so each pixel moves as one unit with its bytes
      // in order.
      Store16(left, _mm_shuffle_epi32(b, 0x1B));
      Store16(right, _mm_shuffle_epi32(a, 0x1B));
    } else {
      const __m128i order = ReversingShuffle<PixelBytes>();
      Store16(left, _mm_shuffle_epi8(b, order));
      Store16(right, _mm_shuffle_epi8(a, order));
    }
  }
};

// Sixteen 3-byte pixels in three vectors: each vector of the result gathers its bytes from
// two or three of the source vectors, one shuffle each.
struct TChunk48 {
  // 48 is the smallest size that is both whole 16-byte vectors and whole 3-byte pixels, so no
  // pixel straddles two chunks.
  static constexpr size_t kBytes = 48;

  struct TShuffles {
    // mask[out][in] is the shuffle that fetches from source vector `in` the bytes belonging in
    // result vector `out`; used[out][in] tells whether there are any.
    std::uint8_t mask[3][3][16];
    bool used[3][3];
  };
  static constexpr TShuffles kShuffles = [] {
    TShuffles s{};
    for (int out = 0; out < 3; ++out) {
      for (int in = 0; in < 3; ++in) {
        for (int k = 0; k < 16; ++k) {
          const int byte = 16 * out + k;
          // Pixel p of the result is pixel 15 - p of the source, with the byte's place inside the
          // pixel kept. Result byte 0 comes from source byte 45, byte 13 of vector 2; result byte
          // 17 comes from 45 - 15 + 2 = 32, byte 0 of vector 2.
          const int from = 45 - 3 * (byte / 3) + byte % 3;
          const bool here = from / 16 == in;
          // An index with its top bit set makes the shuffle write 0, so the parts taken from
          // different source vectors can be merged with OR.
          s.mask[out][in][k] = static_cast<std::uint8_t>(here ? from % 16 : 0x80);
          s.used[out][in] = s.used[out][in] || here;
        }
      }
    }
    return s;
  }();

  FLIPSIDE_SSSE3 static void Reverse(const __m128i (&in)[3], __m128i (&out)[3]) {
    for (int o = 0; o < 3; ++o) {
      out[o] = _mm_setzero_si128();
      for (int i = 0; i < 3; ++i) {
        // Two of the nine pairs contribute nothing and are skipped: result vector 0 needs no byte
        // of source vector 0, and result vector 2 none of source vector 2.
        if (kShuffles.used[o][i]) {
          out[o] = _mm_or_si128(out[o], _mm_shuffle_epi8(in[i], Load16(kShuffles.mask[o][i])));
        }
      }
    }
  }

  FLIPSIDE_SSSE3 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m128i a[3] = {Load16(left), Load16(left + 16), Load16(left + 32)};
    const __m128i b[3] = {Load16(right), Load16(right + 16), Load16(right + 32)};
    __m128i reversed[3];
    // One buffer serves both directions, so the left chunk has to be stored before the second
    // Reverse overwrites it. That store does not disturb `a`, which was loaded beforehand.
    Reverse(b, reversed);
    for (int k = 0; k < 3; ++k) {
      Store16(left + 16 * k, reversed[k]);
    }
    Reverse(a, reversed);
    for (int k = 0; k < 3; ++k) {
      Store16(right + 16 * k, reversed[k]);
    }
  }
};

// Reversing the order of the bytes and then the pixels inside each byte reverses all 128 / Bits
// pixels of the chunk.
template <int Bits>
struct TPackedChunk16 {
  static constexpr size_t kBytes = 16;
  FLIPSIDE_SSSE3 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m128i order = ReversingShuffle<1>();
    const __m128i a = Load16(left);
    const __m128i b = Load16(right);
    Store16(left, ReverseInBytes<Bits>(_mm_shuffle_epi8(b, order)));
    Store16(right, ReverseInBytes<Bits>(_mm_shuffle_epi8(a, order)));
  }
};

// Reverses the 16-byte lanes of v after reversing each lane by `order`.
FLIPSIDE_AVX2 inline __m256i ReverseLanes(__m256i v, __m256i order) {
  // The byte shuffle cannot cross the middle of the vector, so it reverses each half on its own;
  // 0x4E then swaps the halves by picking the 64-bit quarters 2, 3, 0, 1.
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, order), 0x4E);
}

template <int PixelBytes>
struct TChunk32 {
  static constexpr size_t kBytes = 32;
  FLIPSIDE_AVX2 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m256i a = Load32(left);
    const __m256i b = Load32(right);
    if constexpr (PixelBytes == 4) {
      // Unlike the byte shuffle, this permute crosses lanes, so eight 4-byte pixels are reversed
      // in one step.
      const __m256i order = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
      Store32(left, _mm256_permutevar8x32_epi32(b, order));
      Store32(right, _mm256_permutevar8x32_epi32(a, order));
    } else {
      const __m256i order = _mm256_broadcastsi128_si256(ReversingShuffle<PixelBytes>());
      Store32(left, ReverseLanes(b, order));
      Store32(right, ReverseLanes(a, order));
    }
  }
};

template <int Bits>
struct TPackedChunk32 {
  static constexpr size_t kBytes = 32;
  FLIPSIDE_AVX2 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m256i order = _mm256_broadcastsi128_si256(ReversingShuffle<1>());
    const __m256i a = Load32(left);
    const __m256i b = Load32(right);
    Store32(left, ReverseInBytes<Bits>(ReverseLanes(b, order)));
    Store32(right, ReverseInBytes<Bits>(ReverseLanes(a, order)));
  }
};

// Exchanges chunks from both ends of row[0, bytes) while two fit; returns the bytes done at
// each end.
template <typename Chunk>
FLIPSIDE_SSSE3 size_t ExchangeChunks(uint8_t* row, size_t bytes) {
  size_t done = 0;
  // `done` grows only while two chunks remain, so the subtraction cannot wrap and the two chunks
  // never overlap. With 100 bytes and 16-byte chunks the remainder goes 100, 68, 36, 4: `done`
  // ends at 48 and the caller still has to reverse the 4 bytes at row + 48.
  for (; bytes - 2 * done >= 2 * Chunk::kBytes; done += Chunk::kBytes) {
    Chunk::Exchange(row + done, row + bytes - done - Chunk::kBytes);
  }
  return done;
}

// The same loop for the AVX2 chunks. With 32-byte chunks it leaves fewer than 64 bytes in the
// middle, room for at most one pair of 16-byte chunks.
template <typename Chunk>
FLIPSIDE_AVX2 size_t ExchangeChunksAvx2(uint8_t* row, size_t bytes) {
  size_t done = 0;
  for (; bytes - 2 * done >= 2 * Chunk::kBytes; done += Chunk::kBytes) {
    Chunk::Exchange(row + done, row + bytes - done - Chunk::kBytes);
  }
  return done;
}

// Shifts row[0, bytes) left by `shift` bits (1 to 7), zero into the end.
FLIPSIDE_SSSE3 void ShiftBitsLeft(uint8_t* row, size_t bytes, unsigned shift) {
  const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift));
  const __m128i right = _mm_cvtsi32_si128(static_cast<int>(8 - shift));
  // The 16-bit shifts carry bits between the two bytes of an element, and these masks cut them off
  // again. For a shift of 3, `high` is 0xF8 and `low` is 0x07: each byte keeps its own lower five
  // bits moved up and takes the top three bits of the byte after it.
  const __m128i high = _mm_set1_epi8(static_cast<char>(0xFF << shift));
  const __m128i low = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
  size_t k = 0;
  // A round reads 17 bytes, the 16 it stores and the one after, hence the bound. Both loads come
  // before the store, so they see unshifted bytes.
  for (; k + 17 <= bytes; k += 16) {
    const __m128i here = Load16(row + k);
    const __m128i next = Load16(row + k + 1);  // byte k + 16 is stored by the next round
    Store16(row + k, _mm_or_si128(_mm_and_si128(_mm_sll_epi16(here, left), high),
                                  _mm_and_si128(_mm_srl_epi16(next, right), low)));
  }
  ShiftBitsLeftFrom(row, k, bytes, shift);
}

FLIPSIDE_AVX2 void ShiftBitsLeftAvx2(uint8_t* row, size_t bytes, unsigned shift) {
  const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift));
  const __m128i right = _mm_cvtsi32_si128(static_cast<int>(8 - shift));
  const __m256i high = _mm256_set1_epi8(static_cast<char>(0xFF << shift));
  const __m256i low = _mm256_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
  size_t k = 0;
  for (; k + 33 <= bytes; k += 32) {
    const __m256i here = Load32(row + k);
    const __m256i next = Load32(row + k + 1);
    Store32(row + k, _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(here, left), high),
                                     _mm256_and_si256(_mm256_srl_epi16(next, right), low)));
  }
  // Bytes from k on are still unshifted, and byte k - 1 has already taken its bits from byte k, so
  // the narrower version can carry on as if the row began here.
  ShiftBitsLeft(row + k, bytes - k, shift);
}

template <int Bits>
FLIPSIDE_SSSE3 void ReverseBytesSsse3(uint8_t* row, size_t bytes) {
  const size_t done = ExchangeChunks<TPackedChunk16<Bits>>(row, bytes);
  // The middle, fewer than 32 bytes and possibly none, is finished through a table that reverses
  // the pixels of one byte.
  ReverseBytesThrough(row + done, bytes - 2 * done, kReversedInByte<Bits>);
}

template <int Bits>
FLIPSIDE_AVX2 void ReverseBytesAvx2(uint8_t* row, size_t bytes) {
  const size_t done = ExchangeChunksAvx2<TPackedChunk32<Bits>>(row, bytes);
  ReverseBytesSsse3<Bits>(row + done, bytes - 2 * done);
}

// Reverses a packed row with the byte reversal and the shift of one instruction set, both fixed at
// compile time. The result matches the portable ReversePackedPixels: bits after the last pixel
// keep their value.
template <int Bits, void (*ReverseBytes)(uint8_t*, size_t),
          void (*ShiftLeft)(uint8_t*, size_t, unsigned)>
void ReversePacked(uint8_t* row, size_t count) {
  // A single pixel is its own mirror image, and with none there may be no last byte to read.
  if (count < 2) {
    return;
  }
  const TPackedRow layout = PackedRowOf(count, Bits);
  uint8_t& last = row[layout.bytes - 1];
  // Taken before the reversal, which moves the last byte to the front. With a pad of 6, as for ten
  // 1-bit pixels in two bytes, the mask is 0x3F.
  const auto after = static_cast<uint8_t>(last & ((1u << layout.pad) - 1));
  ReverseBytes(row, layout.bytes);
  // The reversal put the padding ahead of the first pixel; shifting by its width drops it and
  // leaves zeros at the end, ready for the saved bits. A pad of 0 is outside the shift's range of
  // 1 to 7 and needs no shift.
  if (layout.pad != 0) {
    ShiftLeft(row, layout.bytes, layout.pad);
    last = static_cast<uint8_t>(last | after);
  }
}

}  // namespace

namespace ssse3 {

// The leading :: selects the portable function; without it the name would find this one and
// recurse.
void SwapRows(uint8_t* a, uint8_t* b, size_t bytes) {
  ::SwapRows(a, b, bytes);
}

void ReversePixels1(uint8_t* row, size_t count) {
  ReversePacked<1, ReverseBytesSsse3<1>, ShiftBitsLeft>(row, count);
}

void ReversePixels4(uint8_t* row, size_t count) {
  ReversePacked<4, ReverseBytesSsse3<4>, ShiftBitsLeft>(row, count);
}

void ReversePixels8(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunks<TChunk16<1>>(row, count);
  ReversePixels(row + done, count - 2 * done, 1);
}

void ReversePixels16(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunks<TChunk16<2>>(row, 2 * count);
  // `done` is in bytes at each end: done / 2 pixels there, so `done` pixels over both ends.
  ReversePixels(row + done, count - done, 2);
}

void ReversePixels24(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunks<TChunk48>(row, 3 * count);
  // `done` is a multiple of 48, so the division is exact: 48 bytes at each end are 32 pixels in
  // all.
  ReversePixels(row + done, count - 2 * done / 3, 3);
}

void ReversePixels32(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunks<TChunk16<4>>(row, 4 * count);
  // done / 4 pixels at each end make done / 2 in all.
  ReversePixels(row + done, count - done / 2, 4);
}

}  // namespace ssse3

namespace avx2 {

void SwapRows(uint8_t* a, uint8_t* b, size_t bytes) {
  ssse3::SwapRows(a, b, bytes);
}

void ReversePixels1(uint8_t* row, size_t count) {
  ReversePacked<1, ReverseBytesAvx2<1>, ShiftBitsLeftAvx2>(row, count);
}

void ReversePixels4(uint8_t* row, size_t count) {
  ReversePacked<4, ReverseBytesAvx2<4>, ShiftBitsLeftAvx2>(row, count);
}

void ReversePixels8(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunksAvx2<TChunk32<1>>(row, count);
  // The remaining middle goes through the 16-byte chunks before the portable code gets the rest.
  ssse3::ReversePixels8(row + done, count - 2 * done);
}

void ReversePixels16(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunksAvx2<TChunk32<2>>(row, 2 * count);
  ssse3::ReversePixels16(row + done, count - done);
}

void ReversePixels24(uint8_t* row, size_t count) {
  // Three-byte pixels have no 32-byte chunk here, so the 48-byte exchange does the whole row.
  ssse3::ReversePixels24(row, count);
}

void ReversePixels32(uint8_t* row, size_t count) {
  const size_t done = ExchangeChunksAvx2<TChunk32<4>>(row, 4 * count);
  ssse3::ReversePixels32(row + done, count - done / 2);
}

}  // namespace avx2

#endif
