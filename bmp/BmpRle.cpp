#include <algorithm>
#include <cstdint>
#include <cstring>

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
      : bitmap_(bitmap),
        encoding_(layout.encoding),
        width_(static_cast<std::uint64_t>(layout.width)),
        height_(static_cast<std::uint64_t>(layout.height)),
        topDown_(layout.topDown) {}

  bool Full() const { return y_ >= height_; }

  void EndLine() {
    x_ = 0;
    MoveUp(1);
  }

  void Move(unsigned right, unsigned up) {
    x_ += right;
    MoveUp(up);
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
    }
    ++x_;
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
      row_ = bitmap_.ScanLine(static_cast<std::int32_t>(topDown_ ? y_ : height_ - 1 - y_));
    }
    return row_;
  }

  TBitmap& bitmap_;
  TBmpEncoding encoding_;
  std::uint64_t width_;
  std::uint64_t height_;
  bool topDown_;
  std::uint64_t x_ = 0;
  std::uint64_t y_ = 0;  // stored row: 0 is the first one the file holds
  std::uint8_t* row_ = nullptr;
};

class TByteCursor {
 public:
  explicit TByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - pos_; }
  const std::uint8_t* Here() const { return bytes_.data() + pos_; }
  void Skip(std::size_t count) { pos_ += std::min(count, Left()); }

  bool Take(std::uint8_t& value) {
    if (Left() == 0) {
      return false;
    }
    value = bytes_[pos_++];
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::uint32_t Load24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// A run of `count` copies of a value: RLE4 alternates the value's two nibbles, RLE24 reads
// its colour from the next three bytes (the first of them already in `first`).
bool PaintRun(TBmpEncoding encoding, unsigned count, std::uint8_t first, TByteCursor& in,
              TRleCanvas& canvas) {
  std::uint32_t values[2] = {first, first};
  if (encoding == TBmpEncoding::kRle4) {
    values[0] = first >> 4;
    values[1] = first & 0x0Fu;
  } else if (encoding == TBmpEncoding::kRle24) {
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    if (!in.Take(green) || !in.Take(red)) {
      return false;
    }
    values[0] = values[1] = first | (std::uint32_t{green} << 8) | (std::uint32_t{red} << 16);
  }
  for (unsigned i = 0; i < count; ++i) {
    canvas.Put(values[i % 2]);
  }
  return true;
}

// `count` literal pixels; a file that ends inside them keeps the pixels it holds.
bool PaintLiteral(TBmpEncoding encoding, unsigned count, TByteCursor& in, TRleCanvas& canvas) {
  const std::size_t pixelBytes = encoding == TBmpEncoding::kRle24 ? 3 : 1;
  const std::size_t bytes = encoding == TBmpEncoding::kRle4 ? (count + 1) / 2 : count * pixelBytes;
  const std::size_t held = std::min(bytes, in.Left());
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
  // The codes are read whole: compressed data is small next to the picture it gives.
  TPixelBuffer scratch;
  const std::uint64_t length = source.Size() - std::min(source.Size(), layout.pixelOffset);
  TRleCanvas canvas(layout, bitmap);
  TByteCursor in(source.Read(layout.pixelOffset, static_cast<std::size_t>(length), scratch));
  std::uint8_t count = 0;
  std::uint8_t code = 0;
  while (!canvas.Full() && in.Take(count) && in.Take(code)) {
    if (count > 0) {
      if (!PaintRun(layout.encoding, count, code, in, canvas)) {
        return;
      }
      continue;
    }
    switch (code) {
      case 0:
        canvas.EndLine();
        break;
      case 1:
        return;
      case 2: {
        std::uint8_t right = 0;
        std::uint8_t up = 0;
        if (!in.Take(right) || !in.Take(up)) {
          return;
        }
        canvas.Move(right, up);
        break;
      }
      default:
        if (!PaintLiteral(layout.encoding, code, in, canvas)) {
          return;
        }
        break;
    }
  }
}
