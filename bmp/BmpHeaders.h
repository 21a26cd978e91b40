#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/ColorMasks.h"

// The family of an info header, told apart by its size.
enum class TBmpHeaderKind : std::uint8_t {
  kCore,     // 12 bytes, 16-bit sizes, 3-byte palette entries
  kOs2,      // OS/2 2.x, 16 to 64 bytes, its own meaning of compressions 3 and 4
  kWindows,  // 40, 52, 56, 108 or 124 bytes
};

// What the compression field means once the header family and bit depth are known.
enum class TBmpCompression : std::uint8_t {
  kNone,
  kRle8,
  kRle4,
  kRle24,
  kBitFields,
  kAlphaBitFields,
  kHuffman,
  kJpeg,
  kPng,
  kUnknown,
};

inline bool IsBitFields(TBmpCompression c) {
  return c == TBmpCompression::kBitFields || c == TBmpCompression::kAlphaBitFields;
}

// The headers of a bitmap file as stored, before any check of their values. Fields that a
// short header lacks are zero.
struct TBmpHeaders {
  std::uint64_t fileSize = 0;  // bytes present, whatever the header claims
  std::uint32_t pixelOffset = 0;
  std::uint32_t infoSize = 0;
  TBmpHeaderKind kind = TBmpHeaderKind::kWindows;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t rawCompression = 0;
  TBmpCompression compression = TBmpCompression::kNone;
  std::uint32_t imageSize = 0;  // the pixel data's bytes, where the writer states them
  std::uint32_t colorsUsed = 0;
  TColorMasks masks;                // bit-field encodings only
  std::uint64_t paletteOffset = 0;  // first byte after the headers and any masks
  int paletteEntrySize = 4;
};

// The most bytes that the headers, the masks after them and the palette take together: a
// 14-byte file header, a 124-byte info header, four masks, 256 entries.
inline constexpr std::size_t kBmpPrefixBytes = 14 + 124 + 16 + 256 * 4;

// Whether `bytes` begin with the bitmap file signature, "BM".
bool BeginsAsBmpFile(std::span<const std::uint8_t> bytes);

// Reads the file header, the info header and the colour masks that may follow it from the
// file's first bytes (`prefix`: kBmpPrefixBytes of them, or the whole file where it is shorter)
// and notes `fileSize`. Raises EInvalidGraphic when the file does not begin with "BM" (an OS/2
// bitmap array, "BA", is no bitmap file either), the header size is unknown, or the file ends
// inside them.
TBmpHeaders ParseBmpHeaders(std::span<const std::uint8_t> prefix, std::uint64_t fileSize);
