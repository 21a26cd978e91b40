#pragma once

// The mirror kernels, written once against the vector layer (Vectors128.h) and compiled once
// per level into FLIPSIDE_SIMD_LEVEL::kMirrorKernels.
//
// A row is reversed in place by exchanging reversed chunks from its two ends. Once fewer than
// two chunks are left, one more pair of overlapping chunks finishes the row if one chunk
// fits: both chunks of a pair are loaded before either is stored, and a byte that both cover
// gets the same value from each. What is left goes to the next narrower register, at last to
// the portable code. The packed formats reverse whole bytes, and the pixels inside each byte,
// then shift the row into place (see PackedRow.h).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/KernelTables.h"
#include "imaging/MirrorKernels.h"
#include "imaging/x86/PackedRow.h"
#include "imaging/x86/Streaming.h"

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

// A shuffle order or table of 16 bytes, one lane's.
struct TByteOrder {
  uint8_t bytes[16];
};

// The order that reverses the pixels of PixelBytes bytes in the first Bytes of a lane.
template <size_t PixelBytes, size_t Bytes>
constexpr TByteOrder kPixelReversal = [] {
  TByteOrder order{};
  constexpr size_t kPixels = Bytes / PixelBytes;
  for (size_t k = 0; k < 16; ++k) {
    order.bytes[k] = static_cast<uint8_t>(
        k < Bytes ? (kPixels - 1 - k / PixelBytes) * PixelBytes + k % PixelBytes : 0x80);
  }
  return order;
}();

// Each nibble's reverse, in the upper half of a byte and in the lower.
constexpr TByteOrder kNibbleReversedHigh = {{0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10,
                                             0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0}};
constexpr TByteOrder kNibbleReversedLow = {
    {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF}};

// The pixels inside each byte reversed (Bits 1 or 4); whole bytes (8) stay as they are.
template <int Bits, typename V>
typename V::TReg ReverseInBytes(typename V::TReg v) {
  const auto low = V::Bytes(0x0F);
  if constexpr (Bits == 1) {
    // Each nibble's reverse, from a table, moved to the other half of its byte.
    return V::Or(V::Shuffle(V::EveryLane(kNibbleReversedHigh.bytes), V::And(v, low)),
                 V::Shuffle(V::EveryLane(kNibbleReversedLow.bytes),
                            V::And(V::template WordsRight<4>(v), low)));
  } else if constexpr (Bits == 4) {
    return V::Or(V::And(V::template WordsRight<4>(v), low),
                 V::AndNot(low, V::template WordsLeft<4>(v)));
  } else {
    return v;
  }
}

// Chunks of kBytes bytes: Exchange(left, right) stores the reversed chunk at right to left
// and the reversed chunk at left to right. Bits is 1 or 4 for the bytes of packed rows.

// One register: each lane reversed, then the lanes.
template <typename V, size_t PixelBytes, int Bits = 8>
struct TChunk {
  static constexpr size_t kBytes = V::kBytes;
  static constexpr size_t kLaneBytes = V::kBytes < 16 ? V::kBytes : 16;

  typename V::TReg order_ = V::EveryLane(kPixelReversal<PixelBytes, kLaneBytes>.bytes);

  typename V::TReg Reverse(typename V::TReg v) const {
    return ReverseInBytes<Bits, V>(V::ReverseLanes(V::Shuffle(v, order_)));
  }
  void Exchange(uint8_t* left, uint8_t* right) const {
    const auto a = V::Load(left);
    const auto b = V::Load(right);
    V::Store(left, Reverse(b));
    V::Store(right, Reverse(a));
  }
  // The reversed chunk at from, to `to`.
  void Move(const uint8_t* from, uint8_t* to) const { V::Store(to, Reverse(V::Load(from))); }
};

// 3-byte pixels, 16 per lane in three registers: lane l of register k holds bytes 48 l + 16 k
// on, and each register of the reversed 48 bytes gathers its bytes from two or three of the
// source registers, one shuffle each. The masks stay in registers for a whole row.
struct TTripleShuffles {
  uint8_t mask[3][3][16];
  bool used[3][3];
};

constexpr TTripleShuffles kTripleShuffles = [] {
  TTripleShuffles s{};
  for (size_t out = 0; out < 3; ++out) {
    for (size_t in = 0; in < 3; ++in) {
      for (size_t k = 0; k < 16; ++k) {
        const size_t byte = 16 * out + k;
        const size_t from = 45 - 3 * (byte / 3) + byte % 3;
        const bool here = from / 16 == in;
        s.mask[out][in][k] = static_cast<uint8_t>(here ? from % 16 : 0x80);
        s.used[out][in] = s.used[out][in] || here;
      }
    }
  }
  return s;
}();

template <typename V>
struct TTripleChunk {
  using TReg = typename V::TReg;
  static constexpr size_t kBytes = 48 * V::kLanes;

  TReg masks_[3][3];

  TTripleChunk() {
    for (size_t o = 0; o < 3; ++o) {
      for (size_t i = 0; i < 3; ++i) {
        masks_[o][i] = V::EveryLane(kTripleShuffles.mask[o][i]);
      }
    }
  }

  void Reverse(const TReg (&in)[3], TReg (&out)[3]) const {
    for (size_t o = 0; o < 3; ++o) {
      out[o] = V::Zero();
      for (size_t i = 0; i < 3; ++i) {
        if (kTripleShuffles.used[o][i]) {
          out[o] = V::Or(out[o], V::Shuffle(in[i], masks_[o][i]));
        }
      }
    }
  }

  void Exchange(uint8_t* left, uint8_t* right) const {
    TReg a[3];
    TReg b[3];
    V::LoadThirds(left, a);
    V::LoadThirds(right, b);
    TReg reversed[3];
    Reverse(b, reversed);
    V::StoreThirdsLanesReversed(left, reversed);
    Reverse(a, reversed);
    V::StoreThirdsLanesReversed(right, reversed);
  }
  void Move(const uint8_t* from, uint8_t* to) const {
    TReg a[3];
    V::LoadThirds(from, a);
    TReg reversed[3];
    Reverse(a, reversed);
    V::StoreThirdsLanesReversed(to, reversed);
  }
};

// Reverses row[0, bytes) with Chunk as far as it goes, then moves row and bytes to the middle
// that is left.
template <typename Chunk>
void ReverseByChunks(uint8_t*& row, size_t& bytes) {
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

// Reverses the pixels of PixelBytes bytes in row[0, bytes).
template <size_t PixelBytes>
void ReverseWholePixels(uint8_t* row, size_t bytes) {
  TVectors::ForEach([&](auto width) {
    using V = decltype(width);
    if constexpr (PixelBytes == 3) {
      if constexpr (V::kBytes >= 16) {
        ReverseByChunks<TTripleChunk<V>>(row, bytes);
      }
    } else {
      ReverseByChunks<TChunk<V, PixelBytes>>(row, bytes);
    }
  });
  ReversePixels(row, bytes / PixelBytes, static_cast<int>(PixelBytes));
}

template <size_t PixelBytes>
void ReversePixelRow(uint8_t* row, size_t count) {
  ReverseWholePixels<PixelBytes>(row, PixelBytes * count);
}

// Reverses the bytes of row[0, bytes) and the pixels of Bits bits inside each.
template <int Bits>
void ReverseBytes(uint8_t* row, size_t bytes) {
  TVectors::ForEach(
      [&](auto width) { ReverseByChunks<TChunk<decltype(width), 1, Bits>>(row, bytes); });
  ReverseBytesThrough(row, bytes, kReversedInByte<Bits>);
}

// Shifts row[0, bytes) left by `shift` bits (1 to 7), zero into the end. Each register takes
// its own bytes and the next one's leading bits, which that register's round stores later.
void ShiftBitsLeft(uint8_t* row, size_t bytes, unsigned shift) {
  size_t k = 0;
  TVectors::ForEach([&](auto width) {
    using V = decltype(width);
    if constexpr (V::kBytes >= 16) {
      const auto high = V::Bytes(static_cast<uint8_t>(0xFF << shift));
      const auto low = V::Bytes(static_cast<uint8_t>(0xFF >> (8 - shift)));
      for (; k + V::kBytes + 1 <= bytes; k += V::kBytes) {
        const auto here = V::Load(row + k);
        const auto next = V::Load(row + k + 1);
        V::Store(row + k, V::Or(V::And(V::WordsLeft(here, shift), high),
                                V::And(V::WordsRight(next, 8 - shift), low)));
      }
    }
  });
  ShiftBitsLeftFrom(row, k, bytes, shift);
}

template <int Bits>
void ReversePackedRow(uint8_t* row, size_t count) {
  if (count < 2) {
    return;
  }
  const TPackedRow layout = PackedRowOf(count, Bits);
  uint8_t& last = row[layout.bytes - 1];
  const auto after = static_cast<uint8_t>(last & ((1u << layout.pad) - 1));
  ReverseBytes<Bits>(row, layout.bytes);
  if (layout.pad != 0) {
    ShiftBitsLeft(row, layout.bytes, layout.pad);
    last = static_cast<uint8_t>(last | after);
  }
}

// Row exchanges: whole 64-byte blocks, then pieces of each width from both ends of what is
// left, as in the reversal: every piece is loaded before any of its pair is stored, so no byte
// is exchanged twice.

// bytes from V::kBytes to 2 V::kBytes: a piece from each end, overlapping in the middle.
template <typename V>
void SwapEnds(uint8_t* a, uint8_t* b, size_t bytes) {
  const auto aHead = V::Load(a);
  const auto aTail = V::Load(a + bytes - V::kBytes);
  const auto bHead = V::Load(b);
  const auto bTail = V::Load(b + bytes - V::kBytes);
  V::Store(a, bHead);
  V::Store(a + bytes - V::kBytes, bTail);
  V::Store(b, aHead);
  V::Store(b + bytes - V::kBytes, aTail);
}

// Fewer than 64 bytes. The widths halve, so a register narrower than 32 bytes fits twice at
// most once: two pieces of it, then what is left from both ends of the next.
void SwapShortRows(uint8_t* a, uint8_t* b, size_t bytes) {
  TVectors::ForEach([&](auto width) {
    using V = decltype(width);
    if constexpr (2 * V::kBytes < 64) {
      if (bytes >= 2 * V::kBytes) {
        SwapEnds<V>(a, b, 2 * V::kBytes);
        a += 2 * V::kBytes;
        b += 2 * V::kBytes;
        bytes -= 2 * V::kBytes;
      }
    }
    if (bytes >= V::kBytes) {
      SwapEnds<V>(a, b, bytes);
      bytes = 0;
    }
  });
  if (bytes != 0) {
    SwapRows(a, b, bytes);
  }
}

// Rows up to this long (a 1-bit row of 4000 pixels is 500 bytes) are exchanged in blocks from
// the first row's next cache line on, so that half the stores stay within one line, and the
// rows ahead are asked for from their last line down. Measured on a 4000 x 3000 1-bit picture
// in the caches: 0.81-0.87 times a memcpy of it against 0.93-0.94. Longer rows measured 5-17 %
// faster the plain way (blocks from the row's start, lines asked for from the first on), whose
// long runs the hardware prefetchers follow.
constexpr size_t kShortRowBytes = 1024;

// The first `head` bytes (fewer than 64) as a piece, then whole blocks.
void SwapRowsSimd(uint8_t* a, uint8_t* b, size_t bytes, size_t head) {
  SwapShortRows(a, b, head);
  using W = TVectors::TWidest;
  constexpr size_t kPerBlock = 64 / W::kBytes;
  size_t k = head;
  for (; k + 64 <= bytes; k += 64) {
    typename W::TReg x[kPerBlock];
    typename W::TReg y[kPerBlock];
    for (size_t j = 0; j < kPerBlock; ++j) {
      x[j] = W::Load(a + k + W::kBytes * j);
      y[j] = W::Load(b + k + W::kBytes * j);
    }
    for (size_t j = 0; j < kPerBlock; ++j) {
      W::Store(a + k + W::kBytes * j, y[j]);
      W::Store(b + k + W::kBytes * j, x[j]);
    }
  }
  SwapShortRows(a + k, b + k, bytes - k);
}

// The rows of the lower half are taken bottom up, which the processor's own prefetching
// follows poorly: the row two exchanges ahead is asked for here; a short one from its last
// line down, so that the requests go down in memory without a break, as the rows do.
// Measured, that makes the exchange of pictures in the caches 1.3 to 2 times faster, and
// costs nothing on larger ones. Always inlined: GCC dropped the call to it otherwise, as if
// a function that only prefetches had no effect.
[[gnu::always_inline]] inline void PrefetchRowAhead(TPlane plane, std::int32_t height,
                                                    std::int32_t r, size_t rowBytes) {
  constexpr std::int32_t kAhead = 2;
  if (r + kAhead >= height / 2 || rowBytes == 0) {
    return;
  }
  const uint8_t* row = plane.rows + static_cast<size_t>(height - 1 - r - kAhead) * plane.stride;
  if (rowBytes > kShortRowBytes) {
    for (size_t k = 0; k < rowBytes; k += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(row + k), _MM_HINT_T0);
    }
    return;
  }
  const size_t skew = reinterpret_cast<std::uintptr_t>(row) % 64;
  for (size_t k = (skew + rowBytes - 1) / 64 * 64; k > 0; k -= 64) {
    _mm_prefetch(reinterpret_cast<const char*>(row + k - skew), _MM_HINT_T0);
  }
  _mm_prefetch(reinterpret_cast<const char*>(row), _MM_HINT_T0);
}

void FlipRowsSimd(TPlane plane, std::int32_t height, size_t rowBytes) {
  const bool shortRows = rowBytes <= kShortRowBytes;
  for (std::int32_t r = 0; r < height / 2; ++r) {
    PrefetchRowAhead(plane, height, r, rowBytes);
    uint8_t* const top = plane.rows + static_cast<size_t>(r) * plane.stride;
    size_t head = 0;
    if (shortRows) {
      head = ToLineEnd(top) < rowBytes ? ToLineEnd(top) : rowBytes;
    }
    SwapRowsSimd(top, plane.rows + static_cast<size_t>(height - 1 - r) * plane.stride, rowBytes,
                 head);
  }
}

// `bytes` bytes from src to dst, streamed or through the caches.
void WriteSpan(uint8_t* dst, const uint8_t* src, size_t bytes, bool stream) {
  if (stream) {
    StreamSpan(dst, src, bytes);
  } else {
    std::memcpy(dst, src, bytes);
  }
}

// The copy of a shared picture and its flip in one pass: each target row written once, from
// the source row it mirrors, streamed past the caches for a large picture. The source is read
// top down, as a memcpy reads, which the hardware prefetchers follow; the target rows are
// written bottom up, and not read (measured against reading bottom up with rows asked for
// ahead: 8192 x 8192 4-bit pixels 0.5-0.65 against 1.1-1.25 times a memcpy, 65536 x 65536
// 1-bit 0.6-0.7 against 1.0-1.2).
void CopyFlippedRowsSimd(TConstPlane source, TPlane target, std::int32_t height, size_t rowBytes) {
  const size_t rows = static_cast<size_t>(height);
  const bool stream = source.stride * rows >= kStreamFromBytes;
  for (size_t r = 0; r < rows; ++r) {
    const size_t mirrored = rows - 1 - r;
    uint8_t* const row = target.rows + mirrored * target.stride;
    WriteSpan(row, source.rows + r * source.stride, rowBytes, stream);
    std::memcpy(row + rowBytes, source.rows + mirrored * source.stride + rowBytes,
                source.stride - rowBytes);
  }
  if (stream) {
    _mm_sfence();
  }
}

// Reverses src[0, bytes) into the end of dst[0, bytes) with Chunk as far as it goes, then
// moves src and bytes to what is left, for the start of dst.
template <typename Chunk>
void MoveReversedByChunks(const uint8_t*& src, uint8_t* dst, size_t& bytes) {
  const Chunk chunk;
  size_t done = 0;
  for (; bytes - done >= Chunk::kBytes; done += Chunk::kBytes) {
    chunk.Move(src + done, dst + bytes - done - Chunk::kBytes);
  }
  src += done;
  bytes -= done;
}

// A row of `count` pixels of PixelBytes bytes reversed from `from` into `to`, in one pass;
// the bytes after them up to `rowBytes` copied as they are.
template <size_t PixelBytes>
void MoveReversedPixelRow(const uint8_t* from, uint8_t* to, size_t count, size_t rowBytes) {
  const size_t pixelBytes = PixelBytes * count;
  const uint8_t* src = from;
  size_t bytes = pixelBytes;
  TVectors::ForEach([&](auto width) {
    using V = decltype(width);
    if constexpr (PixelBytes == 3) {
      if constexpr (V::kBytes >= 16) {
        MoveReversedByChunks<TTripleChunk<V>>(src, to, bytes);
      }
    } else {
      MoveReversedByChunks<TChunk<V, PixelBytes>>(src, to, bytes);
    }
  });
  for (size_t k = 0; k < bytes; k += PixelBytes) {
    std::memcpy(to + bytes - PixelBytes - k, src + k, PixelBytes);
  }
  std::memcpy(to + pixelBytes, from + pixelBytes, rowBytes - pixelBytes);
}

// The same for packed pixels: copied, then reversed in place, where the shift into place that
// a partly used last byte needs is done.
template <int Bits>
void MoveReversedPackedRow(const uint8_t* from, uint8_t* to, size_t count, size_t rowBytes) {
  std::memcpy(to, from, rowBytes);
  ReversePackedRow<Bits>(to, count);
}

// The reversal straight into the target, one pass: every whole cache line of a target row,
// from the first line boundary at which a pixel starts, is gathered in registers from the
// source and written once, with streaming stores for a large picture, so that its lines are
// not read in before they are overwritten. The source is read forward, which the hardware
// prefetchers follow without help (asking for the next row ahead made the copy of 65536 x
// 65536 1-bit pixels 0.9-1.3 times a memcpy against 0.65-0.8), and the target lines are
// written from the row's end back. The bytes before the first line and after the last go the
// ways above.

// The target bytes [begin, end) of a row of `bytes` bytes that whole lines cover, in steps
// of `step` bytes from a line boundary at a multiple of `pixelBytes`; empty where the row is
// too short or its pixels never start at a line.
struct TLines {
  size_t begin = 0;
  size_t end = 0;
};

TLines LinesOf(const uint8_t* to, size_t bytes, size_t pixelBytes, size_t step) {
  size_t begin = ToLineEnd(to);
  // 64 is 1 modulo 3: of three line boundaries one follows whole 3-byte pixels.
  for (int k = 0; k < 2 && begin % pixelBytes != 0; ++k) {
    begin += 64;
  }
  if (begin % pixelBytes != 0 || bytes < begin + step) {
    return {};
  }
  return {begin, begin + (bytes - begin) / step * step};
}

// Whole pixels of PixelBytes bytes: the target bytes at o come from the source bytes that end
// where o is from the row's end.
template <size_t PixelBytes>
struct TWholePixelRows {
  using W = TVectors::TWidest;
  // Three lines hold whole 3-byte pixels.
  static constexpr size_t kStep = PixelBytes == 3 ? 192 : 64;

  template <bool Streamed>
  static void Lines(const uint8_t* from, uint8_t* to, size_t bytes, TLines lines) {
    if constexpr (PixelBytes == 3) {
      const TTripleChunk<W> chunk;
      for (size_t o = lines.end; o > lines.begin;) {
        o -= chunk.kBytes;
        typename W::TReg in[3];
        typename W::TReg out[3];
        W::LoadThirds(from + bytes - o - chunk.kBytes, in);
        chunk.Reverse(in, out);
        W::template StoreThirdsLanesReversed<Streamed>(to + o, out);
      }
    } else {
      const TChunk<W, PixelBytes> chunk;
      for (size_t o = lines.end; o > lines.begin;) {
        o -= W::kBytes;
        Put<Streamed, W>(to + o, chunk.Reverse(W::Load(from + bytes - o - W::kBytes)));
      }
    }
  }

  template <bool Streamed>
  static void Move(const uint8_t* from, uint8_t* to, size_t count, size_t rowBytes) {
    const size_t bytes = PixelBytes * count;
    const TLines lines = LinesOf(to, bytes, PixelBytes, kStep);
    if (lines.end == 0) {
      MoveReversedPixelRow<PixelBytes>(from, to, count, rowBytes);
      return;
    }
    const size_t rest = bytes - lines.end;
    MoveReversedPixelRow<PixelBytes>(from, to + lines.end, rest / PixelBytes, rest);
    Lines<Streamed>(from, to, bytes, lines);
    MoveReversedPixelRow<PixelBytes>(from + bytes - lines.begin, to, lines.begin / PixelBytes,
                                     lines.begin);
    std::memcpy(to + bytes, from + bytes, rowBytes - bytes);
  }
};

// Packed pixels: target byte k is the byte `bytes - 1 - k` of the source with its pixels
// reversed, shifted left by the unused bits of the last byte, which take the leading bits of
// the next such byte; the last byte keeps its unused bits.
template <int Bits>
struct TPackedRows {
  using W = TVectors::TWidest;

  // Target bytes [begin, end): without a shift through the narrower registers, with one a
  // byte at a time.
  static void Bytes(const uint8_t* from, uint8_t* to, TPackedRow layout, size_t begin, size_t end) {
    const uint8_t* const reversed = kReversedInByte<Bits>.bytes;
    const unsigned pad = layout.pad;
    if (pad == 0) {
      // No shift: the narrower registers, as for whole pixels.
      const uint8_t* src = from + layout.bytes - end;
      size_t bytes = end - begin;
      TVectors::ForEach([&](auto width) {
        MoveReversedByChunks<TChunk<decltype(width), 1, Bits>>(src, to + begin, bytes);
      });
      for (size_t k = 0; k < bytes; ++k) {
        to[begin + k] = reversed[src[bytes - 1 - k]];
      }
      return;
    }
    for (size_t k = begin; k < end; ++k) {
      const unsigned here = reversed[from[layout.bytes - 1 - k]];
      const unsigned next = k + 1 < layout.bytes ? reversed[from[layout.bytes - 2 - k]] >> (8 - pad)
                                                 : from[k] & ((1u << pad) - 1);
      to[k] = static_cast<uint8_t>((here << pad) | next);
    }
  }

  // Each register from two loads a byte apart, for the shift; the last byte is not among
  // these lines (see Move).
  template <bool Streamed>
  static void Lines(const uint8_t* from, uint8_t* to, TPackedRow layout, TLines lines) {
    const TChunk<W, 1, Bits> chunk;
    const uint8_t* const end = from + layout.bytes - W::kBytes;
    if (layout.pad == 0) {
      for (size_t o = lines.end; o > lines.begin;) {
        o -= W::kBytes;
        Put<Streamed, W>(to + o, chunk.Reverse(W::Load(end - o)));
      }
      return;
    }
    const unsigned pad = layout.pad;
    const auto high = W::Bytes(static_cast<uint8_t>(0xFF << pad));
    const auto low = W::Bytes(static_cast<uint8_t>(0xFF >> (8 - pad)));
    for (size_t o = lines.end; o > lines.begin;) {
      o -= W::kBytes;
      const auto here = chunk.Reverse(W::Load(end - o));
      const auto next = chunk.Reverse(W::Load(end - o - 1));
      Put<Streamed, W>(to + o, W::Or(W::And(W::WordsLeft(here, pad), high),
                                     W::And(W::WordsRight(next, 8 - pad), low)));
    }
  }

  template <bool Streamed>
  static void Move(const uint8_t* from, uint8_t* to, size_t count, size_t rowBytes) {
    const TPackedRow layout = PackedRowOf(count, Bits);
    // With unused bits the last byte's register would read before the row.
    const size_t lineBytes = layout.pad == 0 ? layout.bytes : layout.bytes - 1;
    const TLines lines = LinesOf(to, lineBytes, 1, 64);
    if (lines.end == 0) {
      MoveReversedPackedRow<Bits>(from, to, count, rowBytes);
      return;
    }
    Bytes(from, to, layout, lines.end, layout.bytes);
    Lines<Streamed>(from, to, layout, lines);
    Bytes(from, to, layout, 0, lines.begin);
    std::memcpy(to + layout.bytes, from + layout.bytes, rowBytes - layout.bytes);
  }
};

// Every row reversed from source into target by Rows; the bytes after the last pixel are
// copied as they are.
template <typename Rows>
void CopyReversedRows(TConstPlane source, TPlane target, std::int32_t height, size_t count) {
  const size_t rows = static_cast<size_t>(height);
  const bool stream = source.stride * rows >= kStreamFromBytes;
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* const from = source.rows + r * source.stride;
    uint8_t* const row = target.rows + r * target.stride;
    if (stream) {
      Rows::template Move<true>(from, row, count, source.stride);
    } else {
      Rows::template Move<false>(from, row, count, source.stride);
    }
  }
  if (stream) {
    _mm_sfence();
  }
}

}  // namespace

constexpr TMirrorKernels kMirrorKernels = {
    .flipRows = FlipRowsSimd,
    .copyFlippedRows = CopyFlippedRowsSimd,
    .reverse =
        {
            .bits1 = ReversePackedRow<1>,
            .bits4 = ReversePackedRow<4>,
            .bits8 = ReversePixelRow<1>,
            .bits16 = ReversePixelRow<2>,
            .bits24 = ReversePixelRow<3>,
            .bits32 = ReversePixelRow<4>,
        },
    .copyReversed =
        {
            .bits1 = CopyReversedRows<TPackedRows<1>>,
            .bits4 = CopyReversedRows<TPackedRows<4>>,
            .bits8 = CopyReversedRows<TWholePixelRows<1>>,
            .bits16 = CopyReversedRows<TWholePixelRows<2>>,
            .bits24 = CopyReversedRows<TWholePixelRows<3>>,
            .bits32 = CopyReversedRows<TWholePixelRows<4>>,
        },
};

}  // namespace FLIPSIDE_SIMD_LEVEL
