#include "bmp/BmpRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/LittleEndian.h"
#include "bmp/BmpMasks.h"

namespace {

// Stored rows of this size or more are read straight into the bitmap; smaller ones a chunk at
// a time through scratch memory, so that a narrow, tall picture costs few reads.
constexpr std::uint64_t kDirectRowBytes = 1024;
constexpr std::uint64_t kChunkBytes = 256 * 1024;
// Rows per direct read: one buffer each, as many as one preadv takes, and no more than about
// kReadyBytes, so that the pages readied for a read are still in the caches when it fills them.
constexpr std::int64_t kRowsPerRead = 1024;
constexpr std::uint64_t kReadyBytes = 256 * 1024;

// Where each stored row goes in the bitmap, whose rows lie RowStride() apart from the top one;
// asked once, as a narrow picture has millions of rows.
class TRowTargets {
 public:
  TRowTargets(const TBmpLayout& layout, TBitmap& bitmap)
      : layout_(layout), top_(bitmap.ScanLine(0)), stride_(bitmap.RowStride()) {}

  // The bitmap row that the file stores as its `i`th.
  std::uint8_t* operator[](std::int64_t i) const {
    const std::uint64_t row = MapStoredRow(layout_, static_cast<std::uint64_t>(i));
    return top_ + static_cast<std::size_t>(row) * stride_;
  }

 private:
  const TBmpLayout& layout_;
  std::uint8_t* top_;
  std::size_t stride_;
};

// ForEachStoredRow for rows longer than a chunk: each is read in pieces of about a chunk that
// end on a whole stored pixel (or byte of pixels), so that scratch memory stays bounded
// however wide the picture.
template <class TDecodeRow>
void ForEachPieceOfLongRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap,
                            TDecodeRow decode) {
  const std::uint64_t stride = layout.stride;
  const auto bits = static_cast<std::uint64_t>(layout.bitCount);
  const std::uint64_t unit = bits >= 8 ? bits / 8 : 1;
  const std::uint64_t piece = kChunkBytes - kChunkBytes % unit;
  const auto targetBits = static_cast<std::uint64_t>(bitmap.BitsPerPixel());
  const auto width = static_cast<std::uint64_t>(layout.width);
  const TRowTargets targets(layout, bitmap);
  TPixelBuffer scratch;
  for (std::int64_t r = 0; r < layout.height; ++r) {
    const std::uint64_t rowStart = StoredRowOffset(layout, static_cast<std::uint64_t>(r));
    // Pieces start on whole bytes of the target too: a piece of 2-bit pixels is a multiple of
    // four of them, giving whole bytes of 4-bit ones.
    for (std::uint64_t start = 0; start * 8 / bits < width; start += piece) {
      const std::uint64_t first = start * 8 / bits;
      const std::uint64_t wanted = std::min(piece, stride - start);
      const std::span<const std::uint8_t> chunk =
          source.Read(rowStart + start, static_cast<std::size_t>(wanted), scratch);
      decode(chunk.data(), PixelsHeld(layout, first, chunk.size()),
             targets[r] + first * targetBits / 8);
      if (chunk.size() < wanted) {
        return;
      }
    }
  }
}

// Calls decode(stored, count, row) for the stored rows that the data holds, in file order:
// `count` pixels from `stored` go to `row`. Rows of up to a chunk are read a chunk of whole
// rows at a time, and `count` is the width, or less for the last row of a file cut short;
// longer rows come in pieces, `row` pointing at the first pixel of each.
template <class TDecodeRow>
void ForEachStoredRow(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap,
                      TDecodeRow decode) {
  const std::uint64_t stride = layout.stride;
  if (stride > kChunkBytes) {
    return ForEachPieceOfLongRows(layout, source, bitmap, decode);
  }
  const TRowTargets targets(layout, bitmap);
  const std::int64_t rowsPerChunk =
      static_cast<std::int64_t>(std::max<std::uint64_t>(1, kChunkBytes / stride));
  TPixelBuffer scratch;
  for (std::int64_t first = 0; first < layout.height; first += rowsPerChunk) {
    const std::int64_t rows = std::min<std::int64_t>(rowsPerChunk, layout.height - first);
    const std::uint64_t wanted = static_cast<std::uint64_t>(rows) * stride;
    const std::span<const std::uint8_t> chunk =
        source.Read(StoredRowOffset(layout, static_cast<std::uint64_t>(first)),
                    static_cast<std::size_t>(wanted), scratch);
    for (std::int64_t i = 0; i < rows; ++i) {
      const std::uint64_t start = static_cast<std::uint64_t>(i) * stride;
      if (start >= chunk.size()) {
        return;
      }
      const auto bytes = static_cast<std::size_t>(std::min(stride, chunk.size() - start));
      decode(chunk.data() + start, PixelsHeld(layout, 0, bytes), targets[first + i]);
    }
    if (chunk.size() < wanted) {
      return;
    }
  }
}

// Reads stored rows straight into the bitmap's rows, one buffer per row so that bottom-up order
// costs nothing (rows that lie one after another in both are read as one). The file's row stride
// is the bitmap's, so rows are read with their padding, which is cleared afterwards, as is what
// was read of a pixel cut in two. The bitmap comes zero-filled: bytes the file does not hold are
// never touched, so a small file declaring one huge row costs no more than it holds. The rows a
// read fills get their pages just before it, where the file holds them all: in one call rather
// than a fault at each, and zeroed while the read is about to overwrite them (measured on an
// 8192 x 8192 24-bit file: 0.87-0.92 times a read() into fresh memory, against 0.97 with the
// pages of the whole picture given at once, whose zeroing is a pass of its own).
void ReadRowsInPlace(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap,
                     std::size_t pixelBytes) {
  const std::size_t stride = bitmap.RowStride();
  const std::size_t rowBytes = bitmap.RowBytes();
  const TRowTargets targets(layout, bitmap);
  const std::int64_t rowsPerRead =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(kReadyBytes / stride), 1, kRowsPerRead);
  std::vector<std::span<std::uint8_t>> buffers;
  for (std::int64_t first = 0; first < layout.height; first += rowsPerRead) {
    const std::int64_t rows = std::min<std::int64_t>(rowsPerRead, layout.height - first);
    buffers.clear();
    for (std::int64_t i = first; i < first + rows; ++i) {
      std::uint8_t* row = targets[i];
      if (!buffers.empty() && buffers.back().data() + buffers.back().size() == row) {
        buffers.back() = {buffers.back().data(), buffers.back().size() + stride};
      } else {
        buffers.push_back({row, stride});
      }
    }
    const std::uint64_t offset = StoredRowOffset(layout, static_cast<std::uint64_t>(first));
    const std::uint64_t wanted = static_cast<std::uint64_t>(rows) * stride;
    if (offset <= source.Size() && source.Size() - offset >= wanted) {
      // Stored rows one after another go to bitmap rows one after another, up or down.
      std::uint8_t* const low = std::min(targets[first], targets[first + rows - 1]);
      ReadyForWriting(low, static_cast<std::size_t>(wanted));
    }
    const std::uint64_t got = source.ReadInto(offset, buffers);
    const auto whole = static_cast<std::int64_t>(got / stride);
    if (stride > rowBytes) {
      for (std::int64_t i = first; i < first + whole; ++i) {
        std::memset(targets[i] + rowBytes, 0, stride - rowBytes);
      }
    }
    if (whole == rows) {
      continue;
    }
    if (const auto part = static_cast<std::size_t>(got % stride); part > 0) {
      const std::size_t held = std::min(part, rowBytes);
      const std::size_t kept = held - held % pixelBytes;
      std::memset(targets[first + whole] + kept, 0, part - kept);
    }
    return;
  }
}

// The 64-bit format stores each channel as a signed 2.13 fixed-point value of linear light;
// the colours are encoded to sRGB, alpha is scaled as it is. Values outside 0 .. 1 clamp.
constexpr int kFixedOne = 1 << 13;

std::array<std::uint8_t, kFixedOne + 1> SrgbTable() {
  std::array<std::uint8_t, kFixedOne + 1> table{};
  for (int i = 0; i <= kFixedOne; ++i) {
    const double linear = static_cast<double>(i) / kFixedOne;
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(encoded * 255));
  }
  return table;
}

int ClampFixed(const std::uint8_t* p) {
  const auto value = static_cast<std::int16_t>(Load16(p));
  return std::clamp<int>(value, 0, kFixedOne);
}

}  // namespace

std::size_t PixelsHeld(const TBmpLayout& layout, std::uint64_t first, std::size_t bytes) {
  const auto bits = static_cast<std::uint64_t>(layout.bitCount);
  const std::uint64_t left = static_cast<std::uint64_t>(layout.width) - first;
  return static_cast<std::size_t>(std::min<std::uint64_t>(left, bytes * 8 / bits));
}

bool ReadsRowsInPlace(const TBmpLayout& layout, std::uint64_t bitmapStride) {
  return layout.encoding == TBmpEncoding::kCopy && layout.stride >= kDirectRowBytes &&
         layout.stride == bitmapStride;
}

void DecodeCopiedRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  // A pixel cut in two by the end of the file is left out, not half copied.
  const std::size_t pixelBytes =
      layout.bitCount >= 8 ? static_cast<std::size_t>(layout.bitCount) / 8 : 1;
  if (ReadsRowsInPlace(layout, bitmap.RowStride())) {
    return ReadRowsInPlace(layout, source, bitmap, pixelBytes);
  }
  const auto bits = static_cast<std::size_t>(layout.bitCount);
  ForEachStoredRow(layout, source, bitmap,
                   [bits](const std::uint8_t* stored, std::size_t count, std::uint8_t* row) {
                     std::memcpy(row, stored, (count * bits + 7) / 8);
                   });
}

void DecodeTwoBitRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  ForEachStoredRow(layout, source, bitmap,
                   [](const std::uint8_t* stored, std::size_t count, std::uint8_t* row) {
                     for (std::size_t x = 0; x < count; ++x) {
                       const unsigned index = (stored[x / 4] >> (6 - 2 * (x % 4))) & 3u;
                       row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
                     }
                   });
}

void DecodeBitFieldRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  const TMaskUnpacker unpacker(layout.masks);
  const std::size_t pixelBytes = static_cast<std::size_t>(layout.bitCount) / 8;
  ForEachStoredRow(layout, source, bitmap,
                   [&](const std::uint8_t* stored, std::size_t count, std::uint8_t* row) {
                     for (std::size_t x = 0; x < count; ++x, stored += pixelBytes, row += 4) {
                       unpacker.Unpack(pixelBytes == 2 ? Load16(stored) : Load32(stored), row);
                     }
                   });
}

void DecodeFixed64Rows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  const auto srgb = SrgbTable();
  ForEachStoredRow(layout, source, bitmap,
                   [&](const std::uint8_t* stored, std::size_t count, std::uint8_t* row) {
                     for (std::size_t x = 0; x < count; ++x, stored += 8, row += 4) {
                       row[0] = srgb[static_cast<std::size_t>(ClampFixed(stored))];
                       row[1] = srgb[static_cast<std::size_t>(ClampFixed(stored + 2))];
                       row[2] = srgb[static_cast<std::size_t>(ClampFixed(stored + 4))];
                       row[3] = static_cast<std::uint8_t>(
                           (ClampFixed(stored + 6) * 255 + kFixedOne / 2) / kFixedOne);
                     }
                   });
}
