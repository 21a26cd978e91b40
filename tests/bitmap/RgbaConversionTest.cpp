/*
 * Checks the conversion of whole bitmaps to 8-bit RGBA with literal expected pixels. Sized and
 * Custom make 3 x 2 bitmaps, and ExpectConverted writes one raw pixel value into each, converts it
 * and compares that pixel. The tables cover the fixed formats first, then the rounding of custom
 * channel widths.
 */
#include <gtest/gtest.h>

#include <array>
#include <span>

#include "bitmap/RgbaConversion.h"
#include "support/BitmapFixtures.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The output has four bytes a pixel and no row padding, so (2, 1) in a 3-wide image starts at byte
// (1 * 3 + 2) * 4 = 20.
Rgba RgbaAt(const TRgbaPixels& image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A 3 x 2 bitmap of the format, with a two-entry palette.
TBitmap Sized(TPixelFormat format, bool alpha = false) {
  const TPaletteEntry palette[] = {{1, 2, 3}, {10, 20, 30}};
  TBitmap bitmap;
  bitmap.SetPixelFormat(format);
  // Set after the format, so that these two entries replace the grey ramp a paletted format starts
  // with.
  bitmap.SetPalette(palette);
  bitmap.SetAlphaChannel(alpha);
  bitmap.SetSize(3, 2);
  return bitmap;
}

TBitmap Custom(int bits, const TColorMasks& masks) {
  TBitmap bitmap;
  bitmap.SetCustomFormat(bits, masks);
  bitmap.SetSize(3, 2);
  return bitmap;
}

struct TConversionCase {
  const char* name;
  TBitmap bitmap;
  std::uint64_t pixel;  // at (2, 1); every other pixel is zero
  Rgba expected;
};

void ExpectConverted(std::span<const TConversionCase> cases) {
  for (const TConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, so the pixel goes into a copy. (2, 1) is the last pixel, which a wrong
    // stride or column offset would miss.
    TBitmap bitmap = c.bitmap;
    SetPixel(bitmap, 2, 1, c.pixel);
    const TRgbaPixels image = ToRgba32(bitmap);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(RgbaAt(image, 2, 1), c.expected);
  }
}

// Formats without alpha must give 255 whatever their spare bits hold. In 5-5-5, 0x7C1F has red and
// blue at 31, which scale to 255.
TEST(ToRgba32, ConvertsEveryFormat) {
  const TConversionCase kCases[] = {
      {"device is BGRX", Sized(TPixelFormat::pfDevice), 0x80112233, {0x11, 0x22, 0x33, 255}},
      {"1-bit index 1", Sized(TPixelFormat::pf1bit), 1, {10, 20, 30, 255}},
      {"4-bit index beyond the palette is black", Sized(TPixelFormat::pf4bit), 9, {0, 0, 0, 255}},
      {"8-bit index 0", Sized(TPixelFormat::pf8bit), 0, {1, 2, 3, 255}},
      {"5-5-5", Sized(TPixelFormat::pf15bit), 0x7C1F, {255, 0, 255, 255}},
      {"5-6-5", Sized(TPixelFormat::pf16bit), 0x07E0, {0, 255, 0, 255}},
      {"24-bit is BGR", Sized(TPixelFormat::pf24bit), 0x112233, {0x11, 0x22, 0x33, 255}},
      {"32-bit ignores the fourth byte",
       Sized(TPixelFormat::pf32bit),
       0x00445566,
       {0x44, 0x55, 0x66, 255}},
      {"32-bit with alpha is straight",
       Sized(TPixelFormat::pf32bit, true),
       0x80445566,
       {0x44, 0x55, 0x66, 0x80}},
  };
  ExpectConverted(kCases);
}

// A channel value v scales to v * 255 / max, rounded to nearest. For 16 bits, 128 gives 0.498 and
// so 0, while 129 gives 0.502 and so 1; for 17 bits the same step falls between 257 and 258.
TEST(ToRgba32, ScalesCustomMasksToEightBits) {
  // Channels up to 16 bits are looked up, wider ones computed, and those beyond 56 bits, where
  // rounding would overflow, keep their top 8 bits; the first two must round alike.
  constexpr std::uint64_t kBits56 = (std::uint64_t{1} << 56) - 1;
  // The mask starts at bit 8, so the cases shift their green values left by 8.
  constexpr TColorMasks k17BitGreen{0, 0x1FFFF << 8, 0, 0};
  const TConversionCase kCases[] = {
      {"10-bit colours, 2-bit alpha",
       Custom(32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}),
       (0x3FFu << 20) | (0x200u << 10) | 0u | (1u << 30),
       {255, 128, 0, 85}},
      {"4-bit colours, no alpha", Custom(16, {0xF00, 0xF0, 0xF, 0}), 0x0F80, {255, 136, 0, 255}},
      {"16 bits just below half a step", Custom(16, {0xFFFF, 0, 0, 0}), 128, {0, 0, 0, 255}},
      {"16 bits at half a step", Custom(16, {0xFFFF, 0, 0, 0}), 129, {1, 0, 0, 255}},
      {"17 bits just below half a step", Custom(32, k17BitGreen), 257 << 8, {0, 0, 0, 255}},
      {"17 bits at half a step", Custom(32, k17BitGreen), 258 << 8, {0, 1, 0, 255}},
      {"17 bits halfway", Custom(32, k17BitGreen), 0x10000 << 8, {0, 128, 0, 255}},
      {"56 bits halfway", Custom(64, {0, 0, kBits56, 0}), std::uint64_t{1} << 55, {0, 0, 128, 255}},
      {"64 bits keep their top 8",
       Custom(64, {0, 0, 0, ~std::uint64_t{0}}),
       ~std::uint64_t{0} >> 1,
       {0, 0, 0, 127}},
  };
  ExpectConverted(kCases);
}

TEST(ToRgba32, EmptyBitmapGivesAnEmptyImage) {
  const TRgbaPixels image = ToRgba32(TBitmap());
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
