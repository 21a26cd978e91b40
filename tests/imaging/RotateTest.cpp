/*
 * Checks the quarter turn on letter pictures, on patterned bitmaps of many sizes and formats, on
 * empty and shared pictures, in reused storage and under a memory limit. A turn swaps width and
 * height, and the result's pixel at (x, y) comes from (width - 1 - y, x) of the source, which the
 * pixel loops check one by one. The expected pixels come from a separate bitmap or from a list
 * taken before the turn. The last test also runs both mirrors, because they must refuse in the
 * same way.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/ImgFlip.h"
#include "support/BitmapFixtures.h"
#include "support/ProcessMemory.h"

namespace {

// Builds an 8-bit picture with one character per pixel, top row first. The width comes from the
// first row, so the rows must be equally long.
TBitmap FromRows(const std::vector<std::string>& rows) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetSize(rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size()),
                 static_cast<std::int32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      SetPixel(bitmap, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
               static_cast<std::uint8_t>(rows[y][x]));
    }
  }
  return bitmap;
}

// Reverses FromRows, so a failed comparison prints readable letters. A picture of zero width gives
// one empty string per row.
std::vector<std::string> ToRows(const TBitmap& bitmap) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      row += static_cast<char>(GetPixel(bitmap, x, y));
    }
    rows.push_back(row);
  }
  return rows;
}

// The right-hand column becomes the top row; the top row becomes the left column, read upward.
TEST(RotateCounterClockwise, TurnsAQuarterTurnLeft) {
  using Rows = std::vector<std::string>;
  const struct {
    // The first string of `before` labels the case, so it needs at least one row.
    Rows before;
    Rows after;
  } kCases[] = {
      {{"AB"}, {"B", "A"}},
      {{"ABC", "DEF"}, {"CF", "BE", "AD"}},
      {{"A"}, {"A"}},
      {{"ABCD"}, {"D", "C", "B", "A"}},
      {{"A", "B", "C"}, {"ABC"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before[0]);
    TBitmap bitmap = FromRows(c.before);
    RotateCounterClockwise(bitmap);
    EXPECT_EQ(ToRows(bitmap), c.after);
  }
}

// Sizes cross the tile edges, odd row lengths and partly used packed bytes.
TEST(RotateCounterClockwise, MovesEveryPixelInEveryFormat) {
  const struct {
    std::int32_t width;
    std::int32_t height;
  } kSizes[] = {{1, 1}, {5, 1}, {1, 5}, {3, 2}, {7, 5}, {33, 17}, {70, 41}};
  for (const TPixelFormat format : kSizedFormats) {
    for (const auto& size : kSizes) {
      SCOPED_TRACE(FormatName(format) + " " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      const TBitmap original = MakePatterned(format, size.width, size.height);
      // The turn works in place, so it gets a copy and the original stays as the reference.
      TBitmap rotated = original;
      RotateCounterClockwise(rotated);
      // The size must be right before the loops below, which turn result coordinates into source
      // coordinates.
      ASSERT_EQ(rotated.Width(), size.height);
      ASSERT_EQ(rotated.Height(), size.width);
      EXPECT_EQ(rotated.PixelFormat(), format);
      EXPECT_TRUE(std::equal(rotated.Palette().begin(), rotated.Palette().end(),
                             original.Palette().begin(), original.Palette().end()));
      for (std::int32_t y = 0; y < rotated.Height(); ++y) {
        for (std::int32_t x = 0; x < rotated.Width(); ++x) {
          // For a source 3 wide, (1, 0) of the result reads (2, 1): in ABC over DEF that is F, the
          // second letter of the top row CF.
          ASSERT_EQ(GetPixel(rotated, x, y), GetPixel(original, size.width - 1 - y, x))
              << "at " << x << ", " << y;
        }
      }
    }
  }
}

// Two quarter turns make a half turn, which equals both mirrors together. This ties the rotation
// to the flips without a pixel formula.
TEST(RotateCounterClockwise, FourTurnsRestoreTwoTurnUpsideDown) {
  for (const TPixelFormat format : kSizedFormats) {
    SCOPED_TRACE(FormatName(format));
    const TBitmap original = MakePatterned(format, 13, 6);
    TBitmap bitmap = original;
    RotateCounterClockwise(bitmap);
    RotateCounterClockwise(bitmap);
    TBitmap expected = original;
    FlipTopBottom(expected);
    FlipLeftRight(expected);
    EXPECT_EQ(Pixels(bitmap), Pixels(expected));
    RotateCounterClockwise(bitmap);
    RotateCounterClockwise(bitmap);
    EXPECT_EQ(bitmap.Width(), 13);
    EXPECT_EQ(bitmap.Height(), 6);
    EXPECT_EQ(Pixels(bitmap), Pixels(original));
  }
}

// A side of zero is still swapped with the other: 5 x 0 becomes 0 x 5.
TEST(RotateCounterClockwise, EmptyPicturesStayEmpty) {
  const struct {
    std::int32_t width;
    std::int32_t height;
  } kSizes[] = {{0, 0}, {5, 0}, {0, 3}};
  for (const auto& size : kSizes) {
    TBitmap bitmap = MakePatterned(TPixelFormat::pf24bit, size.width, size.height);
    RotateCounterClockwise(bitmap);
    EXPECT_EQ(bitmap.Width(), size.height);
    EXPECT_EQ(bitmap.Height(), size.width);
  }
  // A bitmap that was never given a size or format must come through with its default format.
  TBitmap never;
  RotateCounterClockwise(never);
  EXPECT_TRUE(never.Empty());
  EXPECT_EQ(never.PixelFormat(), TPixelFormat::pfDevice);
}

TEST(RotateCounterClockwise, KeepsAlphaAndLeavesAnAssignedCopyAlone) {
  TBitmap original = MakePatterned(TPixelFormat::pf32bit, 4, 3);
  original.SetAlphaChannel(true);
  TBitmap copy;
  // The copy is assigned before the turn, so a rotation that wrote into pixels both bitmaps use
  // would change it.
  copy.Assign(original);
  const auto before = Pixels(copy);
  RotateCounterClockwise(original);
  EXPECT_TRUE(original.AlphaChannel());
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(Pixels(copy), before);
}

// Large pictures reuse the storage of the last one released, which still holds its bytes: the
// rotation must write every pixel and clear what follows the last one in each row.
TEST(RotateCounterClockwise, LeavesNothingOfAnEarlierPictureInReusedStorage) {
  for (const TPixelFormat format : kSizedFormats) {
    SCOPED_TRACE(FormatName(format));
    // Serves only to ask for the bits per pixel, from which the side is worked out.
    TBitmap probe;
    probe.SetPixelFormat(format);
    // About 1.25 MiB of pixels, large enough for storage of its own; odd sides leave a partly
    // used last byte and alignment bytes in the rotated rows.
    const auto side =
        static_cast<std::int32_t>(std::sqrt(10.0 * (1 << 20) / probe.BitsPerPixel())) | 1;
    const TBitmap original = MakePatterned(format, side + 2, side);
    {
      // It has the shape of the rotated result, side by side + 2, and is released at the end of
      // this block, after the original was built, so that its storage is the next to be reused.
      TBitmap earlier = original.BlankOfSize(side, side + 2);
      for (std::int32_t y = 0; y < earlier.Height(); ++y) {
        // All bits are set across the whole stride, so any bit left over in padding reads as one.
        std::memset(earlier.ScanLine(y), 0xFF, earlier.RowStride());
      }
    }
    TBitmap rotated = original;
    RotateCounterClockwise(rotated);
    ASSERT_EQ(rotated.Width(), side);
    for (std::int32_t y = 0; y < rotated.Height(); ++y) {
      for (std::int32_t x = 0; x < rotated.Width(); ++x) {
        // The source is side + 2 wide, so width - 1 - y becomes side + 1 - y.
        ASSERT_EQ(GetPixel(rotated, x, y), GetPixel(original, side + 1 - y, x))
            << "at " << x << ", " << y;
      }
      const std::uint8_t* row = rotated.ConstScanLine(y);
      // Counts the bytes filled completely by pixels; a remainder of bits lies in the byte after
      // them.
      const std::size_t whole =
          static_cast<std::size_t>(side) * static_cast<std::size_t>(rotated.BitsPerPixel()) / 8;
      // Selects the unused low bits of the last byte. With 1 bit per pixel the side is 3239: 404
      // whole bytes and 7 bits, so the mask is 0xFF >> 7, or 1. With 4 bits it is 1619: 809 bytes
      // and 4 bits, giving 0x0F.
      const auto lastByteMask = static_cast<std::uint8_t>(
          whole < rotated.RowBytes() ? 0xFF >> (side * rotated.BitsPerPixel() % 8) : 0);
      if (lastByteMask != 0) {
        ASSERT_EQ(row[whole] & lastByteMask, 0) << "row " << y;
      }
      for (std::size_t i = rotated.RowBytes(); i < rotated.RowStride(); ++i) {
        ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
      }
    }
  }
}

// With the address space capped just above what the process holds, the result of a transform
// of a shared picture (a rotation, or a mirror's own copy) cannot be had: each must refuse
// before it touches the picture.
TEST(Transforms, RefuseWhatMemoryCannotHoldAndChangeNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory defeats an address-space limit";
#endif
  using Transform = void (*)(TBitmap&);
  const struct {
    const char* name;
    Transform transform;
  } kCases[] = {{"RotateCounterClockwise", RotateCounterClockwise},
                {"FlipTopBottom", FlipTopBottom},
                {"FlipLeftRight", FlipLeftRight}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The picture holds 4,000,000 bytes of pixels, far more than the 1 MiB of room left below.
    TBitmap bitmap = MakePatterned(TPixelFormat::pf8bit, 4000, 1000);
    TBitmap shown;
    // Sharing the image forces the mirrors to make a copy of their own, which is the allocation
    // meant to fail.
    shown.Assign(bitmap);
    const auto before = Pixels(bitmap);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    // Measured after the bitmaps and the saved pixels exist, so the limit leaves room for what is
    // already held.
    const std::uint64_t held = StatusBytes("VmSize");
    ASSERT_GT(held, 0u) << "the process's size cannot be read";
    // Lowers the soft limit alone; the hard limit stays, so the old value can be put back.
    tight.rlim_cur = held + (1 << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    bool refused = false;
    try {
      c.transform(bitmap);
    } catch (const EOutOfMemory&) {
      refused = true;
    }
    // The limit is lifted before the results are checked, as Pixels and failure messages need
    // memory too.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(bitmap.Width(), 4000);
    EXPECT_EQ(bitmap.Height(), 1000);
    // Still sharing shows that the refusal came before the bitmap was given an image of its own.
    EXPECT_TRUE(bitmap.SharesImageWith(shown));
    EXPECT_EQ(Pixels(bitmap), before);
  }
}

}  // namespace
