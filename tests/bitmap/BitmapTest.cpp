/*
 * Pins down what callers can observe of a bitmap: its empty start, row padding, resizing, refused
 * sizes, shared storage and palette defaults. The tests build bitmaps with the fixtures, change
 * one, then compare pixels, dimensions or palette with a snapshot or a literal. The sharing tests
 * also ask SharesImageWith, because equal pixels alone would not show when storage is split.
 */
#include <gtest/gtest.h>

#include <climits>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "support/BitmapFixtures.h"

namespace {

TEST(Bitmap, StartsEmptyInTheDeviceFormat) {
  const TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_THROW(static_cast<void>(bitmap.ConstScanLine(0)), EInvalidGraphicOperation);
}

// Row bytes are width times depth rounded up to a byte, and the stride rounds that up to a
// multiple of 4: 33 one-bit pixels need 5 bytes and a stride of 8.
TEST(Bitmap, RowsArePaddedToFourBytes) {
  const struct {
    TPixelFormat format;
    std::int32_t width;
    std::size_t rowBytes;
    std::size_t stride;
  } kCases[] = {
      {TPixelFormat::pf1bit, 1, 1, 4},     {TPixelFormat::pf1bit, 33, 5, 8},
      {TPixelFormat::pf4bit, 3, 2, 4},     {TPixelFormat::pf4bit, 9, 5, 8},
      {TPixelFormat::pf8bit, 5, 5, 8},     {TPixelFormat::pf15bit, 3, 6, 8},
      {TPixelFormat::pf16bit, 2, 4, 4},    {TPixelFormat::pf24bit, 1, 3, 4},
      {TPixelFormat::pf24bit, 5, 15, 16},  {TPixelFormat::pf32bit, 3, 12, 12},
      {TPixelFormat::pfDevice, 3, 12, 12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(FormatName(c.format) + " width " + std::to_string(c.width));
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    bitmap.SetSize(c.width, 2);
    EXPECT_EQ(bitmap.RowBytes(), c.rowBytes);
    EXPECT_EQ(bitmap.RowStride(), c.stride);
    // The signed difference also fixes the direction: row 1 lies after row 0 in memory.
    EXPECT_EQ(bitmap.ConstScanLine(1) - bitmap.ConstScanLine(0),
              static_cast<std::ptrdiff_t>(c.stride));
  }
}

TEST(Bitmap, ResizeKeepsFormatPaletteAndTheSharedArea) {
  TBitmap bitmap = MakePatterned(TPixelFormat::pf8bit, 4, 3);
  const TPaletteEntry palette[] = {{1, 2, 3}, {4, 5, 6}};
  bitmap.SetPalette(palette);
  const auto keptPixel = GetPixel(bitmap, 1, 1);
  // One side grows and the other shrinks. Pixel (1, 1) lies in both the old 4 x 3 and the new 2 x
  // 5 area and must survive, while row 4 is new and must read as zero.
  bitmap.SetHeight(5);
  bitmap.SetWidth(2);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 5);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(bitmap.Palette().size(), 2u);
  EXPECT_EQ(bitmap.Palette()[1], (TPaletteEntry{4, 5, 6}));
  EXPECT_EQ(GetPixel(bitmap, 1, 1), keptPixel);
  EXPECT_EQ(GetPixel(bitmap, 0, 4), 0u);
}

TEST(Bitmap, RefusedSizesLeaveTheBitmapUnchanged) {
  const struct {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    bool outOfMemory;
  } kCases[] = {
      {"negative width", -1, 2, false},
      {"negative height", 2, INT32_MIN, false},
      {"byte count overflows", INT32_MAX, INT32_MAX, true},
      {"more than the address space", INT32_MAX, 1 << 20, true},
  };
  // At 32 bits, INT32_MAX by 2^20 is about 2^53 bytes: the count fits in 64 bits, but no such
  // block can be had. Both kinds of refusal must come before size or pixels change.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap = MakePatterned(TPixelFormat::pf32bit, 3, 2);
    const auto before = Pixels(bitmap);
    if (c.outOfMemory) {
      EXPECT_THROW(bitmap.SetSize(c.width, c.height), EOutOfMemory);
    } else {
      EXPECT_THROW(bitmap.SetSize(c.width, c.height), EInvalidGraphicOperation);
    }
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Pixels(bitmap), before);
  }
}

TEST(Bitmap, ScanLineOutsideTheRowsRaisesWithTheIndex) {
  TBitmap bitmap = MakePatterned(TPixelFormat::pf24bit, 2, 3);
  // Height is 3, so -1 and 3 are the nearest rows outside; the two extremes catch index arithmetic
  // that wraps.
  for (const std::int32_t row : {-1, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(row);
    try {
      static_cast<void>(bitmap.ScanLine(row));
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(row)), std::string::npos) << e.what();
    }
  }
}

// Assign shares the image, and the first write through either bitmap must separate them without
// the other seeing it.
TEST(Bitmap, AssignSharesUntilEitherSideWrites) {
  TBitmap original = MakePatterned(TPixelFormat::pf32bit, 3, 2);
  original.SetAlphaChannel(true);
  TBitmap copy;
  copy.Assign(original);
  EXPECT_TRUE(copy.SharesImageWith(original));
  EXPECT_TRUE(copy.AlphaChannel());
  EXPECT_EQ(Pixels(copy), Pixels(original));

  static_cast<void>(copy.ConstScanLine(0));
  EXPECT_TRUE(copy.SharesImageWith(original)) << "reading must not unshare";

  const auto before = Pixels(original);
  SetPixel(copy, 0, 0, 0xDEADBEEF);
  EXPECT_FALSE(copy.SharesImageWith(original));
  EXPECT_EQ(Pixels(original), before);

  // Now the source is the one written to, so the new copy must keep the old pixels. The first
  // copy, already separate, keeps its own earlier write.
  TBitmap second;
  second.Assign(original);
  SetPixel(original, 1, 1, 0x01020304);
  EXPECT_EQ(Pixels(second), before);
  EXPECT_EQ(GetPixel(copy, 0, 0), 0xDEADBEEFu);
}

TEST(Bitmap, AssignCarriesFormatPaletteAndMasks) {
  TBitmap paletted = MakePatterned(TPixelFormat::pf4bit, 5, 1);
  const TPaletteEntry palette[] = {{9, 8, 7}};
  paletted.SetPalette(palette);
  TBitmap custom;
  // A 4-4-4-4 layout in red, green, blue, alpha order, with alpha in the top four bits.
  custom.SetCustomFormat(16, {0xF00, 0xF0, 0xF, 0xF000});
  custom.SetSize(2, 2);

  TBitmap target;
  target.Assign(paletted);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf4bit);
  ASSERT_EQ(target.Palette().size(), 1u);
  EXPECT_EQ(target.Palette()[0], palette[0]);
  target.Assign(custom);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pfCustom);
  EXPECT_EQ(target.BitsPerPixel(), 16);
  EXPECT_EQ(target.CustomMasks(), (TColorMasks{0xF00, 0xF0, 0xF, 0xF000}));
}

TEST(Bitmap, PalettedFormatsStartWithAGreyRamp) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf1bit);
  ASSERT_EQ(bitmap.Palette().size(), 2u);
  EXPECT_EQ(bitmap.Palette()[0], (TPaletteEntry{0, 0, 0}));
  EXPECT_EQ(bitmap.Palette()[1], (TPaletteEntry{255, 255, 255}));
  // Eight bits could index 256 entries, yet the two-entry palette is not extended or replaced.
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  EXPECT_EQ(bitmap.Palette().size(), 2u) << "an existing palette is kept";
}

}  // namespace
