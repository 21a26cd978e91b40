/*
 * Pins down how many bytes a pixel takes in each format, the numbering of the formats and the
 * refusal of a custom layout. The size cases set a format but no width or height, so the answer
 * must come from the format alone.
 */
#include <gtest/gtest.h>

#include "imaging/ImgFlip.h"
#include "support/BitmapFixtures.h"

namespace {

TEST(GetBytesPerPixel, GivesWholeBytesForEverySizedFormat) {
  const struct {
    TPixelFormat format;
    // Formats below eight bits still count as one byte, and 15 bits round up to two.
    std::int32_t bytes;
  } kCases[] = {
      {TPixelFormat::pfDevice, 4}, {TPixelFormat::pf1bit, 1},  {TPixelFormat::pf4bit, 1},
      {TPixelFormat::pf8bit, 1},   {TPixelFormat::pf15bit, 2}, {TPixelFormat::pf16bit, 2},
      {TPixelFormat::pf24bit, 3},  {TPixelFormat::pf32bit, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(FormatName(c.format));
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    EXPECT_EQ(GetBytesPerPixel(bitmap), c.bytes);
  }
}

// No format is set here, so both checks rest on what the default constructor leaves behind.
TEST(GetBytesPerPixel, NeverLoadedBitmapUsesTheDisplayDepth) {
  const TBitmap bitmap;
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(GetBytesPerPixel(bitmap), 4);
}

// Pinning 0, 4 and 8 catches a format added or removed between them.
TEST(GetBytesPerPixel, FormatOrdinalsAreFixed) {
  EXPECT_EQ(static_cast<int>(TPixelFormat::pfDevice), 0);
  EXPECT_EQ(static_cast<int>(TPixelFormat::pf15bit), 4);
  EXPECT_EQ(static_cast<int>(TPixelFormat::pfCustom), 8);
}

// Every transform, and the size rule itself, refuses a custom layout with the same message and
// leaves the picture as it was.
TEST(GetBytesPerPixel, CustomFormatIsRefusedAndLeftUnchanged) {
  using Transform = void (*)(TBitmap&);
  const struct {
    const char* name;
    Transform run;
  } kCases[] = {
      {"GetBytesPerPixel", [](TBitmap& b) { static_cast<void>(GetBytesPerPixel(b)); }},
      {"FlipTopBottom", FlipTopBottom},
      {"FlipLeftRight", FlipLeftRight},
      {"RotateCounterClockwise", RotateCounterClockwise},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    bitmap.SetCustomFormat(32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000});
    bitmap.SetSize(3, 2);
    SetPixel(bitmap, 0, 0, 0x12345678);
    // The marks differ and sit in opposite corners, so a flip or turn begun before the refusal
    // would show in the comparison.
    SetPixel(bitmap, 2, 1, 0x9ABCDEF0);
    const auto before = Pixels(bitmap);
    try {
      c.run(bitmap);
      // A non-fatal failure, so the checks on the bitmap below still run.
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidPixelFormat& e) {
      EXPECT_STREQ(e.what(), "Bitmap pixelformat is unknown.");
    }
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfCustom);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Pixels(bitmap), before);
  }
}

}  // namespace
