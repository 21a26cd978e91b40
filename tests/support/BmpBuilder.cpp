/*
 * Assembles bitmap files in memory in file order: a 14-byte file header, the info header, masks,
 * palette, gap and pixels. Build appends each part in turn and fills in the file size and pixel
 * offset last, when both are known. Values go in as given, without being checked against each
 * other, so a caller can make inconsistent files. PackRows produces pixel data that suits the
 * builder's pixels field.
 */
#include "support/BmpBuilder.h"

#include <algorithm>

namespace {

// Also the size of InfoHeader's working buffer, so each fixed field offset fits before the cut.
constexpr std::size_t kLargestHeader = 124;

// Writes over existing bytes, lowest first; the caller must already have sized `out` to at least
// `at + bytes`.
void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The info header's bytes, its fields cut off where its size says (and at the largest known
// header, for absurd sizes).
std::vector<std::uint8_t> InfoHeader(const TBmpBuilder& b) {
  std::vector<std::uint8_t> info(kLargestHeader, 0);
  Put(info, 0, b.infoSize, 4);
  if (b.infoSize == 12) {
    Put(info, 4, static_cast<std::uint16_t>(b.width), 2);
    Put(info, 6, static_cast<std::uint16_t>(b.height), 2);
    Put(info, 8, b.planes, 2);
    Put(info, 10, b.bitCount, 2);
    info.resize(12);
    return info;
  }
  Put(info, 4, static_cast<std::uint32_t>(b.width), 4);
  Put(info, 8, static_cast<std::uint32_t>(b.height), 4);
  Put(info, 12, b.planes, 2);
  Put(info, 14, b.bitCount, 2);
  Put(info, 16, b.compression, 4);
  Put(info, 20, b.imageSize, 4);
  Put(info, 32, b.colorsUsed, 4);
  // With a 52-byte header the fourth mask, at offset 52, is written here and then cut off by the
  // resize below.
  if (b.infoSize >= 52) {
    for (std::size_t i = 0; i < b.masks.size() && i < 4; ++i) {
      Put(info, 40 + 4 * i, b.masks[i], 4);
    }
  }
  // A size of 0 still leaves the 4 bytes of the size field, and 4000 gives 124 bytes, while the
  // field itself keeps the number asked for.
  info.resize(std::clamp<std::size_t>(b.infoSize, 4, kLargestHeader));
  return info;
}

}  // namespace

std::vector<std::uint8_t> TBmpBuilder::Build() const {
  std::vector<std::uint8_t> file(14, 0);
  std::copy(signature.begin(), signature.end(), file.begin());
  const auto info = InfoHeader(*this);
  file.insert(file.end(), info.begin(), info.end());
  if (infoSize < 52) {
    for (const std::uint32_t mask : masks) {
      file.resize(file.size() + 4);
      Put(file, file.size() - 4, mask, 4);
    }
  }
  const std::size_t entry = infoSize == 12 ? 3 : 4;
  for (const TPaletteEntry& e : palette) {
    file.push_back(e.blue);
    file.push_back(e.green);
    file.push_back(e.red);
    if (entry == 4) {
      file.push_back(0);
    }
  }
  file.resize(file.size() + gap, 0);
  const std::size_t offset = file.size();
  file.insert(file.end(), pixels.begin(), pixels.end());
  Put(file, 2, file.size(), 4);
  Put(file, 10, offsetField.value_or(static_cast<std::uint32_t>(offset)), 4);
  return file;
}

std::vector<std::uint8_t> PackRows(int bits, const std::vector<std::vector<std::uint64_t>>& rows) {
  std::vector<std::uint8_t> out;
  for (const auto& row : rows) {
    // Rounds the row's bits up to whole 32-bit words: three 24-bit pixels are 72 bits, and (72 +
    // 31) / 32 * 4 = 12 bytes.
    const std::size_t stride = (row.size() * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    std::vector<std::uint8_t> packed(stride, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (bits < 8) {
        const std::size_t bit = x * static_cast<std::size_t>(bits);
        // The leftmost pixel takes the highest bits: at 4 bits, pixel 1 starts at bit 4 and is
        // shifted by 8 - 4 - 4 = 0, into the low half. A value wider than `bits` would spill into
        // the pixel on its left.
        packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
      } else {
        Put(packed, x * static_cast<std::size_t>(bits / 8), row[x], bits / 8);
      }
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (const int v : values) {
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

std::vector<std::uint8_t> BlankRle8File(std::int32_t side, std::size_t padding) {
  TBmpBuilder b;
  b.width = side;
  b.height = side;
  b.bitCount = 8;
  b.compression = 1;
  b.palette = {{255, 255, 255}, {0, 0, 0}};
  b.pixels = Bytes({0, 1});  // end of the picture
  b.pixels.resize(b.pixels.size() + padding);
  return b.Build();
}

std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& file, std::size_t length) {
  // A length beyond the end gives the whole file.
  return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(length, file.size()))};
}
