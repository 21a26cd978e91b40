/*
 * Checks the in-place reversal of a row's pixels, and then the two mirrors built on whole
 * pictures, against results worked out pixel by pixel. The picture tests build a patterned bitmap,
 * keep its pixels or a copy from before, run a mirror and compare. Since bitmaps can share one
 * image, the later tests also check that mirroring one of them leaves the others' pixels as they
 * were, and that the route for shared pictures ends in the same stored bytes as the route in
 * place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/ImgFlip.h"
#include "support/BitmapFixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReverseRowPixels, ReversesWholePixelsKeepingTheirBytes) {
  const struct {
    const char* name;
    Bytes row;
    // How much of the row takes part, which may be less than the array holds: with 2 of the 4
    // bytes {1, 2, 3, 4} the result is {2, 1, 3, 4}, so a write past the length shows in the tail.
    std::int32_t rowBytes;
    // Only whole pixels move: 7 bytes at 3 a pixel are two pixels, which trade places, and a
    // seventh byte that stays. A size of 0 must leave the row as it is.
    std::int32_t pixelBytes;
    Bytes expected;
  } kCases[] = {
      {"two pixels", {1, 2}, 2, 1, {2, 1}},
      {"six one-byte pixels", {'A', 'B', 'C', 'D', 'E', 'F'}, 6, 1, {'F', 'E', 'D', 'C', 'B', 'A'}},
      {"three two-byte pixels",
       {'A', 'B', 'C', 'D', 'E', 'F'},
       6,
       2,
       {'E', 'F', 'C', 'D', 'A', 'B'}},
      {"three-byte pixels", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 3, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
      {"bytes past the last whole pixel stay", {1, 2, 3, 4, 5, 6, 7}, 7, 3, {4, 5, 6, 1, 2, 3, 7}},
      {"length limits the reversal", {1, 2, 3, 4}, 2, 1, {2, 1, 3, 4}},
      {"one pixel", {1, 2, 3, 4}, 4, 4, {1, 2, 3, 4}},
      {"empty row", {1, 2}, 0, 1, {1, 2}},
      {"no pixel size", {1, 2}, 2, 0, {1, 2}},
  };
  // Taken by value because the reversal works in place and the table is const.
  for (auto c : kCases) {
    SCOPED_TRACE(c.name);
    ReverseRowPixels(c.row.data(), c.rowBytes, c.pixelBytes);
    EXPECT_EQ(c.row, c.expected);
  }
}

TEST(FlipTopBottom, ExchangesRowPairsAndKeepsTheMiddleRow) {
  // Odd heights have a middle row and even ones do not: at height 5 rows 0 and 4 trade places, as
  // do 1 and 3, while row 2 stays.
  for (const std::int32_t height : {1, 2, 4, 5}) {
    for (const TPixelFormat format : kSizedFormats) {
      SCOPED_TRACE(FormatName(format) + " height " + std::to_string(height));
      const TBitmap original = MakePatterned(format, 7, height);
      TBitmap flipped = original;
      FlipTopBottom(flipped);
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
          ASSERT_EQ(GetPixel(flipped, x, y), GetPixel(original, x, height - 1 - y));
        }
      }
      EXPECT_TRUE(PaddingIntact(flipped));
    }
  }
}

// Widths up to 9 cover the partly used last byte of every packed row.
TEST(FlipLeftRight, MirrorsEveryRowExactlyInEveryFormat) {
  for (std::int32_t width = 1; width <= 9; ++width) {
    for (const TPixelFormat format : kSizedFormats) {
      SCOPED_TRACE(FormatName(format) + " width " + std::to_string(width));
      const TBitmap original = MakePatterned(format, width, 3);
      TBitmap mirrored = original;
      FlipLeftRight(mirrored);
      for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          // At width 9 and 1 bit a pixel, x = 0 must show pixel 8, which lies in the row's second
          // byte, so bits have to cross byte borders.
          ASSERT_EQ(GetPixel(mirrored, x, y), GetPixel(original, width - 1 - x, y));
        }
      }
      EXPECT_TRUE(PaddingIntact(mirrored));
    }
  }
}

TEST(Mirrors, TwiceGiveBackTheOriginalAndKeepFormatAndPalette) {
  using Transform = void (*)(TBitmap&);
  for (const Transform mirror : {Transform{FlipTopBottom}, Transform{FlipLeftRight}}) {
    for (const TPixelFormat format : kSizedFormats) {
      SCOPED_TRACE(FormatName(format));
      TBitmap bitmap = MakePatterned(format, 37, 11);
      const auto before = Pixels(bitmap);
      // Copied out before the first mirror, so that the later comparison does not read the
      // bitmap's own palette twice.
      const std::vector<TPaletteEntry> palette(bitmap.Palette().begin(), bitmap.Palette().end());
      mirror(bitmap);
      // Without this a mirror that does nothing would pass, as it too gives back the original
      // after two calls.
      EXPECT_NE(Pixels(bitmap), before);
      mirror(bitmap);
      EXPECT_EQ(Pixels(bitmap), before);
      EXPECT_EQ(bitmap.PixelFormat(), format);
      EXPECT_EQ(std::vector<TPaletteEntry>(bitmap.Palette().begin(), bitmap.Palette().end()),
                palette);
      EXPECT_TRUE(PaddingIntact(bitmap));
    }
  }
}

TEST(Mirrors, LeaveEmptyAndDegeneratePicturesUnchanged) {
  const struct {
    std::int32_t width;
    std::int32_t height;
  } kSizes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 4}, {4, 1}, {1, 1}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TBitmap bitmap = MakePatterned(TPixelFormat::pf24bit, size.width, size.height);
    const auto before = Pixels(bitmap);
    // Each mirror runs only where it has nothing to exchange: 1 x 4 is mirrored left to right but
    // not top to bottom, which would reorder its rows, and 0 x 0 and 1 x 1 go through both.
    if (size.width <= 1) {
      FlipLeftRight(bitmap);
    }
    if (size.height <= 1) {
      FlipTopBottom(bitmap);
    }
    EXPECT_EQ(bitmap.Width(), size.width);
    EXPECT_EQ(bitmap.Height(), size.height);
    EXPECT_EQ(Pixels(bitmap), before);
  }
}

TEST(Mirrors, LeaveAnAssignedCopyAlone) {
  using Transform = void (*)(TBitmap&);
  for (const Transform mirror : {Transform{FlipTopBottom}, Transform{FlipLeftRight}}) {
    TBitmap original = MakePatterned(TPixelFormat::pf16bit, 5, 4);
    TBitmap copy;
    copy.Assign(original);
    const auto before = Pixels(copy);
    mirror(original);
    EXPECT_EQ(Pixels(copy), before);
    // Shows that the mirror did change its own picture, so the copy's unchanged pixels mean
    // something.
    EXPECT_NE(Pixels(original), before);
  }
}

// All of a row's storage: its pixels, the bits after the last one and the alignment bytes.
Bytes StoredRows(const TBitmap& bitmap) {
  // Reads on from row 0 through every stride, so it needs at least one row and rows stored one
  // after another from the top.
  const std::uint8_t* rows = bitmap.ConstScanLine(0);
  return Bytes(rows, rows + bitmap.RowStride() * static_cast<std::size_t>(bitmap.Height()));
}

// A mirror of a shared picture writes its own storage in one pass; it must leave exactly the
// bytes that the mirror in place of a private copy leaves. Odd sizes, packed rows whose last
// byte is partly used, and pictures large enough for streaming stores (from 4 MiB), one with
// rows over 64 KiB.
TEST(Mirrors, OfASharedPictureLeaveTheBytesOfAMirrorInPlace) {
  using Transform = void (*)(TBitmap&);
  // The last size has rows of 16411 * 4 = 65644 bytes, just over 65536, and 70 of them make
  // 4595080 bytes, past the 4194304 of 4 MiB.
  const struct {
    TPixelFormat format;  // pfDevice: every sized format
    std::int32_t width;
    std::int32_t height;
  } kCases[] = {{TPixelFormat::pfDevice, 2, 2},     {TPixelFormat::pfDevice, 37, 11},
                {TPixelFormat::pfDevice, 1003, 5},  {TPixelFormat::pf1bit, 6007, 6001},
                {TPixelFormat::pf4bit, 3001, 2999}, {TPixelFormat::pf24bit, 1201, 1199},
                {TPixelFormat::pf32bit, 16411, 70}};
  for (const Transform mirror : {Transform{FlipTopBottom}, Transform{FlipLeftRight}}) {
    for (const auto& c : kCases) {
      for (const TPixelFormat format : kSizedFormats) {
        if (c.format != TPixelFormat::pfDevice && c.format != format) {
          continue;
        }
        const auto size = c;
        SCOPED_TRACE(FormatName(format) + " " + std::to_string(size.width) + " x " +
                     std::to_string(size.height));
        TBitmap shared = MakePatterned(format, size.width, size.height);
        TBitmap inPlace = shared;
        static_cast<void>(inPlace.ScanLine(0));  // private before the mirror
        // Must exist before the mirror runs: it keeps the image of the first picture shared, now
        // that the other copy has storage of its own.
        const TBitmap sharer = shared;
        const Bytes original = StoredRows(shared);
        mirror(shared);
        mirror(inPlace);
        EXPECT_FALSE(shared.SharesImageWith(sharer));
        EXPECT_EQ(StoredRows(sharer), original);
        // Compares whole strides, so differing bits after the last pixel or differing alignment
        // bytes fail here even where all pixels agree.
        ASSERT_EQ(StoredRows(shared), StoredRows(inPlace));
        EXPECT_EQ(shared.PixelFormat(), format);
        EXPECT_TRUE(std::equal(shared.Palette().begin(), shared.Palette().end(),
                               sharer.Palette().begin(), sharer.Palette().end()));
      }
    }
  }
}

}  // namespace
