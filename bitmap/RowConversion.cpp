/*
 * Turns packed pixels into ARGB words in two stages: a constructor settles on one layout, then At
 * and Convert switch on it. Paletted pixels go through a table of ready-made colours, 24- and
 * 32-bit byte layouts are read directly, and the rest pass through ReadBits and the mask channels.
 * At and Convert spell out the same rules separately, so a change to one belongs in the other too.
 */
#include "bitmap/RowConversion.h"

#include "bitmap/LittleEndian.h"
#include "bitmap/PixelFormat.h"

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// Bits of the pixel at x: little-endian bytes for whole-byte pixels, most significant bits
// first for pixels that share or straddle bytes.
std::uint64_t ReadBits(const std::uint8_t* row, std::uint64_t x, int bits) {
  if (bits % 8 == 0) {
    return LoadLittleEndian(row + x * static_cast<std::uint64_t>(bits / 8), bits / 8);
  }
  // Bits are gathered one by one, so a pixel may cross a byte boundary. With 4-bit pixels, x = 1
  // covers bits 4 to 7, and a byte of 0x2A gives 0xA.
  std::uint64_t value = 0;
  const std::uint64_t first = x * static_cast<std::uint64_t>(bits);
  for (std::uint64_t bit = first; bit < first + static_cast<std::uint64_t>(bits); ++bit) {
    value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return value;
}

}  // namespace

TRowConverter::TRowConverter(int bitsPerPixel, std::span<const TPaletteEntry> palette)
    : kind_(TKind::kPaletted), bits_(bitsPerPixel) {
  for (std::size_t i = 0; i < palette.size() && i < palette_.size(); ++i) {
    palette_[i] = Argb(255, palette[i].red, palette[i].green, palette[i].blue);
  }
  // Filling the rest of the table with opaque black lets lookups go without a check against the
  // palette's real length.
  for (std::size_t i = palette.size(); i < palette_.size(); ++i) {
    palette_[i] = kOpaque;
  }
}

TRowConverter::TRowConverter(int bitsPerPixel, const TColorMasks& masks)
    : kind_(TKind::kMasked), bits_(bitsPerPixel), hasAlpha_(masks.alpha != 0), channels_(masks) {}

TRowConverter::TRowConverter(const TBitmap& bitmap) : TRowConverter(32, TColorMasks{}) {
  const TPixelFormat format = bitmap.PixelFormat();
  // The order matters: a custom layout may also be 32 bits wide, so it has to be caught before the
  // plain 32-bit test or its masks would be ignored. Branches that only set kind_ rely on the 32
  // bits given by the delegated constructor.
  if (IsPaletted(format)) {
    *this = TRowConverter(bitmap.BitsPerPixel(), bitmap.Palette());
  } else if (format == TPixelFormat::pfCustom) {
    *this = TRowConverter(bitmap.BitsPerPixel(), bitmap.CustomMasks());
  } else if (format == TPixelFormat::pf15bit || format == TPixelFormat::pf16bit) {
    *this = TRowConverter(16, FixedMasks(format, false));
  } else if (format == TPixelFormat::pf24bit) {
    kind_ = TKind::kBgr24;
    bits_ = 24;
  } else if (format == TPixelFormat::pf32bit && bitmap.AlphaChannel()) {
    kind_ = TKind::kBgra32;
    hasAlpha_ = true;
  } else if (bitmap.BitsPerPixel() == 32) {
    kind_ = TKind::kBgrx32;
  } else {  // a display of another depth: its pixels read as blue, green, red
    *this = TRowConverter(bitmap.BitsPerPixel(), FixedMasks(TPixelFormat::pfDevice, false));
  }
}

std::uint32_t TRowConverter::Masked(std::uint64_t pixel) const {
  return Argb(channels_.alpha.Scale(pixel), channels_.red.Scale(pixel),
              channels_.green.Scale(pixel), channels_.blue.Scale(pixel));
}

std::uint32_t TRowConverter::At(const std::uint8_t* row, std::uint64_t x) const {
  switch (kind_) {
    case TKind::kPaletted:
      // The mask keeps the index inside the 256 entries whatever bits_ is.
      return palette_[ReadBits(row, x, bits_) & 0xFF];
    case TKind::kBgr24: {
      const std::uint8_t* p = row + x * 3;
      return Argb(255, p[2], p[1], p[0]);
    }
    case TKind::kBgrx32:
      return Load32(row + x * 4) | kOpaque;
    case TKind::kBgra32:
      return Load32(row + x * 4);
    case TKind::kMasked:
      break;
  }
  return Masked(ReadBits(row, x, bits_));
}

void TRowConverter::Convert(const std::uint8_t* row, std::uint64_t x, std::size_t count,
                            std::uint32_t* out) const {
  switch (kind_) {
    case TKind::kPaletted:
      // Whole-byte indices need no bit extraction, so the common lookup skips ReadBits with the
      // same result.
      if (bits_ == 8) {
        for (std::size_t i = 0; i < count; ++i) {
          out[i] = palette_[row[x + i]];
        }
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          out[i] = palette_[ReadBits(row, x + i, bits_) & 0xFF];
        }
      }
      return;
    case TKind::kBgr24: {
      const std::uint8_t* p = row + x * 3;
      for (std::size_t i = 0; i < count; ++i, p += 3) {
        out[i] = Argb(255, p[2], p[1], p[0]);
      }
      return;
    }
    case TKind::kBgrx32:
    case TKind::kBgra32: {
      // One loop serves both layouts: OR with kOpaque overrides whatever the unused byte holds, OR
      // with 0 keeps the stored alpha.
      const std::uint32_t fill = kind_ == TKind::kBgrx32 ? kOpaque : 0;
      const std::uint8_t* p = row + x * 4;
      for (std::size_t i = 0; i < count; ++i, p += 4) {
        out[i] = Load32(p) | fill;
      }
      return;
    }
    case TKind::kMasked:
      break;
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = Masked(ReadBits(row, x + i, bits_));
  }
}
