// The stretched view's scaler on its own: every mix of reducing, keeping and enlarging along
// either axis against the reference, in every layout it reads its own way, and runs of screen
// rows asked for apart giving what the whole picture gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/Exceptions.h"
#include "imaging/PictureScaler.h"
#include "support/BitmapFixtures.h"
#include "support/ScaledReference.h"

namespace {

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

std::string Describe(THashedLayout layout, TSize from, TSize to) {
  return std::string(LayoutName(layout)) + ", " + std::to_string(from.width) + " x " +
         std::to_string(from.height) + " to " + std::to_string(to.width) + " x " +
         std::to_string(to.height);
}

// The scaler's rows [y0, y1) of a picture scaled to `to`, in order of the screen's pixels.
std::vector<std::uint32_t> Scaled(TPictureScaler& scaler, std::int32_t y0, std::int32_t y1) {
  std::vector<std::uint32_t> words(static_cast<std::size_t>(scaler.Width()) *
                                   static_cast<std::size_t>(y1 - y0));
  scaler.ScaleRows(y0, y1, reinterpret_cast<std::uint8_t*>(words.data()),
                   static_cast<std::size_t>(scaler.Width()) * 4);
  return words;
}

TEST(PictureScaler, MatchesTheReferenceForEveryMixOfSizes) {
  const THashedLayout kLayouts[] = {THashedLayout::k32BitJunk, THashedLayout::k24Bit,
                                    THashedLayout::k4Bit, THashedLayout::k32BitAlpha,
                                    THashedLayout::k1Bit};
  const TSize kFrom[] = {{1, 1}, {3, 7}, {64, 2}, {301, 97}};
  // Down to a single screen pixel.
  const TSize kTo[] = {{1, 1}, {2, 5}, {64, 97}, {300, 3}};
  for (const THashedLayout layout : kLayouts) {
    for (const TSize from : kFrom) {
      const TBitmap picture = MakeHashed(layout, from.width, from.height);
      const TRowConverter converter(picture);
      for (const TSize to : kTo) {
        SCOPED_TRACE(Describe(layout, from, to));
        TPictureScaler scaler(picture, converter, to.width, to.height);
        const std::vector<std::uint32_t> scaled = Scaled(scaler, 0, to.height);
        const std::vector<std::uint32_t> expected = ScaledReference(picture, to.width, to.height);
        ASSERT_EQ(scaled.size(), expected.size());
        for (std::size_t i = 0; i < scaled.size(); ++i) {
          ASSERT_TRUE(Near(scaled[i], expected[i], 1))
              << "pixel " << i % static_cast<std::size_t>(to.width) << ","
              << i / static_cast<std::size_t>(to.width) << ": " << Hex({scaled[i]}) << "for "
              << Hex({expected[i]});
        }
      }
    }
  }
}

// Averages are of premultiplied colours: the colour under a transparent pixel counts for
// nothing, so half transparent green and half opaque red reduce to half-covering red.
TEST(PictureScaler, ReducingAveragesTransparencyByCoverage) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf32bit);
  picture.SetAlphaChannel(true);
  picture.SetSize(8, 2);
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) {
      SetPixel(picture, x, y, x % 2 == 0 ? 0xFFFF0000u : 0x0000FF00u);
    }
  }
  const TRowConverter converter(picture);
  TPictureScaler scaler(picture, converter, 2, 1);
  EXPECT_EQ(Hex(Scaled(scaler, 0, 1)), Hex({0x80800000u, 0x80800000u}));
}

// A stretched view may scale its picture a run of screen rows at a time. Every run gives the
// rows the whole picture gives, exactly, whichever rows the runs start on and in whatever order
// they come: runs that start on a picture row shared with the screen row above, enlarged rows
// that repeat the row above, a picture wider than one strip of the scaler. Each run writes its
// rows and nothing else, with the stride asked for.
TEST(PictureScaler, RunsOfRowsGiveWhatTheWholePictureGives) {
  const struct {
    THashedLayout layout;
    TSize from;
    TSize to;
  } kCases[] = {
      {THashedLayout::k24Bit, {301, 97}, {64, 13}},  // reduced both ways, shares on the borders
      {THashedLayout::k4Bit, {5, 3}, {40, 11}},      // enlarged both ways
      {THashedLayout::k32BitAlpha, {7, 300}, {30, 41}},
      {THashedLayout::k1Bit, {70001, 40}, {50, 9}},  // wider than a strip
      {THashedLayout::k24Bit, {66000, 5}, {70, 12}},
  };
  constexpr std::uint8_t kCanary = 0xA5;
  for (const auto& c : kCases) {
    SCOPED_TRACE(Describe(c.layout, c.from, c.to));
    const TBitmap picture = MakeHashed(c.layout, c.from.width, c.from.height);
    const TRowConverter converter(picture);
    TPictureScaler scaler(picture, converter, c.to.width, c.to.height);
    const std::vector<std::uint32_t> whole = Scaled(scaler, 0, c.to.height);
    const std::size_t rowBytes = static_cast<std::size_t>(c.to.width) * 4;
    for (const std::int32_t run : {1, 2, 5}) {
      SCOPED_TRACE("runs of " + std::to_string(run) + " rows, the last run first");
      const std::size_t stride = rowBytes + 12;
      std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(c.to.height), kCanary);
      for (std::int32_t end = c.to.height; end > 0; end -= run) {
        const std::int32_t start = std::max(0, end - run);
        scaler.ScaleRows(start, end, out.data() + stride * static_cast<std::size_t>(start), stride);
      }
      for (std::int32_t y = 0; y < c.to.height; ++y) {
        const std::uint8_t* row = out.data() + stride * static_cast<std::size_t>(y);
        std::vector<std::uint32_t> words(static_cast<std::size_t>(c.to.width));
        std::memcpy(words.data(), row, rowBytes);
        ASSERT_EQ(Hex(words), Hex(std::vector<std::uint32_t>(
                                  whole.begin() + static_cast<std::ptrdiff_t>(y) * c.to.width,
                                  whole.begin() + static_cast<std::ptrdiff_t>(y + 1) * c.to.width)))
            << "row " << y;
        for (std::size_t i = rowBytes; i < stride; ++i) {
          ASSERT_EQ(row[i], kCanary) << "row " << y << ", byte " << i;
        }
      }
    }
  }
}

TEST(PictureScaler, RefusesNothingToScaleAndRowsOutsideThePicture) {
  const TBitmap picture = MakeHashed(THashedLayout::k24Bit, 4, 4);
  const TRowConverter converter(picture);
  EXPECT_THROW(TPictureScaler(TBitmap(), converter, 2, 2), EInvalidGraphicOperation);
  EXPECT_THROW(TPictureScaler(picture, converter, 0, 2), EInvalidGraphicOperation);
  EXPECT_THROW(TPictureScaler(picture, converter, 2, 0), EInvalidGraphicOperation);
  TPictureScaler scaler(picture, converter, 2, 3);
  std::vector<std::uint32_t> words(8, 0);
  auto* out = reinterpret_cast<std::uint8_t*>(words.data());
  const struct {
    std::int32_t y0;
    std::int32_t y1;
  } kOutside[] = {{-1, 1}, {0, 4}, {2, 1}};
  for (const auto& rows : kOutside) {
    SCOPED_TRACE(std::to_string(rows.y0) + " to " + std::to_string(rows.y1));
    EXPECT_THROW(scaler.ScaleRows(rows.y0, rows.y1, out, 8), EInvalidGraphicOperation);
  }
  scaler.ScaleRows(3, 3, out, 8);  // no rows, nothing written
  EXPECT_EQ(Hex(words), Hex(std::vector<std::uint32_t>(8, 0)));
}

}  // namespace
