#include "imaging/x86/SimdKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "imaging/RotateKernels.h"
#include "imaging/x86/X86Vectors.h"

// The rotation goes tile by tile: a tile of source columns x rows is transposed block by
// block into a staging buffer that stays in the first- or second-level cache, whose rows
// then go out as runs of the target rows. Staging turns the scattered writes of a transpose
// into runs of whole target cache lines, which large pictures write with streaming stores
// that bypass the cache. The edges that whole blocks do not cover go to the portable code,
// or for the packed formats to an unstaged kernel.

namespace {

using std::size_t;
using std::uint8_t;

using namespace x86;

// Row j of the first 16 bytes, row j + the second of the other 16.
FLIPSIDE_AVX2 inline __m256i LoadTwo16(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1);
}

// One round of the interleaving transpose of N vectors of N elements: log2(N) rounds of
// interleaving vector i with vector i + N/2 turn rows into columns. The two 16-byte lanes of
// an AVX2 vector transpose separately.
template <int ElementBytes, int N>
FLIPSIDE_SSSE3 inline void InterleaveRound(__m128i (&v)[N]) {
  __m128i t[N];
  for (int i = 0; i < N / 2; ++i) {
    if constexpr (ElementBytes == 1) {
      t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + N / 2]);
    } else if constexpr (ElementBytes == 2) {
      t[2 * i] = _mm_unpacklo_epi16(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm_unpackhi_epi16(v[i], v[i + N / 2]);
    } else {
      t[2 * i] = _mm_unpacklo_epi32(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm_unpackhi_epi32(v[i], v[i + N / 2]);
    }
  }
  std::copy(t, t + N, v);
}

template <int ElementBytes, int N>
FLIPSIDE_SSSE3 inline void TransposeLanes(__m128i (&v)[N]) {
  for (int round = 1; round < N; round *= 2) {
    InterleaveRound<ElementBytes, N>(v);
  }
}

template <int ElementBytes, int N>
FLIPSIDE_AVX2 inline void InterleaveRoundAvx2(__m256i (&v)[N]) {
  __m256i t[N];
  for (int i = 0; i < N / 2; ++i) {
    if constexpr (ElementBytes == 1) {
      t[2 * i] = _mm256_unpacklo_epi8(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm256_unpackhi_epi8(v[i], v[i + N / 2]);
    } else if constexpr (ElementBytes == 2) {
      t[2 * i] = _mm256_unpacklo_epi16(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm256_unpackhi_epi16(v[i], v[i + N / 2]);
    } else {
      t[2 * i] = _mm256_unpacklo_epi32(v[i], v[i + N / 2]);
      t[2 * i + 1] = _mm256_unpackhi_epi32(v[i], v[i + N / 2]);
    }
  }
  std::copy(t, t + N, v);
}

template <int ElementBytes, int N>
FLIPSIDE_AVX2 inline void TransposeLanesAvx2(__m256i (&v)[N]) {
  for (int round = 1; round < N; round *= 2) {
    InterleaveRoundAvx2<ElementBytes, N>(v);
  }
}

// 24-bit pixels widened to 32 bits and back, four to a 16-byte lane.
FLIPSIDE_SSSE3 inline __m128i WidenTriples() {
  return _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
}
FLIPSIDE_SSSE3 inline __m128i NarrowToTriples() {
  return _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

// Blocks. Transpose reads kColumns x kRows pixels of kBits bits at src (rows srcStride
// apart) and writes them as kColumns staged rows of kRows pixels, the rightmost source
// column first, row k at dst + k * dstStride. A block may write up to kStageSlack bytes past
// the end of its rows, which the next block of the row or the stage's slack takes, and it
// reads at most kReadSlack pixels past its columns.

// Whole 16-byte lanes of pixels of 1, 2 or 4 bytes, N pixels from each of N rows.
template <int ElementBytes>
struct TLanes {
  static constexpr int N = 16 / ElementBytes;
  static constexpr int kBits = 8 * ElementBytes, kColumns = N, kRows = N;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_SSSE3 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                       size_t dstStride) {
    __m128i v[N];
    for (int j = 0; j < N; ++j) {
      v[j] = Load16(src + j * srcStride);
    }
    TransposeLanes<ElementBytes, N>(v);
    for (int c = 0; c < N; ++c) {
      Store16(dst + (N - 1 - c) * dstStride, v[c]);
    }
  }
};

using TBytes16x16 = TLanes<1>;
using TWords8x8 = TLanes<2>;
using TQuads4x4 = TLanes<4>;

// 24-bit pixels are widened to 32 bits, transposed as such and narrowed again; each row
// load takes 16 bytes for 12.
struct TTriples4x4 {
  static constexpr int kBits = 24, kColumns = 4, kRows = 4;
  static constexpr int kReadSlack = 2, kStageSlack = 4;
  FLIPSIDE_SSSE3 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                       size_t dstStride) {
    __m128i v[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = _mm_shuffle_epi8(Load16(src + j * srcStride), WidenTriples());
    }
    TransposeLanes<4, 4>(v);
    for (int c = 0; c < 4; ++c) {
      Store16(dst + (3 - c) * dstStride, _mm_shuffle_epi8(v[c], NarrowToTriples()));
    }
  }
};

// The AVX2 blocks hold the lower half of their rows in the lower lanes and the upper half in
// the upper lanes, so that each staged row is one 32-byte store. Whole lanes: N pixels from
// each of 2N rows.
template <int ElementBytes>
struct TLanesAvx2 {
  static constexpr int N = 16 / ElementBytes;
  static constexpr int kBits = 8 * ElementBytes, kColumns = N, kRows = 2 * N;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_AVX2 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                      size_t dstStride) {
    __m256i v[N];
    for (int j = 0; j < N; ++j) {
      v[j] = LoadTwo16(src + j * srcStride, src + (j + N) * srcStride);
    }
    TransposeLanesAvx2<ElementBytes, N>(v);
    for (int c = 0; c < N; ++c) {
      Store32(dst + (N - 1 - c) * dstStride, v[c]);
    }
  }
};

using TBytes16x32 = TLanesAvx2<1>;
using TWords8x16 = TLanesAvx2<2>;
using TQuads4x8 = TLanesAvx2<4>;

struct TTriples4x8 {
  static constexpr int kBits = 24, kColumns = 4, kRows = 8;
  static constexpr int kReadSlack = 2, kStageSlack = 8;
  FLIPSIDE_AVX2 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                      size_t dstStride) {
    const __m256i widen = _mm256_broadcastsi128_si256(WidenTriples());
    const __m256i narrow = _mm256_broadcastsi128_si256(NarrowToTriples());
    // The two lanes' 12 bytes each, side by side.
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    __m256i v[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = _mm256_shuffle_epi8(LoadTwo16(src + j * srcStride, src + (j + 4) * srcStride), widen);
    }
    TransposeLanesAvx2<4, 4>(v);
    for (int c = 0; c < 4; ++c) {
      const __m256i lanes = _mm256_shuffle_epi8(v[c], narrow);
      Store32(dst + (3 - c) * dstStride, _mm256_permutevar8x32_epi32(lanes, join));
    }
  }
};

// Packed pixels: 16 rows of 16 bytes transposed as bytes, then split into pixel columns. For
// 1 bit, the top bits of a column's 16 bytes are one pixel column of 16 rows, and the byte
// mask of those bits, stored as it is, is the column's two target bytes when the rows are
// loaded so that byte j of the mask holds row BitRow(j); for 4 bits, the nibbles of
// neighbouring rows pair up into target bytes.

// Bit j of a little-endian mask is bit 7 - j % 8 of target byte j / 8: rows 7 .. 0, 15 .. 8.
constexpr int BitRow(int j) {
  return j < 8 ? 7 - j : 23 - j;
}

FLIPSIDE_SSSE3 inline void LoadPackedBlock(const uint8_t* rows, size_t stride, int count,
                                           bool forMasks, __m128i (&v)[16]) {
  for (int j = 0; j < 16; ++j) {
    const int r = forMasks ? BitRow(j) : j;
    v[j] = r < count ? Load16(rows + static_cast<size_t>(r) * stride) : _mm_setzero_si128();
  }
}

// Calls store(x, bytes) for the 128 pixel columns of 16 rows from `rows`, with the two target
// bytes of column x; rows past `count` are zero.
template <typename Store>
FLIPSIDE_SSSE3 inline void SplitBitColumns(const uint8_t* rows, size_t stride, int count,
                                           Store store) {
  __m128i v[16];
  LoadPackedBlock(rows, stride, count, true, v);
  TransposeLanes<1, 16>(v);
  for (int b = 0; b < 16; ++b) {
    __m128i column = v[b];
    for (int k = 0; k < 8; ++k) {
      const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(column));
      column = _mm_add_epi8(column, column);
      uint8_t bytes[2];
      std::memcpy(bytes, &mask, 2);
      store(8 * b + k, bytes);
    }
  }
}

// Calls store(x, bytes) for the 32 pixel columns of 16 rows from `rows`, with the eight
// target bytes of column x; rows past `count` are zero.
template <typename Store>
FLIPSIDE_SSSE3 inline void SplitNibbleColumns(const uint8_t* rows, size_t stride, int count,
                                              Store store) {
  const __m128i low = _mm_set1_epi16(0x000F);
  const __m128i high = _mm_set1_epi16(0x00F0);
  __m128i v[16];
  LoadPackedBlock(rows, stride, count, false, v);
  TransposeLanes<1, 16>(v);
  for (int b = 0; b < 16; ++b) {
    // Each 16-bit lane holds a byte of rows 2k and 2k + 1.
    const __m128i pairs = v[b];
    const __m128i left =
        _mm_or_si128(_mm_and_si128(pairs, high), _mm_and_si128(_mm_srli_epi16(pairs, 12), low));
    const __m128i right = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(pairs, 4), high),
                                       _mm_and_si128(_mm_srli_epi16(pairs, 8), low));
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(left, right));
    store(2 * b, bytes);
    store(2 * b + 1, bytes + 8);
  }
}

struct TBits128x16 {
  static constexpr int kBits = 1, kColumns = 128, kRows = 16;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_SSSE3 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                       size_t dstStride) {
    SplitBitColumns(src, srcStride, 16, [&](int x, const uint8_t* bytes) {
      std::memcpy(dst + (127 - x) * dstStride, bytes, 2);
    });
  }
};

struct TNibbles32x16 {
  static constexpr int kBits = 4, kColumns = 32, kRows = 16;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_SSSE3 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                       size_t dstStride) {
    SplitNibbleColumns(src, srcStride, 16, [&](int x, const uint8_t* bytes) {
      std::memcpy(dst + (31 - x) * dstStride, bytes, 8);
    });
  }
};

// The AVX2 packed blocks take 32 rows, 16 in each lane.
struct TBits128x32 {
  static constexpr int kBits = 1, kColumns = 128, kRows = 32;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_AVX2 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                      size_t dstStride) {
    __m256i v[16];
    for (int j = 0; j < 16; ++j) {
      v[j] = LoadTwo16(src + BitRow(j) * srcStride, src + (BitRow(j) + 16) * srcStride);
    }
    TransposeLanesAvx2<1, 16>(v);
    for (int b = 0; b < 16; ++b) {
      __m256i column = v[b];
      for (int k = 0; k < 8; ++k) {
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(column));
        column = _mm256_add_epi8(column, column);
        std::memcpy(dst + (127 - 8 * b - k) * dstStride, &mask, 4);
      }
    }
  }
};

struct TNibbles32x32 {
  static constexpr int kBits = 4, kColumns = 32, kRows = 32;
  static constexpr int kReadSlack = 0, kStageSlack = 0;
  FLIPSIDE_AVX2 static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst,
                                      size_t dstStride) {
    const __m256i low = _mm256_set1_epi16(0x000F);
    const __m256i high = _mm256_set1_epi16(0x00F0);
    __m256i v[16];
    for (int j = 0; j < 16; ++j) {
      v[j] = LoadTwo16(src + j * srcStride, src + (j + 16) * srcStride);
    }
    TransposeLanesAvx2<1, 16>(v);
    for (int b = 0; b < 16; ++b) {
      const __m256i pairs = v[b];
      const __m256i left = _mm256_or_si256(_mm256_and_si256(pairs, high),
                                           _mm256_and_si256(_mm256_srli_epi16(pairs, 12), low));
      const __m256i right = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(pairs, 4), high),
                                            _mm256_and_si256(_mm256_srli_epi16(pairs, 8), low));
      // Left pixels of rows 0 .. 15 and 16 .. 31 in the lower half, right ones in the upper.
      const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi16(left, right), 0xD8);
      Store16(dst + (31 - 2 * b) * dstStride, _mm256_castsi256_si128(both));
      Store16(dst + (30 - 2 * b) * dstStride, _mm256_extracti128_si256(both, 1));
    }
  }
};

// Tiles: each source row gives a run of about kSourceRun bytes and each target row takes a
// run of about kTargetRun bytes; a tile stages at most 150 KiB. Staged rows keep kCarry bytes
// free before their pixels for the part of a cache line that the previous tile left.
constexpr size_t kCarry = 64;

template <typename Block>
struct TTile {
  static constexpr int kSourceRun = Block::kBits == 1 ? 32 : Block::kBits == 4 ? 64 : 256;
  static constexpr int kTargetRun = Block::kBits < 8 ? 128 : 512;
  static constexpr int kColumns =
      std::max(Block::kColumns, kSourceRun * 8 / Block::kBits / 16 * 16);
  static constexpr int kRows =
      std::max(Block::kRows, kTargetRun * 8 / Block::kBits / Block::kRows * Block::kRows);
  static_assert(kColumns % Block::kColumns == 0 && kRows % Block::kRows == 0);
  static constexpr size_t kStageStride =
      kCarry + (kRows * Block::kBits / 8 + Block::kStageSlack + 63) / 64 * 64;
  static constexpr size_t kStageBytes = kColumns * kStageStride;
};

// Byte offset of pixel x, which starts a block.
template <typename Block>
constexpr size_t OffsetOf(size_t x) {
  return x * Block::kBits / 8;
}

// Rows whose stride is close to a multiple of 4 KiB share their first-level cache sets, so a
// byte block's 16 or 32 rows evict each other before the next block of the band reads the
// rest of their lines: an 8192-wide 8-bit picture rotated 1.5 times slower than an 8256-wide
// one. Such bands are copied next to each other before they are transposed. Measured, only
// the byte blocks gain from it; the others lose more to the copy than they win.
inline bool RowsShareCacheSets(size_t stride) {
  const size_t offset = stride % 4096;
  return stride > 4096 - 64 && (offset < 64 || offset > 4096 - 64);
}

template <typename Block>
class TBand {
 public:
  static constexpr size_t kStride =
      (OffsetOf<Block>(TTile<Block>::kColumns + Block::kReadSlack) + 63) / 64 * 64;

  TBand(size_t sourceStride, int columns)
      : sourceStride_(sourceStride),
        gather_(Block::kBits == 8 && RowsShareCacheSets(sourceStride)),
        bytes_(OffsetOf<Block>(static_cast<size_t>(columns + Block::kReadSlack))) {}

  size_t Stride() const { return gather_ ? kStride : sourceStride_; }

  // The band whose top row is at source, copied where that helps.
  const uint8_t* Rows(const uint8_t* source) {
    if (!gather_) {
      return source;
    }
    for (int r = 0; r < Block::kRows; ++r) {
      std::memcpy(rows_ + r * kStride, source + r * sourceStride_, bytes_);
    }
    return rows_;
  }

 private:
  size_t sourceStride_;
  bool gather_;
  size_t bytes_;
  alignas(64) uint8_t rows_[Block::kRows * kStride];
};

// Transposes the columns x rows pixels of one tile, whole blocks, into the stage.
template <typename Block>
FLIPSIDE_SSSE3 void StageTileSsse3(const uint8_t* source, size_t sourceStride, int columns,
                                   int rows, uint8_t* stage) {
  constexpr size_t kStride = TTile<Block>::kStageStride;
  uint8_t* const firstStaged = stage + kCarry + (columns - Block::kColumns) * kStride;
  TBand<Block> band(sourceStride, columns);
  for (int y = 0; y < rows; y += Block::kRows) {
    const uint8_t* in = band.Rows(source + y * sourceStride);
    uint8_t* staged = firstStaged + OffsetOf<Block>(y);
    for (int x = 0; x < columns; x += Block::kColumns) {
      Block::Transpose(in + OffsetOf<Block>(x), band.Stride(), staged - x * kStride, kStride);
    }
  }
}

// The same for AVX2 blocks: a function inlines kernels of its own instruction set only.
template <typename Block>
FLIPSIDE_AVX2 void StageTileAvx2(const uint8_t* source, size_t sourceStride, int columns, int rows,
                                 uint8_t* stage) {
  constexpr size_t kStride = TTile<Block>::kStageStride;
  uint8_t* const firstStaged = stage + kCarry + (columns - Block::kColumns) * kStride;
  TBand<Block> band(sourceStride, columns);
  for (int y = 0; y < rows; y += Block::kRows) {
    const uint8_t* in = band.Rows(source + y * sourceStride);
    uint8_t* staged = firstStaged + OffsetOf<Block>(y);
    for (int x = 0; x < columns; x += Block::kColumns) {
      Block::Transpose(in + OffsetOf<Block>(x), band.Stride(), staged - x * kStride, kStride);
    }
  }
}

// Bytes from p to the next cache-line boundary, 0 on one.
inline size_t ToLineEnd(const uint8_t* p) {
  return (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
}

// How many bytes of a target row are written once bytes [0, upTo) of it are staged: all of
// them when they are the last or lie within the row's first cache line, else up to the last
// whole line.
inline size_t Frontier(const uint8_t* row, size_t upTo, bool last) {
  if (last || upTo <= ToLineEnd(row)) {
    return upTo;
  }
  return upTo - (reinterpret_cast<std::uintptr_t>(row) + upTo) % 64;
}

// `bytes` bytes from src to dst: the part before the first whole cache line and after the
// last one with ordinary stores, the whole lines with streaming stores.
FLIPSIDE_SSSE3 void StreamSpan(uint8_t* dst, const uint8_t* src, size_t bytes) {
  const size_t head = std::min(bytes, ToLineEnd(dst));
  std::memcpy(dst, src, head);
  size_t k = head;
  for (; bytes - k >= 64; k += 64) {
    for (size_t j = 0; j < 64; j += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k + j), Load16(src + k + j));
    }
  }
  std::memcpy(dst + k, src + k, bytes - k);
}

// Writes bytes [begin, end) of a target row, staged at `staged`. Streaming stores must write
// whole cache lines, so the end of a line that the next tile completes waits, carried to the
// room before `staged` for the next run.
FLIPSIDE_SSSE3 void StreamRun(uint8_t* row, size_t begin, size_t end, bool last, uint8_t* staged) {
  const size_t from = Frontier(row, begin, false);
  const size_t to = Frontier(row, end, last);
  const uint8_t* src = staged - (begin - from);
  StreamSpan(row + from, src, to - from);
  const size_t carry = end - to;
  std::memmove(staged - carry, src + (to - from), carry);
}

// Runs are short, so they go inline rather than through memcpy.
FLIPSIDE_SSSE3 void CopyRun(uint8_t* row, size_t begin, size_t end, bool, uint8_t* staged) {
  uint8_t* const dst = row + begin;
  const size_t bytes = end - begin;
  size_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    Store16(dst + k, Load16(staged + k));
  }
  std::memcpy(dst + k, staged + k, bytes - k);
}

using TStageTile = void (*)(const uint8_t* source, size_t sourceStride, int columns, int rows,
                            uint8_t* stage);
using TWriteRun = void (*)(uint8_t* row, size_t begin, size_t end, bool last, uint8_t* staged);
// Rotates what whole blocks leave: columns blockedWidth .. width - 1 and rows blockedHeight
// .. height - 1.
using TRotateEdges = void (*)(TConstPlane source, TPlane target, std::int32_t width,
                              std::int32_t height, std::int32_t blockedWidth,
                              std::int32_t blockedHeight);

// From this many target bytes on, the target rows go out with streaming stores: the picture
// does not stay in the caches anyway, and reading each target line in before overwriting it
// would cost half as much memory traffic again.
constexpr size_t kStreamFromBytes = size_t{4} << 20;

// Prefetches the cache lines of `rows` rows of `bytes` bytes, `stride` apart from `first`,
// spread over `calls` calls of Step.
class TPrefetcher {
 public:
  TPrefetcher(const uint8_t* first, size_t stride, size_t bytes, int rows, int calls)
      : next_(first), stride_(stride), bytes_(bytes) {
    lines_ = (bytes + 63) / 64 * static_cast<size_t>(rows);
    perCall_ =
        calls > 0 ? (lines_ + static_cast<size_t>(calls) - 1) / static_cast<size_t>(calls) : 0;
  }

  void Step() {
    for (size_t n = 0; n < perCall_ && lines_ > 0; ++n, --lines_) {
      _mm_prefetch(reinterpret_cast<const char*>(next_ + offset_), _MM_HINT_T0);
      offset_ += 64;
      if (offset_ >= bytes_) {
        offset_ = 0;
        next_ += stride_;
      }
    }
  }

 private:
  const uint8_t* next_;
  size_t stride_;
  size_t bytes_;
  size_t offset_ = 0;
  size_t lines_ = 0;
  size_t perCall_ = 0;
};

template <typename Block>
void RotateTiled(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height,
                 TStageTile stageTile, TRotateEdges rotateEdges) {
  using Tile = TTile<Block>;
  const std::int32_t blockedWidth =
      width > Block::kReadSlack ? (width - Block::kReadSlack) / Block::kColumns * Block::kColumns
                                : 0;
  const std::int32_t blockedHeight = height / Block::kRows * Block::kRows;
  const bool stream = target.stride * static_cast<size_t>(width) >= kStreamFromBytes;
  const TWriteRun writeRun = stream ? StreamRun : CopyRun;
  alignas(64) uint8_t stage[Tile::kStageBytes];
  for (std::int32_t x0 = 0; x0 < blockedWidth; x0 += Tile::kColumns) {
    const int columns = std::min(Tile::kColumns, blockedWidth - x0);
    uint8_t* const firstRow =
        target.rows + static_cast<size_t>(width - x0 - columns) * target.stride;
    const uint8_t* const strip = source.rows + OffsetOf<Block>(static_cast<size_t>(x0));
    for (std::int32_t y0 = 0; y0 < blockedHeight; y0 += Tile::kRows) {
      const int rows = std::min(Tile::kRows, blockedHeight - y0);
      stageTile(strip + static_cast<size_t>(y0) * source.stride, source.stride, columns, rows,
                stage);
      // While the stage goes out, the next tile's source lines come in.
      TPrefetcher prefetcher(strip + static_cast<size_t>(y0 + rows) * source.stride, source.stride,
                             OffsetOf<Block>(static_cast<size_t>(columns)),
                             std::min(Tile::kRows, blockedHeight - y0 - rows), columns);
      const size_t begin = OffsetOf<Block>(static_cast<size_t>(y0));
      const size_t end = OffsetOf<Block>(static_cast<size_t>(y0 + rows));
      const bool last = y0 + rows == blockedHeight;
      uint8_t* row = firstRow;
      for (int k = 0; k < columns; ++k, row += target.stride) {
        prefetcher.Step();
        writeRun(row, begin, end, last, stage + k * Tile::kStageStride + kCarry);
      }
    }
  }
  if (stream) {
    _mm_sfence();
  }
  rotateEdges(source, target, width, height, blockedWidth, blockedHeight);
}

template <int Bits>
void RotateEdgesPortably(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height,
                         std::int32_t blockedWidth, std::int32_t blockedHeight) {
  RotateRegionCounterClockwise(source, target, width, {blockedWidth, width, 0, height}, Bits);
  RotateRegionCounterClockwise(source, target, width, {0, blockedWidth, blockedHeight, height},
                               Bits);
}

// The leading `bits` bits of `bytes` into out, keeping the rest of out's last byte.
inline void StoreLeadingBits(uint8_t* out, const uint8_t* bytes, int bits) {
  const int whole = bits / 8;
  std::memcpy(out, bytes, static_cast<size_t>(whole));
  if (bits % 8 != 0) {
    const auto mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
    out[whole] = static_cast<uint8_t>((out[whole] & ~mask) | (bytes[whole] & mask));
  }
}

// Packed pixels without a stage, for the edges of the staged rotation: the blocks of 16
// bytes of 16 rows from row y0 (fewer at the bottom) and byte firstByte of each row on. The
// last block of a row starts 16 bytes before the row's end rather than reading past it;
// pixels past the width are skipped, and target bits of rows past the height kept.
template <int Bits>
FLIPSIDE_SSSE3 void RotatePackedUnstaged(TConstPlane source, TPlane target, std::int32_t width,
                                         std::int32_t height, std::int32_t y0, size_t firstByte) {
  constexpr int kPerByte = 8 / Bits;
  const size_t rowBytes = (static_cast<size_t>(width) + kPerByte - 1) / kPerByte;
  for (std::int32_t y = y0; y < height; y += 16) {
    const int rows = std::min(16, height - y);
    const uint8_t* in = source.rows + static_cast<size_t>(y) * source.stride;
    uint8_t* const out = target.rows + static_cast<size_t>(y) * Bits / 8;
    for (size_t c0 = firstByte; c0 < rowBytes; c0 += 16) {
      const size_t c = std::min(c0, rowBytes - 16);
      const auto store = [&](int x, const uint8_t* bytes) {
        const size_t column = c * kPerByte + static_cast<size_t>(x);
        if (column >= static_cast<size_t>(width)) {
          return;
        }
        uint8_t* const row = out + (static_cast<size_t>(width) - 1 - column) * target.stride;
        if (rows == 16) {
          std::memcpy(row, bytes, 2 * Bits);
        } else {
          StoreLeadingBits(row, bytes, rows * Bits);
        }
      };
      if constexpr (Bits == 1) {
        SplitBitColumns(in + c, source.stride, rows, store);
      } else {
        SplitNibbleColumns(in + c, source.stride, rows, store);
      }
    }
  }
}

// The columns past the blocks lie within the last 16 bytes of each row: the blocks are at
// most 16 bytes wide.
template <int Bits>
void RotatePackedEdges(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height,
                       std::int32_t blockedWidth, std::int32_t blockedHeight) {
  const size_t rowBytes = (static_cast<size_t>(width) * Bits + 7) / 8;
  if (blockedWidth < width) {
    RotatePackedUnstaged<Bits>(source, target, width, blockedHeight, 0, rowBytes - 16);
  }
  RotatePackedUnstaged<Bits>(source, target, width, height, blockedHeight, 0);
}

// The rotation by Block, its tiles staged by StageTile.
template <typename Block, TStageTile StageTile>
void Rotate(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height) {
  if constexpr (Block::kBits < 8) {
    if (static_cast<size_t>(width) * Block::kBits < 128) {
      RotatePixelsCounterClockwise(source, target, width, height, Block::kBits);
    } else {
      RotateTiled<Block>(source, target, width, height, StageTile, RotatePackedEdges<Block::kBits>);
    }
  } else {
    RotateTiled<Block>(source, target, width, height, StageTile, RotateEdgesPortably<Block::kBits>);
  }
}

template <typename Block>
constexpr TRotateKernel kRotateSsse3 = Rotate<Block, StageTileSsse3<Block>>;

template <typename Block>
constexpr TRotateKernel kRotateAvx2 = Rotate<Block, StageTileAvx2<Block>>;

}  // namespace

namespace ssse3 {

constexpr TRotateKernels kRotateKernels = {
    .bits1 = kRotateSsse3<TBits128x16>,
    .bits4 = kRotateSsse3<TNibbles32x16>,
    .bits8 = kRotateSsse3<TBytes16x16>,
    .bits16 = kRotateSsse3<TWords8x8>,
    .bits24 = kRotateSsse3<TTriples4x4>,
    .bits32 = kRotateSsse3<TQuads4x4>,
};

}  // namespace ssse3

namespace avx2 {

constexpr TRotateKernels kRotateKernels = {
    .bits1 = kRotateAvx2<TBits128x32>,
    .bits4 = kRotateAvx2<TNibbles32x32>,
    .bits8 = kRotateAvx2<TBytes16x32>,
    .bits16 = kRotateAvx2<TWords8x16>,
    .bits24 = kRotateAvx2<TTriples4x8>,
    .bits32 = kRotateAvx2<TQuads4x8>,
};

}  // namespace avx2

#endif
