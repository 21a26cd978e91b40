/*
 * Unpacks stored BMP rows into a bitmap's scan lines, with one function for each kind of pixel
 * encoding handled here. Each function prepares what all rows share, such as a lookup table or
 * mask unpacker, then passes a lambda to ForEachStoredRow, which finds the rows and their order.
 * The lambda limits its work to the bytes it is given, so a truncated file yields a partial
 * picture and not a read past the data.
 */
#include "platform/BmpRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/BmpMasks.h"

namespace {

// Calls decode(source, sourceBytes, row) for each stored row that the data holds, in file
// order; sourceBytes is a whole stored row, or less for the last row of a file cut short.
template <class TDecodeRow>
void ForEachStoredRow(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                      TBitmap& bitmap, TDecodeRow decode) {
  const std::uint64_t available = pixels.size();
  for (std::int32_t i = 0; i < layout.height; ++i) {
    // Computed in 64 bits, so a large height times the stride does not wrap.
    const std::uint64_t start = static_cast<std::uint64_t>(i) * layout.stride;
    if (start >= available) {
      return;
    }
    // With a stride of 8 and 20 bytes of data, the third row starts at 16 and gets 4 bytes; the
    // fourth would start at 24, so the loop ends.
    const auto bytes = static_cast<std::size_t>(std::min(layout.stride, available - start));
    const std::int32_t row = layout.topDown ? i : layout.height - 1 - i;
    decode(pixels.data() + start, bytes, bitmap.ScanLine(row));
  }
}

// Assembled byte by byte in little-endian order, so p needs no alignment.
std::uint32_t Load16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

std::uint32_t Load32(const std::uint8_t* p) {
  return Load16(p) | (Load16(p + 2) << 16);
}

// The 64-bit format stores each channel as a signed 2.13 fixed-point value of linear light;
// the colours are encoded to sRGB, alpha is scaled as it is. Values outside 0 .. 1 clamp.
constexpr int kFixedOne = 1 << 13;

// One entry for each clamped value, both ends included, so pow runs per table entry and not per
// pixel. Entry 4096, linear 0.5, encodes to about 0.735 and is stored as 188.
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
  // The cast restores the sign: 0xFFFF becomes -1 and clamps to 0, whereas unsigned it would clamp
  // to full intensity.
  const auto value = static_cast<std::int16_t>(Load16(p));
  return std::clamp<int>(value, 0, kFixedOne);
}

}  // namespace

void DecodeCopiedRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                      TBitmap& bitmap) {
  const std::size_t rowBytes = bitmap.RowBytes();
  // A pixel cut in two by the end of the file is left out, not half copied.
  const std::size_t unit = layout.bitCount >= 8 ? static_cast<std::size_t>(layout.bitCount) / 8 : 1;
  ForEachStoredRow(layout, pixels, bitmap,
                   [=](const std::uint8_t* source, std::size_t bytes, std::uint8_t* row) {
                     // Row padding beyond rowBytes is not copied. For 24-bit pixels, 10 remaining
                     // bytes give 9 copied, three whole pixels.
                     const std::size_t held = std::min(bytes, rowBytes);
                     std::memcpy(row, source, held - held % unit);
                   });
}

void DecodeTwoBitRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                      TBitmap& bitmap) {
  const std::size_t width = static_cast<std::size_t>(layout.width);
  ForEachStoredRow(layout, pixels, bitmap,
                   [width](const std::uint8_t* source, std::size_t bytes, std::uint8_t* row) {
                     const std::size_t count = std::min(width, bytes * 4);
                     for (std::size_t x = 0; x < count; ++x) {
                       // The leftmost pixel sits in the top two bits. Pixel 5 is in source[1],
                       // shifted right by 4, and goes to the low half of row[2].
                       const unsigned index = (source[x / 4] >> (6 - 2 * (x % 4))) & 3u;
                       // Two pixels share a target byte, so the index is ORed in; this needs the
                       // row to be zero beforehand.
                       row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
                     }
                   });
}

void DecodeBitFieldRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                        TBitmap& bitmap) {
  const TMaskUnpacker unpacker(layout.masks);
  const std::size_t width = static_cast<std::size_t>(layout.width);
  const std::size_t pixelBytes = static_cast<std::size_t>(layout.bitCount) / 8;
  ForEachStoredRow(layout, pixels, bitmap,
                   [&](const std::uint8_t* source, std::size_t bytes, std::uint8_t* row) {
                     // The division drops a pixel cut off by the end of the data.
                     const std::size_t count = std::min(width, bytes / pixelBytes);
                     for (std::size_t x = 0; x < count; ++x, source += pixelBytes, row += 4) {
                       // Any size other than 2 is read as 4 bytes, so the layout must give 16 or
                       // 32 bits here.
                       unpacker.Unpack(pixelBytes == 2 ? Load16(source) : Load32(source), row);
                     }
                   });
}

void DecodeFixed64Rows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                       TBitmap& bitmap) {
  const auto srgb = SrgbTable();
  const std::size_t width = static_cast<std::size_t>(layout.width);
  ForEachStoredRow(layout, pixels, bitmap,
                   [&](const std::uint8_t* source, std::size_t bytes, std::uint8_t* row) {
                     const std::size_t count = std::min(width, bytes / 8);
                     for (std::size_t x = 0; x < count; ++x, source += 8, row += 4) {
                       // The first three channels keep their stored order and go through the
                       // table; the fourth, alpha, does not.
                       row[0] = srgb[static_cast<std::size_t>(ClampFixed(source))];
                       row[1] = srgb[static_cast<std::size_t>(ClampFixed(source + 2))];
                       row[2] = srgb[static_cast<std::size_t>(ClampFixed(source + 4))];
                       // Adding half the divisor rounds to nearest: 4096 gives (1044480 + 4096) /
                       // 8192 = 128. The clamp keeps the result within 0 to 255.
                       row[3] = static_cast<std::uint8_t>(
                           (ClampFixed(source + 6) * 255 + kFixedOne / 2) / kFixedOne);
                     }
                   });
}
