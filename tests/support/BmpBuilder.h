#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/Color.h"
#include "bitmap/ColorMasks.h"

// Writes a Windows bitmap file field by field, valid or not, for the reader's tests and the
// fuzzer's seeds. Defaults give a valid 2 x 2 24-bit file with a 40-byte header.
struct TBmpBuilder {
  std::string signature = "BM";
  std::uint32_t infoSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;  // the header's size of the pixel data
  std::uint32_t colorsUsed = 0;
  // Inside the header from 52 bytes on (the fourth from 56), otherwise right after it.
  std::vector<std::uint32_t> masks;
  // Written as 3-byte entries after a 12-byte header, 4-byte entries otherwise.
  std::vector<TPaletteEntry> palette;
  std::uint32_t gap = 0;             // unused bytes between the palette and the pixels
  std::vector<std::uint8_t> pixels;  // exactly as stored
  // The pixel data offset the file header claims, where that is not where the pixels are.
  std::optional<std::uint32_t> offsetField;

  std::vector<std::uint8_t> Build() const;
};

// Stored rows of `bits`-wide pixels, each padded to 4 bytes; `rows` lists them as stored
// (bottom row first unless the picture is top-down), pixel values as integers.
std::vector<std::uint8_t> PackRows(int bits, const std::vector<std::vector<std::uint64_t>>& rows);

// A little-endian byte string, for RLE streams and other hand-made data.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);

// A run-length (RLE8) file of `side` x `side` pixels whose codes end the picture at once, so
// that every pixel is index 0, white (index 1 is black); `padding` zero bytes follow the codes.
std::vector<std::uint8_t> BlankRle8File(std::int32_t side, std::size_t padding = 0);

// The first `length` bytes of a file.
std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& file, std::size_t length);
