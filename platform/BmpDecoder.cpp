/*
 * Turns the bytes of a BMP file into a bitmap in three steps: the headers are parsed and validated
 * into a layout, a bitmap is prepared from that layout, and the row decoder for its encoding fills
 * in the pixels. The layout drives every later step, so offsets, counts and sizes are not checked
 * again here.
 */
#include "platform/BmpDecoder.h"

#include <vector>

#include "platform/BmpHeaders.h"
#include "platform/BmpLayout.h"
#include "platform/BmpRows.h"

namespace {

// The palette padded with black to all the indices the format has, so that no index in the
// pixels can point past it.
std::vector<TPaletteEntry> ReadPalette(std::span<const std::uint8_t> file, const TBmpLayout& layout,
                                       int formatBits) {
  // paletteCount must not exceed this size, as the loop below writes without a check.
  std::vector<TPaletteEntry> palette(std::size_t{1} << formatBits);
  const std::uint8_t* p = file.data() + layout.paletteOffset;
  for (std::uint32_t i = 0; i < layout.paletteCount; ++i, p += layout.paletteEntrySize) {
    // The file stores blue first, so the three bytes are taken in reverse; a fourth byte, where
    // entries have one, is skipped by the step.
    palette[i] = {p[2], p[1], p[0]};
  }
  return palette;
}

bool IsPaletted(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit ||
         format == TPixelFormat::pf8bit;
}

TBitmap NewBitmap(std::span<const std::uint8_t> file, const TBmpLayout& layout) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(layout.format);
  if (IsPaletted(layout.format)) {
    // The bitmap's own depth counts, not the file's: 2-bit pixels are widened to 4 bits, so their
    // palette needs 16 entries.
    bitmap.SetPalette(ReadPalette(file, layout, bitmap.BitsPerPixel()));
  }
  bitmap.SetAlphaChannel(layout.alpha);
  bitmap.SetSize(layout.width, layout.height);
  return bitmap;
}

void DecodePixels(const TBmpLayout& layout, std::span<const std::uint8_t> pixels, TBitmap& bitmap) {
  switch (layout.encoding) {
    case TBmpEncoding::kCopy:
      return DecodeCopiedRows(layout, pixels, bitmap);
    case TBmpEncoding::kTwoBit:
      return DecodeTwoBitRows(layout, pixels, bitmap);
    case TBmpEncoding::kBitFields:
      return DecodeBitFieldRows(layout, pixels, bitmap);
    case TBmpEncoding::kFixed64:
      return DecodeFixed64Rows(layout, pixels, bitmap);
    case TBmpEncoding::kRle4:
    case TBmpEncoding::kRle8:
    case TBmpEncoding::kRle24:
      return DecodeRleRows(layout, pixels, bitmap);
  }
}

}  // namespace

TBitmap DecodeBmp(std::span<const std::uint8_t> file) {
  // An empty file is no error and gives a default bitmap; the headers are not parsed.
  if (file.empty()) {
    return TBitmap();
  }
  const TBmpLayout layout = ValidateBmp(ParseBmpHeaders(file));
  TBitmap bitmap = NewBitmap(file, layout);
  // subspan requires pixelOffset to lie within the file, so this relies on the validated layout.
  DecodePixels(layout, file.subspan(static_cast<std::size_t>(layout.pixelOffset)), bitmap);
  return bitmap;
}
