#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/Bitmap.h"
#include "bitmap/ColorMasks.h"

// How a row's stored pixels become colours, for any span of any row: built once per picture,
// it reads straight from row bytes, so a view converts only what it shows and a preview only
// the pixels it samples. Colours are 0xAARRGGBB words with straight alpha (Qt's ARGB32 on this
// machine), 255 where the picture has no alpha; palette indices beyond the palette give black.
class TRowConverter {
 public:
  enum class TKind : std::uint8_t {
    kPaletted,  // indices of 1, 2, 4 or 8 bits, leftmost pixel in the most significant bits
    kBgr24,     // blue, green, red
    kBgrx32,    // blue, green, red, unused
    kBgra32,    // blue, green, red, straight alpha
    kMasked,    // any other width read little-endian, channels where the masks say
  };

  // The layout of the bitmap's own rows.
  explicit TRowConverter(const TBitmap& bitmap);
  // Stored rows of `bitsPerPixel`-bit palette indices.
  TRowConverter(int bitsPerPixel, std::span<const TPaletteEntry> palette);
  // Stored rows of `bitsPerPixel`-bit pixels described by masks.
  TRowConverter(int bitsPerPixel, const TColorMasks& masks);

  TKind Kind() const noexcept { return kind_; }
  int BitsPerPixel() const noexcept { return bits_; }
  bool HasAlpha() const noexcept { return hasAlpha_; }
  // The colour of palette index i (kPaletted only).
  std::uint32_t PaletteColour(std::size_t i) const noexcept { return palette_[i & 0xFF]; }

  // Pixels x .. x + count - 1 of `row`; the row must hold them.
  void Convert(const std::uint8_t* row, std::uint64_t x, std::size_t count,
               std::uint32_t* out) const;
  std::uint32_t At(const std::uint8_t* row, std::uint64_t x) const;

 private:
  std::uint32_t Masked(std::uint64_t pixel) const;

  TKind kind_ = TKind::kMasked;
  int bits_ = 32;
  bool hasAlpha_ = false;
  std::array<std::uint32_t, 256> palette_{};
  TMaskChannels channels_{TColorMasks{}};
};
