#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "bitmap/LittleEndian.h"
#include "bmp/BmpByteStream.h"
#include "bmp/BmpRows.h"

// Run-length decoding. Codes come in byte pairs: a run (count, value), or an escape (0, n):
// n = 0 ends the line, 1 ends the picture, 2 moves by the next two bytes (right, up), and
// n >= 3 starts n literal pixels padded to an even number of bytes. Rows run bottom-up, or
// top-down for a picture of negative height, where a move goes down. Runs past the right edge
// are cut off there, a move past the last row ends the picture, and pixels no code writes keep
// palette index 0 (black for 24-bit).

namespace {

class TRleCanvas {
 public:
  TRleCanvas(const TBmpLayout& layout, TBitmap& bitmap)
      : layout_(layout),
        bitmap_(bitmap),
        encoding_(layout.encoding),
        width_(static_cast<std::uint64_t>(layout.width)),
        height_(static_cast<std::uint64_t>(layout.height)) {}

  bool Full() const { return y_ >= height_; }
  // Whether runs paint nothing until the next escape.
  bool PastRowEnd() const { return x_ == width_; }

  void EndLine() {
    x_ = 0;
    MoveUp(1);
  }

  void Move(unsigned right, unsigned up) {
    x_ = std::min(x_ + right, width_);
    MoveUp(up);
  }

  // `count` pixels from the current place on, alternately values[0] and values[1]; those past
  // the row's end are dropped at no cost. Whole bytes are filled at once: a pixel at a time,
  // every store to the row would make the compiler load the canvas's fields again.
  void PutRun(const std::uint32_t (&values)[2], unsigned count) {
    const auto painted = static_cast<std::size_t>(std::min<std::uint64_t>(count, width_ - x_));
    if (painted > 0) {
      std::uint8_t* const row = Row();
      const auto x = static_cast<std::size_t>(x_);
      switch (encoding_) {
        case TBmpEncoding::kRle4:
          PutNibbleRun(row, x, painted, values);
          break;
        case TBmpEncoding::kRle24:
          for (std::size_t i = x; i < x + painted; ++i) {
            Store24(row + i * 3, values[0]);
          }
          break;
        default:
          std::memset(row + x, static_cast<int>(values[0]), painted);
          break;
      }
    }
    x_ = std::min(x_ + count, width_);
  }

  // One pixel at the current place, then one place right; off the row it is dropped.
  void Put(std::uint32_t value) {
    if (x_ < width_) {
      std::uint8_t* row = Row();
      switch (encoding_) {
        case TBmpEncoding::kRle4: {
          std::uint8_t& byte = row[x_ / 2];
          byte = x_ % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (value << 4))
                             : static_cast<std::uint8_t>((byte & 0xF0) | value);
          break;
        }
        case TBmpEncoding::kRle24:
          Store24(row + x_ * 3, value);
          break;
        default:
          row[x_] = static_cast<std::uint8_t>(value);
          break;
      }
      ++x_;
    }
  }

 private:
  static void Store24(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
  }

  // `count` nibbles from place `x` on, alternately values[0] and values[1]: a lone low nibble
  // where the run starts inside a byte, whole bytes of two nibbles, a lone high nibble where
  // it ends inside one.
  static void PutNibbleRun(std::uint8_t* row, std::size_t x, std::size_t count,
                           const std::uint32_t (&values)[2]) {
    std::uint32_t first = values[0];
    std::uint32_t second = values[1];
    std::uint8_t* p = row + x / 2;
    if (x % 2 == 1) {
      *p = static_cast<std::uint8_t>((*p & 0xF0) | first);
      ++p;
      --count;
      std::swap(first, second);
    }
    std::memset(p, static_cast<int>((first << 4) | second), count / 2);
    if (count % 2 == 1) {
      p += count / 2;
      *p = static_cast<std::uint8_t>((*p & 0x0F) | (first << 4));
    }
  }

  void MoveUp(std::uint64_t rows) {
    if (rows > 0) {
      y_ += rows;
      row_ = nullptr;
    }
  }

  std::uint8_t* Row() {
    if (row_ == nullptr) {
      row_ = bitmap_.ScanLine(static_cast<std::int32_t>(MapStoredRow(layout_, y_)));
    }
    return row_;
  }

  const TBmpLayout& layout_;
  TBitmap& bitmap_;
  TBmpEncoding encoding_;
  std::uint64_t width_;
  std::uint64_t height_;
  std::uint64_t x_ = 0;  // at most width_: past the row's end all places are alike
  std::uint64_t y_ = 0;  // stored row: 0 is the first one the file holds
  std::uint8_t* row_ = nullptr;
};

// Skips the whole runs of `runBytes` bytes each from here to the next escape or the end of
// what is readable: past a row's end they paint nothing, and a file may hold millions of them.
// Eight bytes are tested at a time, a byte at a time only from the eight that hold an escape.
void SkipRuns(TBmpByteStream& in, std::size_t runBytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // Every byte but the runs' counts set, so that only a count of 0 reads as a zero byte; the
  // bytes are taken in the machine's order, a single load.
  constexpr bool kLittle = std::endian::native == std::endian::little;
  const std::uint64_t others = runBytes == 2 ? (kLittle ? 0xFF00FF00FF00FF00 : 0x00FF00FF00FF00FF)
                                             : (kLittle ? 0xFFFFFF00FFFFFF00 : 0x00FFFFFF00FFFFFF);
  const std::uint8_t* const start = in.Here();
  const std::uint8_t* p = start;
  const std::uint8_t* const end = start + in.Left();
  while (end - p >= 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, sizeof bytes);
    bytes |= others;
    if (((bytes - kOnes) & ~bytes & kHighs) != 0) {
      break;
    }
    p += 8;
  }
  while (static_cast<std::size_t>(end - p) >= runBytes && p[0] != 0) {
    p += runBytes;
  }
  in.Skip(static_cast<std::size_t>(p - start));
}

// The two values a run alternates: RLE4 the nibbles of its value byte, RLE24 the colour in the
// three bytes from its value byte on, RLE8 the value byte twice.
void RunValues(TBmpEncoding encoding, const std::uint8_t* value, std::uint32_t (&values)[2]) {
  if (encoding == TBmpEncoding::kRle4) {
    values[0] = value[0] >> 4;
    values[1] = value[0] & 0x0Fu;
  } else {
    values[0] = values[1] = encoding == TBmpEncoding::kRle24 ? Load24(value) : value[0];
  }
}

// Paints the whole runs from here to the next escape, the row's end or the end of what is
// readable, taking the codes straight from the window rather than one Ensure at a time.
void PaintRuns(TBmpEncoding encoding, std::size_t runBytes, TBmpByteStream& in,
               TRleCanvas& canvas) {
  const std::uint8_t* const start = in.Here();
  const std::uint8_t* p = start;
  const std::uint8_t* const end = start + in.Left();
  std::uint32_t values[2];
  while (static_cast<std::size_t>(end - p) >= runBytes && p[0] != 0 && !canvas.PastRowEnd()) {
    RunValues(encoding, p + 1, values);
    canvas.PutRun(values, p[0]);
    p += runBytes;
  }
  in.Skip(static_cast<std::size_t>(p - start));
}

// `count` literal pixels; a file that ends inside them keeps the pixels it holds.
bool PaintLiteral(TBmpEncoding encoding, unsigned count, TBmpByteStream& in, TRleCanvas& canvas) {
  const std::size_t pixelBytes = encoding == TBmpEncoding::kRle24 ? 3 : 1;
  const std::size_t bytes = encoding == TBmpEncoding::kRle4 ? (count + 1) / 2 : count * pixelBytes;
  const std::size_t held = std::min(bytes, in.Ensure(bytes + bytes % 2));
  const std::uint8_t* p = in.Here();
  if (encoding == TBmpEncoding::kRle4) {
    const std::size_t nibbles = std::min<std::size_t>(count, held * 2);
    for (std::size_t i = 0; i < nibbles; ++i) {
      canvas.Put(i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0Fu);
    }
  } else {
    for (std::size_t i = 0; i + pixelBytes <= held; i += pixelBytes) {
      canvas.Put(pixelBytes == 3 ? Load24(p + i) : p[i]);
    }
  }
  in.Skip(bytes + bytes % 2);
  return held == bytes;
}

}  // namespace

void DecodeRleRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  TRleCanvas canvas(layout, bitmap);
  TBmpByteStream in(source, layout.pixelOffset);
  // A run is its count and a value: one byte, or three for RLE24.
  const std::size_t runBytes = layout.encoding == TBmpEncoding::kRle24 ? 4 : 2;
  std::uint32_t values[2] = {0, 0};
  while (!canvas.Full()) {
    if (canvas.PastRowEnd()) {
      SkipRuns(in, runBytes);
    } else {
      PaintRuns(layout.encoding, runBytes, in, canvas);
    }
    const std::size_t held = in.Ensure(4);
    if (held < 2) {
      return;
    }
    const std::uint8_t* p = in.Here();
    if (p[0] > 0) {
      if (held < runBytes) {
        return;
      }
      RunValues(layout.encoding, p + 1, values);
      canvas.PutRun(values, p[0]);
      in.Skip(runBytes);
      continue;
    }
    switch (p[1]) {
      case 0:
        canvas.EndLine();
        in.Skip(2);
        break;
      case 1:
        return;
      case 2:
        if (held < 4) {
          return;
        }
        canvas.Move(p[2], p[3]);
        in.Skip(4);
        break;
      default: {
        const unsigned count = p[1];
        in.Skip(2);
        if (!PaintLiteral(layout.encoding, count, in, canvas)) {
          return;
        }
        break;
      }
    }
  }
}
