#pragma once

// The rotation kernels, written once against the vector layer (Vectors128.h) and compiled once
// per level into FLIPSIDE_SIMD_LEVEL::kRotateKernels.
//
// The rotation goes tile by tile: a tile of source columns x rows is transposed block by block
// (RotateBlocks.h) into a staging buffer that stays in the first- or second-level cache, whose
// rows then go out as runs of the target rows. Staging turns the scattered writes of a
// transpose into runs of whole target cache lines, which large pictures write with streaming
// stores that bypass the cache. The edges that whole blocks do not cover go to the portable
// code, or for the packed formats to an unstaged kernel.
//
// Counters of columns and rows are size_t: a side may be as long as 2^31 - 1, and a counter
// that steps past it by a tile must not wrap.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/KernelTables.h"
#include "imaging/RotateKernels.h"
#include "imaging/x86/RotateBlocks.h"
#include "imaging/x86/Streaming.h"

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

constexpr size_t Min(size_t a, size_t b) {
  return a < b ? a : b;
}
constexpr size_t Max(size_t a, size_t b) {
  return a < b ? b : a;
}

// Tiles: each source row gives a run of about kSourceRun bytes and each target row takes a
// run of about kTargetRun bytes; a tile stages at most 320 KiB. Staged rows keep kCarry bytes
// free before their pixels for the part of a cache line that the previous tile left.
constexpr size_t kCarry = 64;

template <typename Block>
struct TTile {
  // Packed source runs are whole cache lines (half a line was read from memory once for each
  // of two tiles), and for 1 bit two of them: measured, 65536 x 65536 pixels turned in 0.8
  // of the time that one line took.
  static constexpr size_t kSourceRun = Block::kBits == 1 ? 128 : 256;
  static constexpr size_t kTargetRun = Block::kBits < 8 ? 256 : 512;
  static constexpr size_t kColumns = Max(Block::kColumns, kSourceRun * 8 / Block::kBits / 16 * 16);
  static constexpr size_t kRows =
      Max(Block::kRows, kTargetRun * 8 / Block::kBits / Block::kRows * Block::kRows);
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
bool RowsShareCacheSets(size_t stride) {
  const size_t offset = stride % 4096;
  return stride > 4096 - 64 && (offset < 64 || offset > 4096 - 64);
}

// The rows a tile's blocks read, from the band's top source row on: the source rows
// themselves, or copied next to each other where that helps, or for packed pixels the rows of
// bytes that their groups of rows merge into (see TPackedBlock), a piece at a time that stays
// in the first-level cache.
template <typename Block>
class TBand {
  static constexpr bool kMerged = Block::kBits < 8;

 public:
  static constexpr size_t kRows = kMerged ? Block::kRows * Block::kBits / 8 : Block::kRows;
  // Packed pieces take at least a whole cache line of each row: rows 8 KiB apart share their
  // sets in both caches, so the half line that a second piece of 1-bit pixels came back for
  // had mostly been evicted (measured, 65536 x 65536 pixels turned in 0.87 of the time). Where
  // a group's rows are merged two registers at a time (see TPackedBlock), 1-bit rows a multiple
  // of 4 KiB apart take two lines at once (65536 x 65536 pixels again: 0.8 of the time); rows
  // 8196 bytes apart (three lines to a run) lost about as much, and 8192 x 8192 pixels (rows
  // 1 KiB apart) 1.04, so they keep one line.
  static constexpr size_t kPiece = kMerged ? Max(256, 512 / Block::kBits) : TTile<Block>::kColumns;
  static constexpr size_t WidePiece() {
    if constexpr (kMerged) {
      return Block::kBits == 1 && Block::kPairs ? 2 * kPiece : kPiece;
    }
    return kPiece;
  }
  static constexpr size_t kWidePiece = WidePiece();
  // Offset of pixel x in a band row.
  static constexpr size_t Offset(size_t x) { return kMerged ? x : OffsetOf<Block>(x); }
  static constexpr size_t StrideFor(size_t piece) {
    return (Offset(piece + Block::kReadSlack) + 63) / 64 * 64;
  }

  explicit TBand(size_t sourceStride)
      : sourceStride_(sourceStride),
        gather_(kMerged || (Block::kBits == 8 && RowsShareCacheSets(sourceStride))),
        piece_(sourceStride % 4096 == 0 ? kWidePiece : kPiece),
        stride_(gather_ ? StrideFor(piece_) : sourceStride) {}

  // The columns of a piece.
  size_t PieceColumns() const { return piece_; }
  size_t Stride() const { return stride_; }

  // Pixels [x0, x0 + columns) of the band whose top row is at source, columns at most
  // PieceColumns(): pixel x0 + x lies at Offset(x) of the rows returned.
  const uint8_t* Piece(const uint8_t* source, size_t x0, size_t columns) {
    source += OffsetOf<Block>(x0);
    if constexpr (kMerged) {
      for (size_t g = 0; g < kRows; ++g) {
        Block::Merge(source + g * Block::kGroup * sourceStride_, sourceStride_, columns,
                     rows_ + g * stride_);
      }
      return rows_;
    }
    if (!gather_) {
      return source;
    }
    const size_t bytes = OffsetOf<Block>(columns + Block::kReadSlack);
    for (size_t r = 0; r < kRows; ++r) {
      std::memcpy(rows_ + r * stride_, source + r * sourceStride_, bytes);
    }
    return rows_;
  }

 private:
  size_t sourceStride_;
  bool gather_;
  size_t piece_;
  size_t stride_;
  alignas(64) uint8_t rows_[kRows * StrideFor(kWidePiece)];
};

// Asks for every cache line, into the second-level cache, that holds a byte of [from, from +
// bytes): a run of a row that does not start on a line (rows 8196 bytes apart, say) spans one line
// more than its length.
void PrefetchLinesIntoSecond(const uint8_t* from, size_t bytes) {
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(from);
  for (std::uintptr_t line = begin & ~std::uintptr_t{63}; line < begin + bytes; line += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(line), _MM_HINT_T1);
  }
}

// Transposes the columns x rows pixels of one tile, whole blocks, into the stage, and asks for
// the source rows ahead of those it reads, up to `below` rows from its top. Out of line:
// inlined into the tile loop, the blocks' registers spill in two-operand SSE code (measured,
// 7 % more instructions for an 8-bit rotation).
template <typename Block>
__attribute__((noinline)) void StageTile(const uint8_t* source, size_t sourceStride, size_t columns,
                                         size_t rows, size_t below, uint8_t* stage) {
  constexpr size_t kStride = TTile<Block>::kStageStride;
  using Band = TBand<Block>;
  uint8_t* const firstStaged = stage + kCarry + (columns - Block::kColumns) * kStride;
  Band band(sourceStride);
  const size_t bytes = OffsetOf<Block>(columns);
  // Packed rows are merged a group at a time, a cache line or two of each, which the hardware
  // prefetchers do not follow down: the rows of the next band of blocks are asked for into the
  // second-level cache, a few after each block of this band. Into the first, rows a multiple of
  // 4 KiB apart (8192 4-bit pixels, 32768 1-bit) evict each other before they are read:
  // measured, a 4-bit rotation took 2.5 times as long. Asked for all at once before a band
  // (half of them its own rows, about to be read), the rotation took 1.0 to 1.05 times as long.
  const size_t perBlock = (Block::kRows * Block::kColumns + columns - 1) / columns;
  size_t next = Block::kRows;
  for (size_t y = 0; y < rows; y += Block::kRows) {
    const size_t nextEnd = Min(y + 2 * Block::kRows, below);
    uint8_t* staged = firstStaged + OffsetOf<Block>(y);
    for (size_t x0 = 0; x0 < columns; x0 += band.PieceColumns()) {
      const size_t pieceColumns = Min(band.PieceColumns(), columns - x0);
      const uint8_t* in = band.Piece(source + y * sourceStride, x0, pieceColumns);
      for (size_t x = 0; x < pieceColumns; x += Block::kColumns) {
        Block::Transpose(in + Band::Offset(x), band.Stride(), staged - (x0 + x) * kStride, kStride);
        if constexpr (Block::kBits < 8) {
          for (size_t n = 0; n < perBlock && next < nextEnd; ++n, ++next) {
            PrefetchLinesIntoSecond(source + next * sourceStride, bytes);
          }
        }
      }
    }
  }
}

// How many bytes of a target row are written once bytes [0, upTo) of it are staged: all of
// them when they are the last or lie within the row's first cache line, else up to the last
// whole line.
size_t Frontier(const uint8_t* row, size_t upTo, bool last) {
  if (last || upTo <= ToLineEnd(row)) {
    return upTo;
  }
  return upTo - (reinterpret_cast<std::uintptr_t>(row) + upTo) % 64;
}

// Writes bytes [begin, end) of a target row, staged at `staged`. Streaming stores must write
// whole cache lines, so the end of a line that the next tile completes waits, carried to the
// room before `staged` for the next run.
void StreamRun(uint8_t* row, size_t begin, size_t end, bool last, uint8_t* staged) {
  const size_t from = Frontier(row, begin, false);
  const size_t to = Frontier(row, end, last);
  const uint8_t* src = staged - (begin - from);
  StreamSpan(row + from, src, to - from);
  const size_t carry = end - to;
  std::memmove(staged - carry, src + (to - from), carry);
}

// Runs are short, so they go inline rather than through memcpy.
void CopyRun(uint8_t* row, size_t begin, size_t end, bool, uint8_t* staged) {
  uint8_t* const dst = row + begin;
  const size_t bytes = end - begin;
  size_t k = 0;
  for (; k + 16 <= bytes; k += 16) {
    TVec16::Store(dst + k, TVec16::Load(staged + k));
  }
  std::memcpy(dst + k, staged + k, bytes - k);
}

using TWriteRun = void (*)(uint8_t* row, size_t begin, size_t end, bool last, uint8_t* staged);

// Asks for every line of `rows` packed rows of `bytes` bytes, `stride` apart from `first`, into
// the second-level cache, spread over `calls` calls of Step.
class TRowPrefetcher {
 public:
  TRowPrefetcher(const uint8_t* first, size_t stride, size_t bytes, size_t rows, size_t calls)
      : next_(first),
        stride_(stride),
        bytes_(bytes),
        rows_(rows),
        perCall_(calls > 0 ? (rows + calls - 1) / calls : 0) {}

  void Step() {
    for (size_t n = 0; n < perCall_ && rows_ > 0; ++n, --rows_, next_ += stride_) {
      PrefetchLinesIntoSecond(next_, bytes_);
    }
  }

 private:
  const uint8_t* next_;
  size_t stride_;
  size_t bytes_;
  size_t rows_;
  size_t perCall_;
};

// Prefetches the cache lines of `rows` rows of `bytes` bytes, `stride` apart from `first`,
// spread over `calls` calls of Step, into the first-level cache or (IntoFirst false) the
// second.
template <bool IntoFirst>
class TPrefetcher {
 public:
  TPrefetcher(const uint8_t* first, size_t stride, size_t bytes, size_t rows, size_t calls)
      : next_(first), stride_(stride), bytes_(bytes) {
    lines_ = (bytes + 63) / 64 * rows;
    perCall_ = calls > 0 ? (lines_ + calls - 1) / calls : 0;
  }

  void Step() {
    for (size_t n = 0; n < perCall_ && lines_ > 0; ++n, --lines_) {
      const auto* line = reinterpret_cast<const char*>(next_ + offset_);
      if constexpr (IntoFirst) {
        _mm_prefetch(line, _MM_HINT_T0);
      } else {
        _mm_prefetch(line, _MM_HINT_T1);
      }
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

// Packed rows that do not start on cache lines (8196 bytes apart, say) give runs that share a
// line with the next tile's, long evicted by the time that tile's strip comes: a 1-bit run of
// two lines' bytes reads three from memory. So tiles side by side go in turn, a band of rows at
// a time, and read a shared line from memory once; the line ends each of them carries to its
// next run wait in a store of their own meanwhile (where target rows are off cache lines; on
// them a run ends on a line and carries nothing). 1-bit rows go so on any stride: a tile's
// 2048 rows of one or two lines, 8 KiB apart, fill a few sets of the second-level cache, where
// the next tile down, asked for ahead, would evict them; the tile beside it lies in other sets
// (65536 x 65536 pixels: 0.95 of the time).
constexpr size_t kTilesAbreast = 4;

template <typename Block>
size_t TilesAbreast(size_t sourceStride) {
  const bool onLines = sourceStride % 64 == 0;
  if constexpr (Block::kBits == 1) {
    if constexpr (Block::kPairs) {
      // Where rows are merged in pairs, 1-bit rows off cache lines go a tile at a time: the
      // line ends that four tiles carried (256 KiB) crowded the second-level cache more than
      // the shared lines cost (65537 x 65537 pixels: 0.97 of the time).
      return onLines ? kTilesAbreast : 1;
    }
  }
  return Block::kBits == 1 || (Block::kBits < 8 && !onLines) ? kTilesAbreast : 1;
}

// The source rows of the tile that RotateBlocks stages after the one at x0, y0 (in the group
// of tiles abreast from xg), spread over `calls` calls.
template <typename Block>
TRowPrefetcher NextTileRows(const uint8_t* source, size_t stride, size_t xg, size_t x0, size_t y0,
                            size_t abreast, size_t blockedWidth, size_t blockedHeight,
                            size_t calls) {
  using Tile = TTile<Block>;
  size_t x = x0 + Tile::kColumns;
  size_t y = y0;
  if (x == xg + abreast * Tile::kColumns || x >= blockedWidth) {
    x = xg;
    y = y0 + Tile::kRows;
    if (y >= blockedHeight) {
      x = xg + abreast * Tile::kColumns;
      y = 0;
    }
  }
  if (x >= blockedWidth) {
    return TRowPrefetcher(source, stride, 0, 0, calls);
  }
  return TRowPrefetcher(source + y * stride + OffsetOf<Block>(x), stride,
                        OffsetOf<Block>(Min(Tile::kColumns, blockedWidth - x)),
                        Min(Tile::kRows, blockedHeight - y), calls);
}

// The whole blocks of the picture, tile by tile: source columns [0, blockedWidth) of rows
// [0, blockedHeight).
template <typename Block>
void RotateBlocks(TConstPlane source, TPlane target, size_t width, size_t blockedWidth,
                  size_t blockedHeight) {
  using Tile = TTile<Block>;
  const bool stream = target.stride * width >= kStreamFromBytes;
  const TWriteRun writeRun = stream ? StreamRun : CopyRun;
  alignas(64) uint8_t stage[Tile::kStageBytes];
  const size_t abreast = TilesAbreast<Block>(source.stride);
  // Only streamed runs into rows off cache lines carry line ends. On the stack, as the stage is:
  // a std::vector here would be code of this level outside its namespace.
  const bool keep =
      stream && abreast > 1 &&
      (target.stride % 64 != 0 || reinterpret_cast<std::uintptr_t>(target.rows) % 64 != 0);
  alignas(64) uint8_t carried[Block::kBits < 8 ? kTilesAbreast * Tile::kColumns * kCarry : 1];
  const auto keepCarried = [&](size_t tile, size_t columns, bool restore) {
    uint8_t* const kept = carried + tile * Tile::kColumns * kCarry;
    for (size_t k = 0; k < columns; ++k) {
      uint8_t* const room = stage + k * Tile::kStageStride;
      if (restore) {
        std::memcpy(room, kept + k * kCarry, kCarry);
      } else {
        std::memcpy(kept + k * kCarry, room, kCarry);
      }
    }
  };
  for (size_t xg = 0; xg < blockedWidth; xg += abreast * Tile::kColumns) {
    for (size_t y0 = 0; y0 < blockedHeight; y0 += Tile::kRows) {
      const size_t rows = Min(Tile::kRows, blockedHeight - y0);
      for (size_t tile = 0; tile < abreast && xg + tile * Tile::kColumns < blockedWidth; ++tile) {
        const size_t x0 = xg + tile * Tile::kColumns;
        const size_t columns = Min(Tile::kColumns, blockedWidth - x0);
        const uint8_t* const strip = source.rows + OffsetOf<Block>(x0);
        // Packed pixels: while the stage goes out, the next tile's source rows come into the
        // second-level cache, so that reading overlaps writing. Measured, 65537 x 65537 1-bit
        // pixels turned in 0.85 of the time.
        TRowPrefetcher ahead = NextTileRows<Block>(source.rows, source.stride, xg, x0, y0, abreast,
                                                   blockedWidth, blockedHeight, columns);
        StageTile<Block>(strip + y0 * source.stride, source.stride, columns, rows,
                         blockedHeight - y0, stage);
        if (keep && y0 > 0) {
          keepCarried(tile, columns, true);
        }
        // Byte pixels: the next tile's source lines into the first-level cache.
        TPrefetcher<true> prefetcher(strip + (y0 + rows) * source.stride, source.stride,
                                     OffsetOf<Block>(columns),
                                     Min(Tile::kRows, blockedHeight - y0 - rows), columns);
        const size_t begin = OffsetOf<Block>(y0);
        const size_t end = OffsetOf<Block>(y0 + rows);
        const bool last = y0 + rows == blockedHeight;
        uint8_t* row = target.rows + (width - x0 - columns) * target.stride;
        for (size_t k = 0; k < columns; ++k, row += target.stride) {
          if constexpr (Block::kBits >= 8) {
            prefetcher.Step();
          } else {
            ahead.Step();
          }
          writeRun(row, begin, end, last, stage + k * Tile::kStageStride + kCarry);
        }
        if (keep && !last) {
          keepCarried(tile, columns, false);
        }
      }
    }
  }
  if (stream) {
    _mm_sfence();
  }
}

// Byte pixels into a target whose rows start on cache lines, past the caches. A slab of source
// rows fills whole cache lines of every target row; it goes a chunk of columns at a time,
// copied next to each other (rows a multiple of 4 KiB apart would evict each other from the
// first-level cache before the blocks that share their lines had read them) while the lines
// of a chunk ahead are asked for into the second-level cache, and each block column goes out
// through a stage of a few lines, every line streamed whole. Measured against the staged
// tiles below at 8192 x 8192, this took 0.6 to 0.8 of their time: those tiles staged in the
// second-level cache and read their source rows there.
//
// A slab gives each target row RunLines whole lines. Target lines written one to a row, each
// far from the last, cost more than the shorter source runs of taller slabs where a line takes
// few source rows: measured at 8192 x 8192, interleaved, 32-bit pixels took 0.75 to 0.85 of
// the time in slabs of two lines, and 8-bit ones 0.8 to 0.85 in slabs of four, read in chunks
// of 128 KiB from the second-level cache (two lines: 0.9). 16-bit pixels gained nothing, and
// 24-bit ones, three lines to a row already, lost.
template <typename Block>
constexpr size_t kRunLines = Block::kBits == 8    ? 4
                             : Block::kBits == 32 ? 2
                                                  : 1;

template <typename Block, size_t RunLines>
struct TLineSlab {
  static constexpr size_t kPixelBytes = Block::kBits / 8;
  // The fewest of n, a multiple of `step`, with n pixels in whole cache lines.
  static constexpr size_t InWholeLines(size_t step) {
    size_t n = step;
    while (n * kPixelBytes % 64 != 0) {
      n += step;
    }
    return n;
  }
  static constexpr size_t kRows = InWholeLines(Block::kRows) * RunLines;
  static constexpr size_t kRunBytes = kRows * kPixelBytes;
  // About 32 KiB of source per chunk, whole lines of each row and whole blocks: smaller chunks
  // read too little of each row at a time, larger ones leave the first-level cache. Slabs of
  // two lines took up to 1.1 times as long with 32 as with 24; those of four read too little
  // of each row for either, and go in 128 KiB from the second-level cache.
  static constexpr size_t kChunkBytes = RunLines >= 4  ? 128 << 10
                                        : RunLines > 1 ? 24 << 10
                                                       : 32 << 10;
  static constexpr size_t kGroup = InWholeLines(Block::kColumns);
  static constexpr size_t kChunkColumns =
      kGroup * Max(1, (kChunkBytes / kRows + kGroup * kPixelBytes - 1) / (kGroup * kPixelBytes));
  static constexpr size_t kLinedStride =
      ((kChunkColumns + Block::kReadSlack) * kPixelBytes + 63) / 64 * 64;
  // Rows of a chunk read from the second-level cache lie an odd number of lines apart, so that
  // the rows of a block fall in different sets of the first and keep the lines that the next
  // blocks read.
  static constexpr bool kInSecond = kChunkBytes > (32 << 10);
  static constexpr size_t kChunkStride =
      kLinedStride + (kInSecond && kLinedStride / 64 % 2 == 0 ? 64 : 0);
  static constexpr size_t kStageStride = (kRunBytes + Block::kStageSlack + 63) / 64 * 64;
};

// Whether the target's rows suit the slabs: whole lines, written past the caches.
bool RowsOnLines(TPlane target, size_t width) {
  return target.stride * width >= kStreamFromBytes && target.stride % 64 == 0 &&
         reinterpret_cast<std::uintptr_t>(target.rows) % 64 == 0;
}

// `bytes` bytes from src to dst, whole cache lines through registers. GCC compiles a memcpy of
// a length it does not know here into rep movsq, which took about half of the work on a slab
// of 8-bit pixels in the caches: at 8192 x 8192 the rotation took 1.1 to 1.15 times as long.
void CopyThroughRegisters(uint8_t* dst, const uint8_t* src, size_t bytes) {
  using W = TVectors::TWidest;
  constexpr size_t kPerLine = 64 / W::kBytes;
  size_t k = 0;
  for (; k + 64 <= bytes; k += 64) {
    typename W::TReg line[kPerLine];
    for (size_t j = 0; j < kPerLine; ++j) {
      line[j] = W::Load(src + k + j * W::kBytes);
    }
    for (size_t j = 0; j < kPerLine; ++j) {
      W::Store(dst + k + j * W::kBytes, line[j]);
    }
  }
  std::memcpy(dst + k, src + k, bytes - k);
}

// The whole slabs of source columns [0, blockedWidth) from row y0 to row y1, y1 - y0 a
// multiple of the slab's rows.
template <typename Block, size_t RunLines>
void RotateLines(TConstPlane source, TPlane target, size_t width, size_t blockedWidth, size_t y0,
                 size_t y1) {
  using Slab = TLineSlab<Block, RunLines>;
  using W = TVectors::TWidest;
  constexpr size_t kPixelBytes = Slab::kPixelBytes;
  alignas(64) uint8_t chunk[Slab::kRows * Slab::kChunkStride];
  alignas(64) uint8_t stage[Block::kColumns * Slab::kStageStride];
  const size_t chunks = (blockedWidth + Slab::kChunkColumns - 1) / Slab::kChunkColumns;
  for (size_t top = y0; top < y1; top += Slab::kRows) {
    const uint8_t* const slab = source.rows + top * source.stride;
    for (size_t x0 = 0; x0 < blockedWidth; x0 += Slab::kChunkColumns) {
      const size_t columns = Min(Slab::kChunkColumns, blockedWidth - x0);
      const size_t bytes = (columns + Block::kReadSlack) * kPixelBytes;
      for (size_t r = 0; r < Slab::kRows; ++r) {
        CopyThroughRegisters(chunk + r * Slab::kChunkStride,
                             slab + r * source.stride + x0 * kPixelBytes, bytes);
      }
      // The chunk after next, in this slab or the one below: one chunk ahead left 24-bit
      // pixels 1.4 times as slow, and the others up to 1.1.
      const size_t ahead = (top - y0) / Slab::kRows * chunks + x0 / Slab::kChunkColumns + 2;
      const size_t aheadY = y0 + ahead / chunks * Slab::kRows;
      const size_t aheadX = ahead % chunks * Slab::kChunkColumns;
      const bool inside = aheadY < y1;
      TPrefetcher<false> prefetcher(
          inside ? source.rows + aheadY * source.stride + aheadX * kPixelBytes : source.rows,
          source.stride, Min(Slab::kChunkColumns, blockedWidth - aheadX) * kPixelBytes,
          inside ? Slab::kRows : 0, columns / Block::kColumns);
      for (size_t x = 0; x < columns; x += Block::kColumns) {
        prefetcher.Step();
        for (size_t b = 0; b < Slab::kRows; b += Block::kRows) {
          Block::Transpose(chunk + b * Slab::kChunkStride + x * kPixelBytes, Slab::kChunkStride,
                           stage + b * kPixelBytes, Slab::kStageStride);
        }
        uint8_t* row =
            target.rows + (width - x0 - x - Block::kColumns) * target.stride + top * kPixelBytes;
        for (size_t k = 0; k < Block::kColumns; ++k, row += target.stride) {
          const uint8_t* staged = stage + k * Slab::kStageStride;
          for (size_t j = 0; j < Slab::kRunBytes; j += W::kBytes) {
            W::Stream(row + j, W::Load(staged + j));
          }
        }
      }
    }
  }
  _mm_sfence();
}

// Slabs of RunLines lines from row y0 down, then of half as many in what rows they leave, and
// so on to one line; returns the row below the last slab.
template <typename Block, size_t RunLines>
size_t RotateSlabs(TConstPlane source, TPlane target, size_t width, size_t blockedWidth, size_t y0,
                   size_t height) {
  constexpr size_t kRows = TLineSlab<Block, RunLines>::kRows;
  const size_t y1 = y0 + (height - y0) / kRows * kRows;
  if (y1 > y0) {
    RotateLines<Block, RunLines>(source, target, width, blockedWidth, y0, y1);
  }
  if constexpr (RunLines > 1) {
    return RotateSlabs<Block, RunLines / 2>(source, target, width, blockedWidth, y1, height);
  }
  return y1;
}

// The leading `bits` bits of `bytes` into out, keeping the rest of out's last byte.
void StoreLeadingBits(uint8_t* out, const uint8_t* bytes, size_t bits) {
  const size_t whole = bits / 8;
  std::memcpy(out, bytes, whole);
  if (bits % 8 != 0) {
    const auto mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
    out[whole] = static_cast<uint8_t>((out[whole] & ~mask) | (bytes[whole] & mask));
  }
}

// Packed pixels without a stage, for the edges of the staged rotation: source rows
// [y0, y1) and columns [firstColumn, width), in blocks of 16 bytes of 16 rows (fewer at the
// bottom), in 16-byte registers. The last block of a row starts 16 bytes before the row's end
// rather than reading past it, and a row shorter than that is read from a copy; target bits of
// rows past y1 are kept.
template <size_t Bits>
void RotatePackedUnstaged(TConstPlane source, TPlane target, size_t width, size_t y0, size_t y1,
                          size_t firstColumn) {
  constexpr size_t kPerByte = 8 / Bits;
  const size_t rowBytes = (width + kPerByte - 1) / kPerByte;
  // A strip of columns at the right reads a line or two of each row, long out of the caches
  // and a row apart, which the hardware prefetchers do not follow: the rows this far below are
  // asked for ahead (measured, the last column of a 65537 x 65537 1-bit rotation took 4.4 % of
  // its time without, 3 % with).
  constexpr size_t kRowsAhead = 128;
  const size_t firstByte = rowBytes < 16 ? 0 : Min(firstColumn / kPerByte, rowBytes - 16);
  for (size_t y = y0; y < y1; y += 16) {
    const size_t rows = Min(16, y1 - y);
    const uint8_t* in = source.rows + y * source.stride;
    for (size_t r = y + kRowsAhead; firstColumn > 0 && r < y + kRowsAhead + 16 && r < y1; ++r) {
      PrefetchLinesIntoSecond(source.rows + r * source.stride + firstByte, rowBytes - firstByte);
    }
    uint8_t* const out = target.rows + y * Bits / 8;
    alignas(16) uint8_t narrow[16][16] = {};
    if (rowBytes < 16) {
      for (size_t r = 0; r < rows; ++r) {
        std::memcpy(narrow[r], in + r * source.stride, rowBytes);
      }
    }
    for (size_t c0 = firstColumn / kPerByte; c0 < rowBytes; c0 += 16) {
      const size_t c = rowBytes < 16 ? 0 : Min(c0, rowBytes - 16);
      const auto store = [&](size_t x, const uint8_t* bytes) {
        const size_t column = c * kPerByte + x;
        if (column < firstColumn || column >= width) {
          return;
        }
        uint8_t* const row = out + (width - 1 - column) * target.stride;
        if (rows == 16) {
          std::memcpy(row, bytes, 2 * Bits);
        } else {
          StoreLeadingBits(row, bytes, rows * Bits);
        }
      };
      TVec16::TReg v[16];
      if (rowBytes < 16) {
        LoadPackedRows<TVec16, Bits>(narrow[0], 16, rows, v);
      } else {
        LoadPackedRows<TVec16, Bits>(in + c, source.stride, rows, v);
      }
      if constexpr (Bits == 1) {
        EmitBitColumns<TVec16>(v, [&](size_t x, std::uint32_t mask) {
          uint8_t bytes[2];
          std::memcpy(bytes, &mask, 2);
          store(x, bytes);
        });
      } else {
        EmitNibbleColumns<TVec16>(v, [&](size_t b, TVec16::TReg pairs) {
          alignas(16) uint8_t bytes[16];
          TVec16::Store(bytes, pairs);
          store(2 * b, bytes);
          store(2 * b + 1, bytes + 8);
        });
      }
    }
  }
}

// What whole blocks leave, columns blockedWidth .. width - 1 and rows blockedHeight ..
// height - 1.
template <size_t Bits>
void RotateEdges(TConstPlane source, TPlane target, size_t width, size_t height,
                 size_t blockedWidth, size_t blockedHeight) {
  if constexpr (Bits < 8) {
    if (blockedWidth < width) {
      RotatePackedUnstaged<Bits>(source, target, width, 0, blockedHeight, blockedWidth);
    }
    RotatePackedUnstaged<Bits>(source, target, width, blockedHeight, height, 0);
  } else {
    // The portable kernel's regions are int32_t, as every side and count here is.
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    const auto bw = static_cast<std::int32_t>(blockedWidth);
    const auto bh = static_cast<std::int32_t>(blockedHeight);
    RotateRegionCounterClockwise(source, target, w, {bw, w, 0, h}, Bits);
    RotateRegionCounterClockwise(source, target, w, {0, bw, bh, h}, Bits);
  }
}

// The rotation by Block: whole blocks staged in tiles, then the edges.
template <typename Block>
void Rotate(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height) {
  const auto w = static_cast<size_t>(width);
  const auto h = static_cast<size_t>(height);
  const size_t blockedWidth =
      w > Block::kReadSlack ? (w - Block::kReadSlack) / Block::kColumns * Block::kColumns : 0;
  if constexpr (Block::kBits >= 8) {
    if (RowsOnLines(target, w)) {
      const size_t slabbed =
          RotateSlabs<Block, kRunLines<Block>>(source, target, w, blockedWidth, 0, h);
      RotateEdges<Block::kBits>(source, target, w, h, blockedWidth, slabbed);
      return;
    }
  }
  const size_t blockedHeight = h / Block::kRows * Block::kRows;
  RotateBlocks<Block>(source, target, w, blockedWidth, blockedHeight);
  RotateEdges<Block::kBits>(source, target, w, h, blockedWidth, blockedHeight);
}

}  // namespace

// The blocks in the level's widest registers.
constexpr TRotateKernels kRotateKernels = {
    .bits1 = Rotate<TPackedBlock<TVectors::TWidest, 1>>,
    .bits4 = Rotate<TPackedBlock<TVectors::TWidest, 4>>,
    .bits8 = Rotate<TLanesBlock<TVectors::TWidest, 1>>,
    .bits16 = Rotate<TLanesBlock<TVectors::TWidest, 2>>,
    .bits24 = Rotate<TTriplesBlock<TVectors::TWidest>>,
    .bits32 = Rotate<TLanesBlock<TVectors::TWidest, 4>>,
};

}  // namespace FLIPSIDE_SIMD_LEVEL
