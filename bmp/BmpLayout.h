#pragma once

#include <cstdint>

#include "bitmap/ColorMasks.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/PixelLimit.h"
#include "bmp/BmpHeaders.h"

// How the stored pixels become the bitmap's.
enum class TBmpEncoding : std::uint8_t {
  kCopy,       // rows already in the bitmap's layout: one block copy each
  kTwoBit,     // 2-bit indices widened to 4 bits
  kBitFields,  // 16- or 32-bit pixels described by masks, unpacked to 32-bit
  kFixed64,    // 64-bit linear fixed point, encoded to 32-bit sRGB with alpha
  kRle4,
  kRle8,
  kRle24,
  kHuffman,  // OS/2 1-bit modified Huffman
  kJpeg,     // an embedded JPEG stream, which says the rest itself
  kPng,      // an embedded PNG stream, likewise
};

inline bool IsEmbeddedStream(TBmpEncoding e) {
  return e == TBmpEncoding::kJpeg || e == TBmpEncoding::kPng;
}

// Whether the pixels are stored rows of a set length, rather than codes that say their own.
inline bool HasStoredRows(TBmpEncoding e) {
  return e == TBmpEncoding::kCopy || e == TBmpEncoding::kTwoBit || e == TBmpEncoding::kBitFields ||
         e == TBmpEncoding::kFixed64;
}

// A checked plan for decoding one file: what the bitmap will be and where its parts lie.
// Everything in it has passed the reader's checks and limits.
struct TBmpLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool topDown = false;
  int bitCount = 0;
  TBmpEncoding encoding = TBmpEncoding::kCopy;
  TPixelFormat format = TPixelFormat::pf24bit;
  bool alpha = false;
  TColorMasks masks;  // kBitFields only
  std::uint64_t paletteOffset = 0;
  std::uint32_t paletteCount = 0;  // entries to read, all inside the file
  int paletteEntrySize = 4;
  std::uint64_t pixelOffset = 0;  // inside the file
  std::uint64_t stride = 0;       // of a stored row, for the uncompressed encodings
};

// Rows are stored bottom-up, or top-down where the header's height is negative: the picture row
// (top first) that the file stores as its `i`th, which is also the stored place of picture row
// `i`.
inline std::uint64_t MapStoredRow(const TBmpLayout& layout, std::uint64_t i) {
  return layout.topDown ? i : static_cast<std::uint64_t>(layout.height) - 1 - i;
}

// Where the file holds its `i`th stored row of uncompressed pixels.
inline std::uint64_t StoredRowOffset(const TBmpLayout& layout, std::uint64_t i) {
  return layout.pixelOffset + i * layout.stride;
}

// The one validation step: checks the headers' values against each other, the file's size
// and the limits, and says how to decode. Raises EInvalidGraphic with the reason.
TBmpLayout ValidateBmp(const TBmpHeaders& headers);
