#pragma once

// Part of the rotation body (RotateBody.h): blocks of pixels transposed in registers.
//
// A block type has kBits (bits per pixel), kColumns and kRows (its size in pixels),
// kReadSlack and kStageSlack, and Transpose(src, srcStride, dst, dstStride), which reads
// kColumns x kRows pixels at src (rows srcStride apart) and writes them as kColumns staged
// rows of kRows pixels, the rightmost source column first, row k at dst + k * dstStride. A
// block may write up to kStageSlack bytes past the end of its rows, which the next block of
// the row or the stage's slack takes, and it reads at most kReadSlack pixels past its
// columns. A register of kLanes lanes takes kLanes times the rows of one lane: lane l holds
// the rows of the l-th group.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

// One round of the interleaving transpose of N registers of N elements per lane: log2(N)
// rounds of interleaving register i with register i + N/2 turn rows into columns, in each
// lane apart.
template <typename V, size_t ElementBytes, size_t N>
void InterleaveRound(typename V::TReg (&v)[N]) {
  typename V::TReg t[N];
  for (size_t i = 0; i < N / 2; ++i) {
    t[2 * i] = V::template Unpack<ElementBytes, false>(v[i], v[i + N / 2]);
    t[2 * i + 1] = V::template Unpack<ElementBytes, true>(v[i], v[i + N / 2]);
  }
  for (size_t i = 0; i < N; ++i) {
    v[i] = t[i];
  }
}

template <typename V, size_t ElementBytes, size_t N>
void TransposeLanes(typename V::TReg (&v)[N]) {
  for (size_t round = 1; round < N; round *= 2) {
    InterleaveRound<V, ElementBytes, N>(v);
  }
}

// Whole lanes of pixels of 1, 2 or 4 bytes, N pixels from each of N rows per lane.
template <typename V, size_t ElementBytes>
struct TLanesBlock {
  static constexpr size_t N = 16 / ElementBytes;
  static constexpr size_t kBits = 8 * ElementBytes, kColumns = N, kRows = N * V::kLanes;
  static constexpr size_t kReadSlack = 0, kStageSlack = 0;
  static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    typename V::TReg v[N];
    for (size_t j = 0; j < N; ++j) {
      v[j] = V::LoadLanes(src + j * srcStride, N * srcStride);
    }
    TransposeLanes<V, ElementBytes, N>(v);
    for (size_t c = 0; c < N; ++c) {
      V::Store(dst + (N - 1 - c) * dstStride, v[c]);
    }
  }
};

// 24-bit pixels widened to 32 bits and back, four to a lane.
constexpr uint8_t kWidenTriples[16] = {0, 1, 2, 0x80, 3, 4,  5,  0x80,
                                       6, 7, 8, 0x80, 9, 10, 11, 0x80};
constexpr uint8_t kNarrowToTriples[16] = {0,  1,  2,  4,  5,    6,    8,    9,
                                          10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80};

// 24-bit pixels are widened to 32 bits, transposed as such and narrowed again; each row load
// takes 16 bytes for 12.
template <typename V>
struct TTriplesBlock {
  static constexpr size_t kBits = 24, kColumns = 4, kRows = 4 * V::kLanes;
  static constexpr size_t kReadSlack = 2, kStageSlack = V::kBytes - 12 * V::kLanes;
  static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    const auto widen = V::EveryLane(kWidenTriples);
    const auto narrow = V::EveryLane(kNarrowToTriples);
    typename V::TReg v[4];
    for (size_t j = 0; j < 4; ++j) {
      v[j] = V::Shuffle(V::LoadLanes(src + j * srcStride, 4 * srcStride), widen);
    }
    TransposeLanes<V, 4, 4>(v);
    for (size_t c = 0; c < 4; ++c) {
      V::Store(dst + (3 - c) * dstStride, V::JoinTwelves(V::Shuffle(v[c], narrow)));
    }
  }
};

// Packed pixels: 16 rows of 16 bytes per lane transposed as bytes, then split into pixel
// columns. For 1 bit, the top bits of a column's 16 bytes are one pixel column of 16 rows, and
// the byte mask of those bits, stored as it is, is the column's two target bytes when the rows
// are loaded so that byte j of the mask holds row BitRow(j); for 4 bits, the nibbles of
// neighbouring rows pair up into target bytes.

// Bit j of a little-endian mask is bit 7 - j % 8 of target byte j / 8: rows 7 .. 0, 15 .. 8.
constexpr size_t BitRow(size_t j) {
  return j < 8 ? 7 - j : 23 - j;
}

// Loads register j of v for the columns below: row BitRow(j) of each lane's 16 rows from src
// for 1 bit, row j for 4 bits, rows from `rows` on as zero (only a block of one lane is ever
// cut short).
template <typename V, size_t Bits>
void LoadPackedRows(const uint8_t* src, size_t stride, size_t rows, typename V::TReg (&v)[16]) {
  for (size_t j = 0; j < 16; ++j) {
    const size_t r = Bits == 1 ? BitRow(j) : j;
    v[j] = r < rows ? V::LoadLanes(src + r * stride, 16 * stride) : V::Zero();
  }
}

// Calls emit(x, mask) for the 128 pixel columns of v, whose register j holds row BitRow(j) of
// each lane's 16; mask holds the two target bytes of column x for each lane.
template <typename V, typename Emit>
void EmitBitColumns(typename V::TReg (&v)[16], Emit emit) {
  TransposeLanes<V, 1, 16>(v);
  for (size_t b = 0; b < 16; ++b) {
    auto column = v[b];
    for (size_t k = 0; k < 8; ++k) {
      emit(8 * b + k, V::MoveMask(column));
      column = V::AddBytes(column, column);
    }
  }
}

// Calls emit(b, pairs) for b < 16, pairs holding the eight target bytes of each lane's pixel
// column 2 b in its lower half and those of column 2 b + 1 in its upper half; register j of v
// holds row j of each lane's 16.
template <typename V, typename Emit>
void EmitNibbleColumns(typename V::TReg (&v)[16], Emit emit) {
  const auto low = V::Words(0x000F);
  const auto high = V::Words(0x00F0);
  TransposeLanes<V, 1, 16>(v);
  for (size_t b = 0; b < 16; ++b) {
    // Each 16-bit word holds a byte of rows 2k and 2k + 1.
    const auto pairs = v[b];
    const auto left = V::Or(V::And(pairs, high), V::And(V::template WordsRight<12>(pairs), low));
    const auto right = V::Or(V::And(V::template WordsLeft<4>(pairs), high),
                             V::And(V::template WordsRight<8>(pairs), low));
    emit(b, V::PackWords(left, right));
  }
}

// Packed pixels of Bits (1 or 4) bits, 8 / Bits to a byte. The rows of a group of 8 / Bits
// source rows are merged into one row of bytes, one byte per pixel column holding that
// column's pixels of the group from the top row down, which is the target byte of that column
// and group; the rows of bytes are then transposed as 8-bit pixels. The merge exchanges blocks
// of bits between the group's registers, halving the block size each round (a transpose of
// 8 x 8 bits in every byte for 1 bit, of 2 x 2 nibbles for 4 bits), and then interleaves the
// registers' bytes.
template <typename V, size_t Bits>
struct TPackedBlock {
  using TBytes = TLanesBlock<V, 1>;
  static constexpr size_t kGroup = 8 / Bits;
  static constexpr size_t kBits = Bits, kColumns = TBytes::kColumns, kRows = TBytes::kRows * kGroup;
  static constexpr size_t kReadSlack = 0, kStageSlack = 0;
  // Whether Merge takes two registers of each row at once (see MergeRegisterPair): only with
  // 32 vector registers; with 16, the two sets of a group spill.
#if defined(__AVX512VL__)
  static constexpr bool kPairs = true;
#else
  static constexpr bool kPairs = false;
#endif

  // Merges the group of rows at src into `columns` bytes at dst, columns a multiple of
  // kColumns; reads no byte past the group's pixels.
  static void Merge(const uint8_t* src, size_t srcStride, size_t columns, uint8_t* dst) {
    const size_t bytes = columns * Bits / 8;
    size_t k = 0;
    if constexpr (kPairs) {
      for (; k + 2 * V::kBytes <= bytes; k += 2 * V::kBytes) {
        MergeRegisterPair<V>(src + k, srcStride, dst + k * kGroup);
      }
    }
    for (; k + V::kBytes <= bytes; k += V::kBytes) {
      MergeRegisters<V>(src + k, srcStride, dst + k * kGroup);
    }
    if constexpr (V::kBytes > 16) {
      if (k + 16 <= bytes) {
        MergeRegisters<TVec16>(src + k, srcStride, dst + k * kGroup);
        k += 16;
      }
    }
    if (k < bytes) {
      // Fewer than 16 bytes left: merged from a copy, so that no load passes the rows' end.
      alignas(16) uint8_t rows[kGroup][16] = {};
      alignas(16) uint8_t merged[16 * kGroup];
      for (size_t r = 0; r < kGroup; ++r) {
        std::memcpy(rows[r], src + r * srcStride + k, bytes - k);
      }
      MergeRegisters<TVec16>(rows[0], 16, merged);
      std::memcpy(dst + k * kGroup, merged, (bytes - k) * kGroup);
    }
  }

  static void Transpose(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
    TBytes::Transpose(src, srcStride, dst, dstStride);
  }

 private:
  // Two registers of each row at once, so that each row's cache line is read whole while it is
  // there: rows a multiple of 4 KiB apart share a set of the first-level cache, which a group's
  // rows fill, so a line whose second half was loaded after the other rows' first halves had
  // often been evicted in between (measured, 65536 x 65536 1-bit pixels turned in about 0.9 of
  // the time).
  template <typename W>
  static void MergeRegisterPair(const uint8_t* src, size_t srcStride, uint8_t* dst) {
    typename W::TReg v[kGroup];
    typename W::TReg u[kGroup];
    for (size_t r = 0; r < kGroup; ++r) {
      v[r] = W::Load(src + r * srcStride);
      u[r] = W::Load(src + r * srcStride + W::kBytes);
    }
    MergeLoaded<W>(v, dst);
    MergeLoaded<W>(u, dst + W::kBytes * kGroup);
  }

  // W::kBytes bytes of each row of the group into W::kBytes * kGroup merged bytes.
  template <typename W>
  static void MergeRegisters(const uint8_t* src, size_t srcStride, uint8_t* dst) {
    typename W::TReg v[kGroup];
    for (size_t r = 0; r < kGroup; ++r) {
      v[r] = W::Load(src + r * srcStride);
    }
    MergeLoaded<W>(v, dst);
  }

  template <typename W>
  static void MergeLoaded(typename W::TReg (&v)[kGroup], uint8_t* dst) {
#if defined(__GFNI__)
    if constexpr (Bits == 1) {
      // Interleaved, each 8 bytes hold one byte column of the 8 rows, top row first, whose
      // 8 x 8 bits one instruction transposes into the columns' target bytes, in order: a
      // quarter of the instructions of the exchanges below.
      TransposeLanes<W, 1, kGroup>(v);
      for (size_t j = 0; j < kGroup; ++j) {
        v[j] = W::TransposeBits(v[j]);
      }
      StoreMerged<W>(v, dst);
      return;
    }
#endif
    // Row r and row r + d exchange the blocks of s bits that lie off the diagonal: the lower
    // block of each 2s bits of row r with the upper one of row r + d.
    ExchangeBits<W, 4, 0x0F>(v);
    if constexpr (Bits == 1) {
      ExchangeBits<W, 2, 0x33>(v);
      ExchangeBits<W, 1, 0x55>(v);
    }
    // Register k now holds pixel column k of every byte's kGroup columns; interleaved, the
    // columns are in order, 16 bytes of each register per lane.
    TransposeLanes<W, 1, kGroup>(v);
    StoreMerged<W>(v, dst);
  }

  template <typename W>
  static void StoreMerged(const typename W::TReg (&v)[kGroup], uint8_t* dst) {
    for (size_t l = 0; l < W::kLanes; ++l) {
      for (size_t j = 0; j < kGroup; ++j) {
        W::StoreLane(dst + l * 16 * kGroup + 16 * j, v[j], l);
      }
    }
  }

  template <typename W, int S, uint8_t Mask>
  static void ExchangeBits(typename W::TReg (&v)[kGroup]) {
    constexpr size_t d = S / Bits;
    const auto mask = W::Bytes(Mask);
    for (size_t r = 0; r < kGroup; ++r) {
      if ((r / d) % 2 == 0) {
        const auto t = W::And(W::Xor(v[r], W::template WordsRight<S>(v[r + d])), mask);
        v[r] = W::Xor(v[r], t);
        v[r + d] = W::Xor(v[r + d], W::template WordsLeft<S>(t));
      }
    }
  }
};

}  // namespace
}  // namespace FLIPSIDE_SIMD_LEVEL
