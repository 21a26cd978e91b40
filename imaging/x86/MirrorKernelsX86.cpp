#include "imaging/x86/SimdKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#include "imaging/MirrorKernels.h"
#include "imaging/PackedRow.h"
#include "imaging/x86/X86Vectors.h"

// A row is reversed in place by exchanging reversed chunks from its two ends. Once fewer than
// two chunks are left, one more pair of overlapping chunks finishes the row if one chunk
// fits: both chunks of a pair are loaded before either is stored, and a byte that both cover
// gets the same value from each. What is left goes to the next smaller chunk, at last to the
// portable code. The packed formats reverse whole bytes, and the pixels inside each byte,
// then shift the row into place (see PackedRow.h).

namespace {

using std::size_t;
using std::uint8_t;

using namespace x86;

// The byte order that reverses the pixels of PixelBytes bytes in the first Bytes bytes.
template <int PixelBytes, int Bytes>
constexpr std::array<std::uint8_t, 16> kPixelReversal = [] {
  std::array<std::uint8_t, 16> order{};
  for (int k = 0; k < 16; ++k) {
    const int pixels = Bytes / PixelBytes;
    order[static_cast<size_t>(k)] = static_cast<std::uint8_t>(
        k < Bytes ? (pixels - 1 - k / PixelBytes) * PixelBytes + k % PixelBytes : 0x80);
  }
  return order;
}();

template <int PixelBytes, int Bytes>
FLIPSIDE_SSSE3 inline __m128i PixelReversal() {
  return Load16(kPixelReversal<PixelBytes, Bytes>.data());
}

// The pixels inside each byte reversed (Bits 1 or 4); whole bytes (8) stay as they are.
template <int Bits>
FLIPSIDE_SSSE3 inline __m128i ReverseInBytes(__m128i v) {
  const __m128i low = _mm_set1_epi8(0x0F);
  if constexpr (Bits == 1) {
    // Each nibble's reverse, from a table, moved to the other half of its byte.
    const __m128i reversedToHigh = _mm_setr_epi8(
        0x00, static_cast<char>(0x80), 0x40, static_cast<char>(0xC0), 0x20, static_cast<char>(0xA0),
        0x60, static_cast<char>(0xE0), 0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xD0),
        0x30, static_cast<char>(0xB0), 0x70, static_cast<char>(0xF0));
    const __m128i reversedToLow = _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9,
                                                0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    return _mm_or_si128(_mm_shuffle_epi8(reversedToHigh, _mm_and_si128(v, low)),
                        _mm_shuffle_epi8(reversedToLow, _mm_and_si128(_mm_srli_epi16(v, 4), low)));
  } else if constexpr (Bits == 4) {
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), low),
                        _mm_andnot_si128(low, _mm_slli_epi16(v, 4)));
  } else {
    return v;
  }
}

template <int Bits>
FLIPSIDE_AVX2 inline __m256i ReverseInBytes(__m256i v) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  if constexpr (Bits == 1) {
    const __m256i reversedToHigh = _mm256_setr_epi8(
        0x00, static_cast<char>(0x80), 0x40, static_cast<char>(0xC0), 0x20, static_cast<char>(0xA0),
        0x60, static_cast<char>(0xE0), 0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xD0),
        0x30, static_cast<char>(0xB0), 0x70, static_cast<char>(0xF0), 0x00, static_cast<char>(0x80),
        0x40, static_cast<char>(0xC0), 0x20, static_cast<char>(0xA0), 0x60, static_cast<char>(0xE0),
        0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xD0), 0x30, static_cast<char>(0xB0),
        0x70, static_cast<char>(0xF0));
    const __m256i reversedToLow = _mm256_setr_epi8(
        0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF, 0x0, 0x8,
        0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    return _mm256_or_si256(
        _mm256_shuffle_epi8(reversedToHigh, _mm256_and_si256(v, low)),
        _mm256_shuffle_epi8(reversedToLow, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
  } else if constexpr (Bits == 4) {
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 4), low),
                           _mm256_andnot_si256(low, _mm256_slli_epi16(v, 4)));
  } else {
    return v;
  }
}

// Chunks of kBytes bytes: Exchange(left, right) stores the reversed chunk at right to left
// and the reversed chunk at left to right. Bits is 1 or 4 for the bytes of packed rows.

template <int PixelBytes, int Bits = 8>
struct TChunk8 {
  static constexpr size_t kBytes = 8;
  FLIPSIDE_SSSE3 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m128i order = PixelReversal<PixelBytes, 8>();
    const __m128i a = Load8(left);
    const __m128i b = Load8(right);
    Store8(left, ReverseInBytes<Bits>(_mm_shuffle_epi8(b, order)));
    Store8(right, ReverseInBytes<Bits>(_mm_shuffle_epi8(a, order)));
  }
};

template <int PixelBytes, int Bits = 8>
struct TChunk16 {
  static constexpr size_t kBytes = 16;
  FLIPSIDE_SSSE3 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m128i order = PixelReversal<PixelBytes, 16>();
    const __m128i a = Load16(left);
    const __m128i b = Load16(right);
    Store16(left, ReverseInBytes<Bits>(_mm_shuffle_epi8(b, order)));
    Store16(right, ReverseInBytes<Bits>(_mm_shuffle_epi8(a, order)));
  }
};

// Sixteen 3-byte pixels in three vectors: each vector of the result gathers its bytes from
// two or three of the source vectors, one shuffle each. The masks stay in registers for a
// whole row.
struct TChunk48 {
  static constexpr size_t kBytes = 48;

  struct TShuffles {
    std::uint8_t mask[3][3][16];
    bool used[3][3];
  };
  static constexpr TShuffles kShuffles = [] {
    TShuffles s{};
    for (int out = 0; out < 3; ++out) {
      for (int in = 0; in < 3; ++in) {
        for (int k = 0; k < 16; ++k) {
          const int byte = 16 * out + k;
          const int from = 45 - 3 * (byte / 3) + byte % 3;
          const bool here = from / 16 == in;
          s.mask[out][in][k] = static_cast<std::uint8_t>(here ? from % 16 : 0x80);
          s.used[out][in] = s.used[out][in] || here;
        }
      }
    }
    return s;
  }();

  __m128i masks_[3][3];

  FLIPSIDE_SSSE3 TChunk48() {
    for (int o = 0; o < 3; ++o) {
      for (int i = 0; i < 3; ++i) {
        masks_[o][i] = Load16(kShuffles.mask[o][i]);
      }
    }
  }

  FLIPSIDE_SSSE3 void Reverse(const __m128i (&in)[3], __m128i (&out)[3]) const {
    for (int o = 0; o < 3; ++o) {
      out[o] = _mm_setzero_si128();
      for (int i = 0; i < 3; ++i) {
        if (kShuffles.used[o][i]) {
          out[o] = _mm_or_si128(out[o], _mm_shuffle_epi8(in[i], masks_[o][i]));
        }
      }
    }
  }

  FLIPSIDE_SSSE3 void Exchange(uint8_t* left, uint8_t* right) const {
    const __m128i a[3] = {Load16(left), Load16(left + 16), Load16(left + 32)};
    const __m128i b[3] = {Load16(right), Load16(right + 16), Load16(right + 32)};
    __m128i reversed[3];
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

// Thirty-two 3-byte pixels: the reversal of the first 16 and of the last 16 in the two lanes
// of three AVX2 vectors, by TChunk48's shuffles, then the halves exchanged. Lanes are moved
// between whole 32-byte loads and stores, which cost fewer memory operations than halves.
struct TChunk96 {
  static constexpr size_t kBytes = 96;

  __m256i masks_[3][3];

  FLIPSIDE_AVX2 TChunk96() {
    for (int o = 0; o < 3; ++o) {
      for (int i = 0; i < 3; ++i) {
        masks_[o][i] = _mm256_broadcastsi128_si256(Load16(TChunk48::kShuffles.mask[o][i]));
      }
    }
  }

  // Vector k holds bytes 16k and 48 + 16k on: the two halves side by side.
  FLIPSIDE_AVX2 static void Load(const uint8_t* p, __m256i (&v)[3]) {
    const __m256i a = Load32(p);
    const __m256i b = Load32(p + 32);
    const __m256i c = Load32(p + 64);
    v[0] = _mm256_permute2x128_si256(a, b, 0x30);
    v[1] = _mm256_permute2x128_si256(a, c, 0x21);
    v[2] = _mm256_permute2x128_si256(b, c, 0x30);
  }

  // The lower lanes go to the upper half of the chunk and the upper lanes to the lower.
  FLIPSIDE_AVX2 static void StoreExchanged(uint8_t* p, const __m256i (&v)[3]) {
    Store32(p, _mm256_permute2x128_si256(v[0], v[1], 0x31));
    Store32(p + 32, _mm256_permute2x128_si256(v[2], v[0], 0x21));
    Store32(p + 64, _mm256_permute2x128_si256(v[1], v[2], 0x20));
  }

  FLIPSIDE_AVX2 void Reverse(const __m256i (&in)[3], __m256i (&out)[3]) const {
    constexpr auto& kShuffles = TChunk48::kShuffles;
    for (int o = 0; o < 3; ++o) {
      out[o] = _mm256_setzero_si256();
      for (int i = 0; i < 3; ++i) {
        if (kShuffles.used[o][i]) {
          out[o] = _mm256_or_si256(out[o], _mm256_shuffle_epi8(in[i], masks_[o][i]));
        }
      }
    }
  }

  FLIPSIDE_AVX2 void Exchange(uint8_t* left, uint8_t* right) const {
    __m256i a[3];
    __m256i b[3];
    Load(left, a);
    Load(right, b);
    __m256i reversed[3];
    Reverse(b, reversed);
    StoreExchanged(left, reversed);
    Reverse(a, reversed);
    StoreExchanged(right, reversed);
  }
};

// Both 16-byte lanes reversed, then the lanes exchanged.
template <int PixelBytes, int Bits = 8>
struct TChunk32 {
  static constexpr size_t kBytes = 32;
  FLIPSIDE_AVX2 static __m256i Reverse(__m256i v) {
    const __m256i order = _mm256_broadcastsi128_si256(PixelReversal<PixelBytes, 16>());
    return ReverseInBytes<Bits>(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, order), 0x4E));
  }
  FLIPSIDE_AVX2 static void Exchange(uint8_t* left, uint8_t* right) {
    const __m256i a = Load32(left);
    const __m256i b = Load32(right);
    Store32(left, Reverse(b));
    Store32(right, Reverse(a));
  }
};

// Reverses row[0, bytes) with Chunk as far as it goes, then moves row and bytes to the middle
// that is left.
template <typename Chunk>
FLIPSIDE_SSSE3 void ReverseByChunks(uint8_t*& row, size_t& bytes) {
  if (bytes < Chunk::kBytes) {
    return;
  }
  const Chunk chunk;
  size_t done = 0;
  for (; bytes - 2 * done >= 2 * Chunk::kBytes; done += Chunk::kBytes) {
    chunk.Exchange(row + done, row + bytes - done - Chunk::kBytes);
  }
  if (bytes - 2 * done >= Chunk::kBytes) {
    chunk.Exchange(row + done, row + bytes - done - Chunk::kBytes);
    bytes = 0;
    return;
  }
  row += done;
  bytes -= 2 * done;
}

// The same for AVX2 chunks: a function inlines kernels of its own instruction set only.
template <typename Chunk>
FLIPSIDE_AVX2 void ReverseByChunksAvx2(uint8_t*& row, size_t& bytes) {
  if (bytes < Chunk::kBytes) {
    return;
  }
  const Chunk chunk;
  size_t done = 0;
  for (; bytes - 2 * done >= 2 * Chunk::kBytes; done += Chunk::kBytes) {
    chunk.Exchange(row + done, row + bytes - done - Chunk::kBytes);
  }
  if (bytes - 2 * done >= Chunk::kBytes) {
    chunk.Exchange(row + done, row + bytes - done - Chunk::kBytes);
    bytes = 0;
    return;
  }
  row += done;
  bytes -= 2 * done;
}

// Reverses the pixels of PixelBytes bytes in row[0, bytes) with the SSSE3 chunks and the
// portable code.
template <int PixelBytes>
FLIPSIDE_SSSE3 void ReverseSsse3(uint8_t* row, size_t bytes) {
  if constexpr (PixelBytes == 3) {
    ReverseByChunks<TChunk48>(row, bytes);
  } else {
    ReverseByChunks<TChunk16<PixelBytes>>(row, bytes);
    ReverseByChunks<TChunk8<PixelBytes>>(row, bytes);
  }
  ReversePixels(row, bytes / PixelBytes, PixelBytes);
}

template <int PixelBytes>
FLIPSIDE_AVX2 void ReverseAvx2(uint8_t* row, size_t bytes) {
  if constexpr (PixelBytes == 3) {
    ReverseByChunksAvx2<TChunk96>(row, bytes);
  } else {
    ReverseByChunksAvx2<TChunk32<PixelBytes>>(row, bytes);
  }
  ReverseSsse3<PixelBytes>(row, bytes);
}

// Reverses the bytes of row[0, bytes) and the pixels of Bits bits inside each.
template <int Bits>
FLIPSIDE_SSSE3 void ReverseBytesSsse3(uint8_t* row, size_t bytes) {
  ReverseByChunks<TChunk16<1, Bits>>(row, bytes);
  ReverseByChunks<TChunk8<1, Bits>>(row, bytes);
  ReverseBytesThrough(row, bytes, kReversedInByte<Bits>);
}

template <int Bits>
FLIPSIDE_AVX2 void ReverseBytesAvx2(uint8_t* row, size_t bytes) {
  ReverseByChunksAvx2<TChunk32<1, Bits>>(row, bytes);
  ReverseBytesSsse3<Bits>(row, bytes);
}

// Shifts row[0, bytes) left by `shift` bits (1 to 7), zero into the end.
FLIPSIDE_SSSE3 void ShiftBitsLeft(uint8_t* row, size_t bytes, unsigned shift) {
  const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift));
  const __m128i right = _mm_cvtsi32_si128(static_cast<int>(8 - shift));
  const __m128i high = _mm_set1_epi8(static_cast<char>(0xFF << shift));
  const __m128i low = _mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)));
  size_t k = 0;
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
  ShiftBitsLeft(row + k, bytes - k, shift);
}

template <int Bits, void (*ReverseBytes)(uint8_t*, size_t),
          void (*ShiftLeft)(uint8_t*, size_t, unsigned)>
void ReversePacked(uint8_t* row, size_t count) {
  if (count < 2) {
    return;
  }
  const TPackedRow layout = PackedRowOf(count, Bits);
  uint8_t& last = row[layout.bytes - 1];
  const auto after = static_cast<uint8_t>(last & ((1u << layout.pad) - 1));
  ReverseBytes(row, layout.bytes);
  if (layout.pad != 0) {
    ShiftLeft(row, layout.bytes, layout.pad);
    last = static_cast<uint8_t>(last | after);
  }
}

// Row exchanges: whole 64-byte pieces, then what is left with one pair of overlapping pieces
// per row loaded before either is stored (so that no byte is exchanged twice), then single
// bytes for fewer than 8.

template <typename Piece>
FLIPSIDE_SSSE3 inline void SwapEnds(uint8_t* a, uint8_t* b, size_t bytes) {
  const auto aHead = Piece::Load(a);
  const auto aTail = Piece::Load(a + bytes - Piece::kBytes);
  const auto bHead = Piece::Load(b);
  const auto bTail = Piece::Load(b + bytes - Piece::kBytes);
  Piece::Store(a, bHead);
  Piece::Store(a + bytes - Piece::kBytes, bTail);
  Piece::Store(b, aHead);
  Piece::Store(b + bytes - Piece::kBytes, aTail);
}

struct TPiece8 {
  static constexpr size_t kBytes = 8;
  FLIPSIDE_SSSE3 static __m128i Load(const uint8_t* p) { return Load8(p); }
  FLIPSIDE_SSSE3 static void Store(uint8_t* p, __m128i v) { Store8(p, v); }
};

struct TPiece16 {
  static constexpr size_t kBytes = 16;
  FLIPSIDE_SSSE3 static __m128i Load(const uint8_t* p) { return Load16(p); }
  FLIPSIDE_SSSE3 static void Store(uint8_t* p, __m128i v) { Store16(p, v); }
};

FLIPSIDE_AVX2 inline void SwapEnds32(uint8_t* a, uint8_t* b, size_t bytes) {
  const __m256i aHead = Load32(a);
  const __m256i aTail = Load32(a + bytes - 32);
  const __m256i bHead = Load32(b);
  const __m256i bTail = Load32(b + bytes - 32);
  Store32(a, bHead);
  Store32(a + bytes - 32, bTail);
  Store32(b, aHead);
  Store32(b + bytes - 32, aTail);
}

// Fewer than 64 bytes.
FLIPSIDE_SSSE3 void SwapRest(uint8_t* a, uint8_t* b, size_t bytes) {
  if (bytes >= 32) {
    SwapEnds<TPiece16>(a, b, 32);
    a += 32;
    b += 32;
    bytes -= 32;
  }
  if (bytes >= 16) {
    SwapEnds<TPiece16>(a, b, bytes);
  } else if (bytes >= 8) {
    SwapEnds<TPiece8>(a, b, bytes);
  } else {
    ::SwapRows(a, b, bytes);
  }
}

FLIPSIDE_SSSE3 inline void SwapRowsSsse3(uint8_t* a, uint8_t* b, size_t bytes) {
  size_t k = 0;
  for (; k + 64 <= bytes; k += 64) {
    __m128i x[4];
    __m128i y[4];
    for (int j = 0; j < 4; ++j) {
      x[j] = Load16(a + k + 16 * j);
      y[j] = Load16(b + k + 16 * j);
    }
    for (int j = 0; j < 4; ++j) {
      Store16(a + k + 16 * j, y[j]);
      Store16(b + k + 16 * j, x[j]);
    }
  }
  SwapRest(a + k, b + k, bytes - k);
}

FLIPSIDE_AVX2 inline void SwapRowsAvx2(uint8_t* a, uint8_t* b, size_t bytes) {
  size_t k = 0;
  for (; k + 64 <= bytes; k += 64) {
    const __m256i x0 = Load32(a + k);
    const __m256i x1 = Load32(a + k + 32);
    const __m256i y0 = Load32(b + k);
    const __m256i y1 = Load32(b + k + 32);
    Store32(a + k, y0);
    Store32(a + k + 32, y1);
    Store32(b + k, x0);
    Store32(b + k + 32, x1);
  }
  if (bytes - k >= 32) {
    SwapEnds32(a + k, b + k, bytes - k);
  } else {
    SwapRest(a + k, b + k, bytes - k);
  }
}

// The rows of the lower half are taken bottom up, which the processor's own prefetching
// follows poorly: the row two exchanges ahead is asked for here. Measured, that makes the
// exchange of pictures in the caches 1.3 to 2 times faster, and costs nothing on larger ones.
inline void PrefetchRowAhead(TPlane plane, std::int32_t height, std::int32_t r, size_t rowBytes) {
  constexpr std::int32_t kAhead = 2;
  if (r + kAhead >= height / 2) {
    return;
  }
  const uint8_t* row = plane.rows + static_cast<size_t>(height - 1 - r - kAhead) * plane.stride;
  for (size_t k = 0; k < rowBytes; k += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(row + k), _MM_HINT_T0);
  }
}

FLIPSIDE_SSSE3 void FlipRowsSsse3(TPlane plane, std::int32_t height, size_t rowBytes) {
  for (std::int32_t r = 0; r < height / 2; ++r) {
    PrefetchRowAhead(plane, height, r, rowBytes);
    SwapRowsSsse3(plane.rows + static_cast<size_t>(r) * plane.stride,
                  plane.rows + static_cast<size_t>(height - 1 - r) * plane.stride, rowBytes);
  }
}

FLIPSIDE_AVX2 void FlipRowsAvx2(TPlane plane, std::int32_t height, size_t rowBytes) {
  for (std::int32_t r = 0; r < height / 2; ++r) {
    PrefetchRowAhead(plane, height, r, rowBytes);
    SwapRowsAvx2(plane.rows + static_cast<size_t>(r) * plane.stride,
                 plane.rows + static_cast<size_t>(height - 1 - r) * plane.stride, rowBytes);
  }
}

// Reverses `count` pixels of PixelBytes bytes.
template <int PixelBytes>
FLIPSIDE_SSSE3 void ReversePixelsSsse3(uint8_t* row, size_t count) {
  ReverseSsse3<PixelBytes>(row, PixelBytes * count);
}

template <int PixelBytes>
FLIPSIDE_AVX2 void ReversePixelsAvx2(uint8_t* row, size_t count) {
  ReverseAvx2<PixelBytes>(row, PixelBytes * count);
}

}  // namespace

namespace ssse3 {

constexpr TMirrorKernels kMirrorKernels = {
    .flipRows = FlipRowsSsse3,
    .bits1 = ReversePacked<1, ReverseBytesSsse3<1>, ShiftBitsLeft>,
    .bits4 = ReversePacked<4, ReverseBytesSsse3<4>, ShiftBitsLeft>,
    .bits8 = ReversePixelsSsse3<1>,
    .bits16 = ReversePixelsSsse3<2>,
    .bits24 = ReversePixelsSsse3<3>,
    .bits32 = ReversePixelsSsse3<4>,
};

}  // namespace ssse3

namespace avx2 {

constexpr TMirrorKernels kMirrorKernels = {
    .flipRows = FlipRowsAvx2,
    .bits1 = ReversePacked<1, ReverseBytesAvx2<1>, ShiftBitsLeftAvx2>,
    .bits4 = ReversePacked<4, ReverseBytesAvx2<4>, ShiftBitsLeftAvx2>,
    .bits8 = ReversePixelsAvx2<1>,
    .bits16 = ReversePixelsAvx2<2>,
    .bits24 = ReversePixelsAvx2<3>,
    .bits32 = ReversePixelsAvx2<4>,
};

}  // namespace avx2

#endif
