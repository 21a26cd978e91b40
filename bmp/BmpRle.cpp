#include <algorithm>
#include <cstdint>
#include <cstring>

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
  // the row's end are dropped at no cost.
  void PutRun(const std::uint32_t (&values)[2], unsigned count) {
    const std::uint64_t painted = std::min<std::uint64_t>(count, width_ - x_);
    if (painted > 0 && encoding_ == TBmpEncoding::kRle8) {
      std::memset(Row() + x_, static_cast<int>(values[0]), static_cast<std::size_t>(painted));
      x_ += painted;
    } else {
      for (std::uint64_t i = 0; i < painted; ++i) {
        Put(values[i % 2]);
      }
    }
    x_ = std::min(x_ + (count - painted), width_);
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
          row[x_ * 3] = static_cast<std::uint8_t>(value);
          row[x_ * 3 + 1] = static_cast<std::uint8_t>(value >> 8);
          row[x_ * 3 + 2] = static_cast<std::uint8_t>(value >> 16);
          break;
        default:
          row[x_] = static_cast<std::uint8_t>(value);
          break;
      }
      ++x_;
    }
  }

 private:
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
void SkipRuns(TBmpByteStream& in, std::size_t runBytes) {
  const std::uint8_t* const start = in.Here();
  const std::uint8_t* p = start;
  const std::uint8_t* const end = start + in.Left();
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
