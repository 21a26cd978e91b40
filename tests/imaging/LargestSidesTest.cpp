// The longest sides a loaded picture can have: 2^31 - 1 pixels, and just below a multiple of
// the kernels' tiles, by one pixel the other way, at 1, 4 and 8 bits. Every transform either
// finishes, with the pixels where they belong, or refuses before it changes anything because
// its result would pass the limit every picture keeps to. A counter that wraps shows as a test
// that never ends, or under the sanitizers as undefined behaviour.
//
// Memory: the rows take 256 MiB (1 bit), 1 GiB (4 bits) and 2 GiB (8 bits) of zero pages,
// which cost nothing until written. The 8-bit row is not mirrored, which would write all of it
// (and the sanitizer run executes tests side by side); the 4-bit row goes through the same
// paths of the mirror with 1 GiB. The columns would take 8 GiB and are refused untouched.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "imaging/ImgFlip.h"
#include "support/BitmapFixtures.h"

namespace {

constexpr std::int32_t kSides[] = {INT32_MAX, INT32_MAX - 255, INT32_MAX - 256};
constexpr TPixelFormat kFormats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit,
                                     TPixelFormat::pf8bit};

using TTransform = void (*)(TBitmap&);

struct TMark {
  std::int32_t x;
  std::uint64_t value;
};

// Pixels near both ends and around a 128-pixel block edge; none is another's mirror image.
std::vector<TMark> MarksFor(std::int32_t side, TPixelFormat format) {
  const auto value = [format](std::uint64_t v) { return format == TPixelFormat::pf1bit ? 1 : v; };
  return {
      {0, value(1)}, {3, value(2)}, {129, value(3)}, {side - 257, value(4)}, {side - 2, value(5)}};
}

// Runs the transform, which must raise EOutOfMemory naming the limit and leave the picture as
// it was: its size, and its image still shared with a copy made before.
void ExpectRefused(TTransform transform, TBitmap& picture) {
  const std::int32_t width = picture.Width();
  const std::int32_t height = picture.Height();
  TBitmap shown;
  shown.Assign(picture);
  try {
    transform(picture);
    ADD_FAILURE() << "not refused";
  } catch (const EOutOfMemory& error) {
    EXPECT_NE(error.Message().find("more than the limit of 2 GiB"), std::string::npos)
        << error.Message();
  }
  EXPECT_EQ(picture.Width(), width);
  EXPECT_EQ(picture.Height(), height);
  EXPECT_TRUE(picture.SharesImageWith(shown));
}

TEST(LargestSides, RowsAreMirroredOrRefusedInBoundedTime) {
  for (const TPixelFormat format : kFormats) {
    for (const std::int32_t side : kSides) {
      SCOPED_TRACE(FormatName(format) + ", " + std::to_string(side) + " x 1");
      TBitmap picture;
      picture.SetPixelFormat(format);
      picture.SetSize(side, 1);
      const std::vector<TMark> marks = MarksFor(side, format);
      for (const TMark& mark : marks) {
        SetPixel(picture, mark.x, 0, mark.value);
      }
      {
        SCOPED_TRACE("FlipTopBottom");
        FlipTopBottom(picture);
        for (const TMark& mark : marks) {
          ASSERT_EQ(GetPixel(picture, mark.x, 0), mark.value) << "at " << mark.x;
        }
      }
      if (format != TPixelFormat::pf8bit) {
        SCOPED_TRACE("FlipLeftRight");
        FlipLeftRight(picture);
        for (const TMark& mark : marks) {
          ASSERT_EQ(GetPixel(picture, side - 1 - mark.x, 0), mark.value) << "from " << mark.x;
          ASSERT_EQ(GetPixel(picture, mark.x, 0), 0u) << "at " << mark.x;
        }
      }
      {
        // 2^31 - 257 rows of 4 bytes and more.
        SCOPED_TRACE("RotateCounterClockwise");
        ExpectRefused(RotateCounterClockwise, picture);
      }
    }
  }
}

// A column of 2^31 - 1 pixels is no picture a file can give (its rows of 4 bytes take 8 GiB),
// but a rotation turns it into a row that is: the mirrors refuse it, the rotation finishes.
// The rotation reads one pixel from each of 2^31 - 1 rows, which under the sanitizers takes a
// minute, so it runs for the longest side at 1 bit only, the case whose row counter stepped
// past 2^31 before.
TEST(LargestSides, ColumnsAreRefusedByTheMirrorsAndTurnedIntoRows) {
  for (const TPixelFormat format : kFormats) {
    for (const std::int32_t side : kSides) {
      SCOPED_TRACE(FormatName(format) + ", 1 x " + std::to_string(side));
      TBitmap picture;
      picture.SetPixelFormat(format);
      try {
        picture.SetSize(1, side);  // 8 GiB of zero pages, never written
      } catch (const EOutOfMemory&) {
        GTEST_SKIP() << "8 GiB of address space cannot be had here";
      }
      {
        SCOPED_TRACE("FlipTopBottom");
        ExpectRefused(FlipTopBottom, picture);
      }
      {
        SCOPED_TRACE("FlipLeftRight");
        ExpectRefused(FlipLeftRight, picture);
      }
      if (format == TPixelFormat::pf1bit && side == INT32_MAX) {
        SCOPED_TRACE("RotateCounterClockwise");
        const std::vector<TMark> marks = MarksFor(side, format);
        for (const TMark& mark : marks) {
          SetPixel(picture, 0, mark.x, mark.value);
        }
        RotateCounterClockwise(picture);
        ASSERT_EQ(picture.Width(), side);
        ASSERT_EQ(picture.Height(), 1);
        for (const TMark& mark : marks) {
          ASSERT_EQ(GetPixel(picture, mark.x, 0), mark.value) << "at " << mark.x;
        }
      }
    }
  }
}

}  // namespace
