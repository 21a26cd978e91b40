#include <gtest/gtest.h>

#include <array>

#include "bitmap/RgbaConversion.h"
#include "support/BitmapFixtures.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba RgbaAt(const TRgbaPixels& image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(ToRgba32, ConvertsEveryFormat) {
  const struct {
    const char* name;
    TPixelFormat format;
    bool alpha;
    std::uint64_t pixel;
    Rgba expected;
  } kCases[] = {
      {"device is BGRX", TPixelFormat::pfDevice, false, 0x80112233, {0x11, 0x22, 0x33, 255}},
      {"1-bit index 1", TPixelFormat::pf1bit, false, 1, {10, 20, 30, 255}},
      {"4-bit index beyond the palette is black", TPixelFormat::pf4bit, false, 9, {0, 0, 0, 255}},
      {"8-bit index 0", TPixelFormat::pf8bit, false, 0, {1, 2, 3, 255}},
      {"5-5-5", TPixelFormat::pf15bit, false, 0x7C1F, {255, 0, 255, 255}},
      {"5-6-5", TPixelFormat::pf16bit, false, 0x07E0, {0, 255, 0, 255}},
      {"24-bit is BGR", TPixelFormat::pf24bit, false, 0x112233, {0x11, 0x22, 0x33, 255}},
      {"32-bit ignores the fourth byte",
       TPixelFormat::pf32bit,
       false,
       0x00445566,
       {0x44, 0x55, 0x66, 255}},
      {"32-bit with alpha is straight",
       TPixelFormat::pf32bit,
       true,
       0x80445566,
       {0x44, 0x55, 0x66, 0x80}},
  };
  const TPaletteEntry palette[] = {{1, 2, 3}, {10, 20, 30}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    bitmap.SetPalette(palette);
    bitmap.SetAlphaChannel(c.alpha);
    bitmap.SetSize(3, 2);
    SetPixel(bitmap, 2, 1, c.pixel);
    const TRgbaPixels image = ToRgba32(bitmap);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(RgbaAt(image, 2, 1), c.expected);
  }
}

TEST(ToRgba32, ScalesCustomMasksToEightBits) {
  TBitmap bitmap;
  bitmap.SetCustomFormat(32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000});
  bitmap.SetSize(1, 1);
  SetPixel(bitmap, 0, 0, (0x3FFu << 20) | (0x200u << 10) | 0u | (1u << 30));
  EXPECT_EQ(RgbaAt(ToRgba32(bitmap), 0, 0), (Rgba{255, 128, 0, 85}));

  TBitmap noAlpha;
  noAlpha.SetCustomFormat(16, {0xF00, 0xF0, 0xF, 0});
  noAlpha.SetSize(1, 1);
  SetPixel(noAlpha, 0, 0, 0x0F80);
  EXPECT_EQ(RgbaAt(ToRgba32(noAlpha), 0, 0), (Rgba{255, 136, 0, 255}));
}

TEST(ToRgba32, ScalesChannelsOfEveryWidthAlike) {
  // Channels up to 16 bits are looked up, wider ones computed, and those beyond 56 bits, where
  // rounding would overflow, keep their top 8 bits; the first two must round alike.
  constexpr std::uint64_t kBits56 = (std::uint64_t{1} << 56) - 1;
  const struct {
    const char* name;
    int bits;
    TColorMasks masks;
    std::uint64_t pixel;
    Rgba expected;
  } kCases[] = {
      {"16 bits just below half a step", 16, {0xFFFF, 0, 0, 0}, 128, {0, 0, 0, 255}},
      {"16 bits at half a step", 16, {0xFFFF, 0, 0, 0}, 129, {1, 0, 0, 255}},
      {"17 bits just below half a step", 32, {0, 0x1FFFF << 8, 0, 0}, 257 << 8, {0, 0, 0, 255}},
      {"17 bits at half a step", 32, {0, 0x1FFFF << 8, 0, 0}, 258 << 8, {0, 1, 0, 255}},
      {"17 bits halfway", 32, {0, 0x1FFFF << 8, 0, 0}, 0x10000 << 8, {0, 128, 0, 255}},
      {"56 bits halfway", 64, {0, 0, kBits56, 0}, std::uint64_t{1} << 55, {0, 0, 128, 255}},
      {"64 bits keep their top 8",
       64,
       {0, 0, 0, ~std::uint64_t{0}},
       ~std::uint64_t{0} >> 1,
       {0, 0, 0, 127}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    bitmap.SetCustomFormat(c.bits, c.masks);
    bitmap.SetSize(1, 1);
    SetPixel(bitmap, 0, 0, c.pixel);
    EXPECT_EQ(RgbaAt(ToRgba32(bitmap), 0, 0), c.expected);
  }
}

TEST(ToRgba32, EmptyBitmapGivesAnEmptyImage) {
  const TRgbaPixels image = ToRgba32(TBitmap());
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
