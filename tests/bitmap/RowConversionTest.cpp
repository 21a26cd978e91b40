/*
 * Checks the row converter in two ways. The first test compares it with ToRgba32 for each start
 * and length within a row, over the fixed formats and several custom layouts; the second decodes
 * hand-written bytes without a bitmap. Both read pixels as 0xAARRGGBB.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bitmap/RgbaConversion.h"
#include "bitmap/RowConversion.h"
#include "support/BitmapFixtures.h"

namespace {

// What ToRgba32 makes of a pixel, as 0xAARRGGBB.
std::uint32_t Expected(const TRgbaPixels& rgba, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = rgba.pixels.data() + (static_cast<std::size_t>(y) * rgba.width + x) * 4;
  // The image holds red, green, blue, alpha bytes, so red and blue are shifted into place here
  // instead of the four bytes being read as one integer.
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

TBitmap Custom(int bits, const TColorMasks& masks, std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  bitmap.SetCustomFormat(bits, masks);
  bitmap.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The multiplication wraps modulo 2^64 and fills the high bits from x = 1 on, which gives
      // the wide channels varied values; column 0 holds just the row number.
      SetPixel(bitmap, x, y, (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15u) ^ y);
    }
  }
  return bitmap;
}

// Every span of every row, against the whole-picture conversion, so that the fast paths and
// bit offsets inside a byte agree with it for every format.
TEST(RowConverter, EverySpanOfEveryFormatMatchesTheWholePictureConversion) {
  std::vector<std::pair<std::string, TBitmap>> cases;
  for (const TPixelFormat format : kSizedFormats) {
    TBitmap bitmap = MakePatterned(format, 13, 3);
    const TPaletteEntry palette[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 99, 199}};
    bitmap.SetPalette(palette);  // shorter than most depths index: the rest is black
    cases.emplace_back(FormatName(format), bitmap);
  }
  TBitmap alpha = MakePatterned(TPixelFormat::pf32bit, 13, 3);
  alpha.SetAlphaChannel(true);
  cases.emplace_back("32 bits with alpha", alpha);
  // Thirteen pixels of 12 bits take 156 bits, so odd pixels start in the middle of a byte.
  cases.emplace_back("custom 12 bits straddling bytes",
                     Custom(12, {0xF00, 0x0F0, 0x00F, 0}, 13, 3));
  cases.emplace_back("custom 16 bits with alpha",
                     Custom(16, {0xF000, 0x0F00, 0x00F0, 0x000F}, 13, 3));
  cases.emplace_back("custom 64 bits, wide channels and alpha",
                     Custom(64, {0xFFFF, 0xFFFF0000, 0xFFFF00000000, 0xFFFF000000000000}, 13, 3));
  cases.emplace_back("custom 3 bits, no blue", Custom(3, {0x4, 0x3, 0, 0}, 13, 3));
  for (const auto& [name, bitmap] : cases) {
    SCOPED_TRACE(name);
    const TRgbaPixels rgba = ToRgba32(bitmap);
    const TRowConverter converter(bitmap);
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* row = bitmap.ConstScanLine(y);
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
        ASSERT_EQ(converter.At(row, static_cast<std::uint64_t>(x)), Expected(rgba, x, y))
            << "pixel " << x << "," << y;
        // Starts at 0, since an empty span is valid and must write nothing.
        for (std::int32_t count = 0; x + count <= bitmap.Width(); ++count) {
          // The extra last element is a guard: it must still hold its fill value after the call,
          // also when count is 0.
          std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
          converter.Convert(row, static_cast<std::uint64_t>(x), static_cast<std::size_t>(count),
                            out.data());
          for (std::int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[static_cast<std::size_t>(i)], Expected(rgba, x + i, y))
                << "span " << x << "+" << count << " at " << i;
          }
          ASSERT_EQ(out.back(), 0xDEADBEEF) << "written past the span";
        }
      }
    }
    // The case names matter here: a name contains "alpha" exactly when its converter must report
    // alpha, so keep to that when adding or renaming cases.
    EXPECT_EQ(converter.HasAlpha(), name.find("alpha") != std::string::npos);
  }
}

// A stored layout described only by its depth and palette or masks, as a file holds it.
TEST(RowConverter, ReadsStoredRowsDescribedByDepthAndPaletteOrMasks) {
  const TPaletteEntry palette[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const TRowConverter twoBit(2, palette);
  // Pixels come from the high bits down: the first byte gives 0, 1, 2, 3, and the fifth pixel is
  // the top two bits of the second byte, 3.
  const std::uint8_t indices[] = {0b00011011, 0b11000000};
  const std::uint32_t expected[] = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0A0B0C};
  std::uint32_t out[5];
  twoBit.Convert(indices, 0, 5, out);
  EXPECT_EQ(std::vector(out, out + 5), std::vector(expected, expected + 5));

  // The bytes 1F 80 are little-endian 0x801F: the one-bit alpha is set and scales to 255, and blue
  // is at its maximum of 31.
  const TRowConverter masked(16, TColorMasks{0x7C00, 0x03E0, 0x001F, 0x8000});
  const std::uint8_t pixel[] = {0x1F, 0x80};  // opaque blue
  EXPECT_EQ(masked.At(pixel, 0), 0xFF0000FFu);
  EXPECT_TRUE(masked.HasAlpha());
}

}  // namespace
