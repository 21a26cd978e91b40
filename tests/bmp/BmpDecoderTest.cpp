#include <gtest/gtest.h>

#include <cstring>

#include "BmpCases.h"
#include "BmpFormatCases.h"
#include "BmpShrinking.h"
#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/BmpDecoder.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"
#include "support/ProcessMemory.h"

namespace {

TEST(DecodeBmp, AcceptedFilesGiveExactPixels) {
  for (const TAcceptedBmp& c : AcceptedBmps()) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap = DecodeBmp(c.file));
    EXPECT_EQ(FormatName(bitmap.PixelFormat()), FormatName(c.format));
    EXPECT_EQ(bitmap.AlphaChannel(), c.alpha);
    ASSERT_EQ(bitmap.Width(), c.width);
    ASSERT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(Hex(RgbaPixels(bitmap)), Hex(c.rgba));
  }
}

TEST(DecodeBmp, PalettesCoverEveryIndexOfTheirDepth) {
  for (const TAcceptedBmp& c : AcceptedBmps()) {
    const TBitmap bitmap = DecodeBmp(c.file);
    const int bits = bitmap.BitsPerPixel();
    if (bits <= 8) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(bitmap.Palette().size(), std::size_t{1} << bits);
    }
  }
}

TEST(DecodeBmp, RefusedFilesSayWhy) {
  for (const TRefusedBmp& c : RefusedBmps()) {
    SCOPED_TRACE(c.name);
    try {
      DecodeBmp(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
  }
}

TEST(DecodeBmp, EmptyInputGivesAnEmptyBitmap) {
  const TBitmap bitmap = DecodeBmp({});
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(FormatName(bitmap.PixelFormat()), "pfDevice");
}

// Every prefix of a valid file is refused while it ends before the pixels, and from the first
// pixel byte on loads at full size, each pixel as in the whole file or still zero, and the bytes
// that pad the rows zero.
TEST(DecodeBmp, EveryPrefixIsRefusedOrLoadsWhatItHolds) {
  for (const TNamedBmp& sample : SweepBmps()) {
    SCOPED_TRACE(sample.name);
    const TBitmap whole = DecodeBmp(sample.file);
    const auto expected = Pixels(whole);
    std::uint32_t offset = 0;
    std::memcpy(&offset, sample.file.data() + 10, 4);
    for (std::size_t length = 1; length <= sample.file.size(); ++length) {
      SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
      const auto prefix = Prefix(sample.file, length);
      if (length <= offset) {
        EXPECT_THROW(DecodeBmp(prefix), EInvalidGraphic);
        continue;
      }
      const TBitmap part = DecodeBmp(prefix);
      ASSERT_EQ(part.Width(), whole.Width());
      ASSERT_EQ(part.Height(), whole.Height());
      EXPECT_EQ(part.PixelFormat(), whole.PixelFormat());
      EXPECT_TRUE(PaddingIsZero(part));
      const auto got = Pixels(part);
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i] == expected[i] || got[i] == 0) << "pixel " << i;
      }
      if (length == sample.file.size()) {
        EXPECT_EQ(got, expected);
      }
    }
  }
}

// A file that shrinks while it is read loads like one cut short on disk, never past what the
// reads found: before its headers are read exactly like the cut file, after them at full size
// with the rows it no longer holds zero.
TEST(DecodeBmp, SourceThatShrinksWhileReadLoadsWhatItStillHolds) {
  for (const TShrinkCase& c : ShrinkCases()) {
    SCOPED_TRACE(c.name);
    TShrinkingMemory source(c);
    ExpectLoadsAsCut(source, c);
  }
}

// Stored values and the colour each shows, for a pattern of eight colours: bit 0 red, bit 1
// green, bit 2 blue.
std::uint64_t StoredValue(int bits, int colour) {
  const bool r = colour & 1;
  const bool g = colour & 2;
  const bool b = colour & 4;
  switch (bits) {
    case 16:
      return (r ? 0x7C00u : 0) | (g ? 0x03E0u : 0) | (b ? 0x001Fu : 0);
    case 64:
      return (std::uint64_t{0x2000} << 48) | (r ? std::uint64_t{0x2000} << 32 : 0) |
             (g ? std::uint64_t{0x2000} << 16 : 0) | (b ? std::uint64_t{0x2000} : 0);
    default:
      return (r ? 0xFF0000u : 0) | (g ? 0xFF00u : 0) | (b ? 0xFFu : 0);
  }
}

std::uint32_t ShownColour(int colour) {
  return (colour & 1 ? 0xFF000000u : 0) | (colour & 2 ? 0xFF0000u : 0) |
         (colour & 4 ? 0xFF00u : 0) | 0xFF;
}

TEST(DecodeBmp, RowsOfEveryWidthAndDepthKeepTheirPadding) {
  for (const int bits : {1, 2, 4, 8, 16, 24, 32, 64}) {
    const int colours = bits <= 8 ? std::min(1 << bits, 8) : 8;
    for (int width = 1; width <= 5; ++width) {
      SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
      TBmpBuilder b;
      b.width = width;
      b.height = 2;
      b.bitCount = static_cast<std::uint16_t>(bits);
      std::vector<std::vector<std::uint64_t>> stored(2);
      std::vector<std::uint32_t> shown(static_cast<std::size_t>(width) * 2);
      for (int r = 0; r < 2; ++r) {
        for (int x = 0; x < width; ++x) {
          const int colour = (x + 3 * r + 1) % colours;
          stored[static_cast<std::size_t>(r)].push_back(bits <= 8 ? colour
                                                                  : StoredValue(bits, colour));
          shown[static_cast<std::size_t>((1 - r) * width + x)] = ShownColour(colour);
        }
      }
      if (bits <= 8) {
        for (int i = 0; i < colours; ++i) {
          b.palette.push_back({static_cast<std::uint8_t>(i & 1 ? 255 : 0),
                               static_cast<std::uint8_t>(i & 2 ? 255 : 0),
                               static_cast<std::uint8_t>(i & 4 ? 255 : 0)});
        }
        b.colorsUsed = static_cast<std::uint32_t>(colours);
      }
      b.pixels = PackRows(bits, stored);
      EXPECT_EQ(Hex(RgbaPixels(DecodeBmp(b.Build()))), Hex(shown));
    }
  }
}

// The limit is on the decoded pixels: exactly 2 GiB loads (and costs only the rows the file
// holds), one row more is refused before anything is allocated.
TEST(DecodeBmp, PixelMemoryIsLimitedToTwoGiB) {
  TBmpBuilder b;
  b.width = 16384;
  b.height = 32768;
  b.bitCount = 32;
  b.pixels.assign(16384 * 4, 0x40);
  const TBitmap largest = DecodeBmp(b.Build());
  EXPECT_EQ(largest.Height(), 32768);
  EXPECT_EQ(GetPixel(largest, 16383, 32767), 0x40404040u);
  EXPECT_EQ(GetPixel(largest, 0, 0), 0u);

  b.height = 32769;
  try {
    DecodeBmp(b.Build());
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("2 GiB"), std::string::npos) << e.Message();
  }
}

// Rows the file does not hold stay untouched zero pages: a few bytes declaring one row of
// 1.5 GiB load in no more memory than they hold, whole pixels kept, the one cut in two cleared.
TEST(DecodeBmp, FileCutShortInAHugeRowCostsOnlyWhatItHolds) {
  constexpr std::int64_t kRowBytes = std::int64_t{3} << 29;
  constexpr std::uint64_t kSlack = std::uint64_t{64} << 20;
  for (const int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    const int pixelBytes = bits / 8;
    TBmpBuilder b;
    b.width = static_cast<std::int32_t>(kRowBytes / pixelBytes);
    b.height = 1;
    b.bitCount = static_cast<std::uint16_t>(bits);
    b.pixels.assign(static_cast<std::size_t>(2 * pixelBytes + 1), 0x5A);
    const std::vector<std::uint8_t> file = b.Build();
    const std::uint64_t before = StatusBytes("VmRSS");
    const TBitmap bitmap = DecodeBmp(file);
    const std::uint64_t after = StatusBytes("VmRSS");
    const std::uint64_t whole = (std::uint64_t{1} << bits) - 1;
    EXPECT_EQ(GetPixel(bitmap, 1, 0), 0x5A5A5A5A5A5A5A5Au & whole);
    EXPECT_EQ(GetPixel(bitmap, 2, 0), 0u);
    EXPECT_EQ(GetPixel(bitmap, b.width - 1, 0), 0u);
    ASSERT_GT(before, 0u);
    EXPECT_LT(after, before + kSlack) << "resident memory grew by " << after - before;
  }
}

// An embedded profile converts what the file holds, not the picture it declares: a few bytes
// declaring 100 million rows load in little memory, the rows they hold converted (the profile
// exchanges red and green; the profile's own bytes follow as stored rows), stored bottom-up or
// top-down.
TEST(DecodeBmp, AProfileConvertsOnlyWhatASmallFileHolds) {
  constexpr std::int32_t kRows = 100'000'000;
  constexpr std::uint64_t kSlack = std::uint64_t{64} << 20;
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    TBmpBuilder b;
    b.infoSize = 124;
    b.width = 2;
    b.height = topDown ? -kRows : kRows;
    b.bitCount = 24;
    // Stored row 0 whole (red, blue, padding), then the first pixel of stored row 1 (red).
    b.pixels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    const std::vector<std::uint8_t> file = WithSwappingProfile(b.Build());
    const std::uint64_t before = StatusBytes("VmRSS");
    const TBitmap bitmap = DecodeBmp(file);
    const std::uint64_t after = StatusBytes("VmRSS");
    const std::int32_t first = topDown ? 0 : kRows - 1;
    const std::int32_t second = topDown ? 1 : kRows - 2;
    EXPECT_EQ(GetPixel(bitmap, 0, first), 0x00FF00u);
    EXPECT_EQ(GetPixel(bitmap, 1, first), 0x0000FFu);
    EXPECT_EQ(GetPixel(bitmap, 0, second), 0x00FF00u);
    EXPECT_EQ(GetPixel(bitmap, 1, kRows / 2), 0u);
    ASSERT_GT(before, 0u);
    EXPECT_LT(after, before + kSlack) << "resident memory grew by " << after - before;
  }
}

// Rows longer than the reader's chunk are read in pieces; a file cut short anywhere in them
// keeps exactly the whole pixels before the cut, in file order, and the rest stays zero.
TEST(DecodeBmp, LongRowsCutShortKeepEveryWholePixelBeforeTheCut) {
  for (const int bits : {64, 32, 2}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const std::size_t width = bits == 2 ? 1100000 : 70000;
    TBmpBuilder b;
    b.width = static_cast<std::int32_t>(width);
    b.height = 2;
    b.bitCount = static_cast<std::uint16_t>(bits);
    if (bits == 32) {
      b.compression = 3;
      b.masks = {0x3FF00000, 0xFFC00, 0x3FF};
    }
    if (bits == 2) {
      b.colorsUsed = 4;
      b.palette.resize(4);
    }
    std::vector<std::vector<std::uint64_t>> rows(2, std::vector<std::uint64_t>(width));
    for (std::size_t i = 0; i < 2 * width; ++i) {
      // Never zero once decoded: alpha (or the top bits of red, or index 1 to 3) is set.
      const std::uint64_t v = i * 0x9E3779B97F4A7C15u;
      rows[i / width][i % width] = bits == 64 ? (v & 0x0FFF0FFF0FFF) | (std::uint64_t{0x2000} << 48)
                                   : bits == 32 ? (v & 0x3FFFFFFF) | 0x20000000
                                                : 1 + i % 3;
    }
    b.pixels = PackRows(bits, rows);
    const std::vector<std::uint8_t> file = b.Build();
    const std::vector<std::uint64_t> whole = Pixels(DecodeBmp(file));
    const std::size_t offset = file.size() - b.pixels.size();
    const std::size_t stride = b.pixels.size() / 2;
    const std::size_t unit = bits == 2 ? 1 : static_cast<std::size_t>(bits) / 8;
    const std::size_t perUnit = bits == 2 ? 4 : 1;
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{262143}, std::size_t{262145}, stride - 1, stride + 262149}) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " pixel bytes");
      const std::vector<std::uint64_t> part = Pixels(DecodeBmp(Prefix(file, offset + cut)));
      // Pixels in file order: the bottom row first.
      for (std::size_t n = 0; n < 2 * width; ++n) {
        const std::size_t row = n / width;
        const std::size_t at = (1 - row) * width + n % width;
        const std::size_t end = row * stride + (n % width / perUnit + 1) * unit;
        if (end <= cut) {
          ASSERT_EQ(part[at], whole[at]) << "pixel " << n;
        } else {
          ASSERT_EQ(part[at], 0u) << "pixel " << n;
        }
      }
    }
  }
}

}  // namespace
