/*
 * Checks that ToQImage gives a QImage with the same colours as a TBitmap in many pixel formats,
 * and that it wraps the bitmap's rows or copies them as the table expects. Patterned builds a 13
 * by 5 bitmap, SetFourthBytes may then overwrite every fourth byte, and the table test compares
 * image and bitmap pixel by pixel. The other tests cover how long the rows live and what an empty
 * bitmap gives.
 */
#include <gtest/gtest.h>

#include "support/BitmapFixtures.h"
#include "support/GuiHelpers.h"
#include "view/QtImage.h"

namespace {

TBitmap Patterned(TPixelFormat format, bool alpha) {
  TBitmap bitmap;
  if (format == TPixelFormat::pfCustom) {
    bitmap.SetCustomFormat(16, {0xF000, 0x0F00, 0x00F0, 0x000F});
    bitmap.SetSize(13, 5);
    for (std::int32_t y = 0; y < 5; ++y) {
      for (std::int32_t x = 0; x < 13; ++x) {
        // The largest value, at x 12 and y 4, is 49188 + 3908 = 53096, which still fits the 16
        // bits of a pixel.
        SetPixel(bitmap, x, y, static_cast<std::uint64_t>(x * 4099 + y * 977));
      }
    }
    return bitmap;
  }
  bitmap = MakePatterned(format, 13, 5);
  const TPaletteEntry palette[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 99, 199}};
  bitmap.SetPalette(palette);  // shorter than 8 bits can index: the rest shows black
  bitmap.SetAlphaChannel(alpha);
  return bitmap;
}

void SetFourthBytes(TBitmap& bitmap, std::uint8_t value) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      // Right only for four bytes a pixel, so the table sets a fourthByte of 0 or more for
      // pfDevice and pf32bit alone.
      row[x * 4 + 3] = value;
    }
  }
}

TEST(ToQImage, ShowsEveryFormatAsItsRgbaAndWrapsRowsWhereQtHasTheLayout) {
  const struct {
    const char* name;
    TPixelFormat format;
    bool alpha;
    int fourthByte;  // -1: as patterned
    bool sharesRows;
  } kCases[] = {
      {"device, fourth byte unused", TPixelFormat::pfDevice, false, -1, false},
      {"device, fourth byte 0xFF", TPixelFormat::pfDevice, false, 0xFF, true},
      {"1 bit", TPixelFormat::pf1bit, false, -1, true},
      {"4 bits", TPixelFormat::pf4bit, false, -1, false},
      {"8 bits", TPixelFormat::pf8bit, false, -1, true},
      {"15 bits", TPixelFormat::pf15bit, false, -1, true},
      {"16 bits", TPixelFormat::pf16bit, false, -1, true},
      {"24 bits", TPixelFormat::pf24bit, false, -1, true},
      {"32 bits, fourth byte zero", TPixelFormat::pf32bit, false, 0, false},
      {"32 bits, fourth byte 0xFF", TPixelFormat::pf32bit, false, 0xFF, true},
      {"32 bits with alpha", TPixelFormat::pf32bit, true, -1, true},
      {"custom masks with alpha", TPixelFormat::pfCustom, false, -1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap = Patterned(c.format, c.alpha);
    if (c.fourthByte >= 0) {
      SetFourthBytes(bitmap, static_cast<std::uint8_t>(c.fourthByte));
    }
    const QImage image = ToQImage(bitmap);
    ASSERT_EQ(image.size(), QSize(13, 5));
    // Qt widens 5- and 6-bit channels by repeating their top bits, ToRgba32 by rounding: the
    // two may differ by one.
    const int tolerance =
        c.format == TPixelFormat::pf15bit || c.format == TPixelFormat::pf16bit ? 1 : 0;
    const std::vector<QRgb> shown = Colours(image, image.rect());
    const std::vector<QRgb> expected = Colours(bitmap);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      ASSERT_TRUE(Near(shown[i], expected[i], tolerance))
          << "pixel " << i << ": " << std::hex << shown[i] << " for " << expected[i];
    }
    // The colours match whether rows are wrapped or copied, so only the address of the first row
    // tells the two apart. ConstScanLine is used because asking for a writable row would detach
    // the bitmap from the image.
    EXPECT_EQ(image.constBits() == bitmap.ConstScanLine(0), c.sharesRows);
    // Drawn onto a surface with alpha, a picture without alpha stays opaque.
    if (!c.alpha && c.format != TPixelFormat::pfCustom) {
      EXPECT_FALSE(image.hasAlphaChannel());
    }
  }
}

TEST(ToQImage, KeepsItsRowsWhenTheBitmapChangesOrGoes) {
  QImage image;
  std::vector<QRgb> before;
  {
    // The block ends the bitmap's life before the last comparison, so the image must keep its rows
    // alive and not merely point at them.
    TBitmap bitmap = MakeColourful(6, 3);
    image = ToQImage(bitmap);
    before = Colours(bitmap);
    bitmap.ScanLine(0)[0] = 0x55;  // copy on write: the image keeps the old rows
    EXPECT_NE(image.constBits(), bitmap.ConstScanLine(0));
  }
  EXPECT_EQ(Colours(image, image.rect()), before);
}

TEST(ToQImage, AnEmptyBitmapGivesANullImage) {
  EXPECT_TRUE(ToQImage(TBitmap()).isNull());
  TBitmap tall;
  tall.SetPixelFormat(TPixelFormat::pf24bit);
  // One side of zero is enough to make a bitmap empty, even with a format and a height set.
  tall.SetSize(0, 5);
  EXPECT_TRUE(ToQImage(tall).isNull());
}

}  // namespace
