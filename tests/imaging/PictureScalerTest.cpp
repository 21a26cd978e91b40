// The stretched view's scaler on its own: every mix of reducing, keeping and enlarging along
// either axis against the reference, in every layout it reads its own way, every pixel value
// converted exactly, runs of screen rows asked for apart and scaling in steps of any length
// giving what the whole picture gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/ColorMasks.h"
#include "bitmap/Exceptions.h"
#include "imaging/PictureScaler.h"
#include "imaging/SimdLevel.h"
#include "support/BitmapFixtures.h"
#include "support/ScaledReference.h"

namespace {

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

// A picture in a layout of one size, scaled to another.
struct TScaling {
  THashedLayout layout;
  TSize from;
  TSize to;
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

constexpr THashedLayout kLayouts[] = {
    THashedLayout::k32BitJunk,  THashedLayout::k24Bit,    THashedLayout::k4Bit,
    THashedLayout::k8Bit,       THashedLayout::k15Bit,    THashedLayout::k16Bit,
    THashedLayout::k32BitAlpha, THashedLayout::kCustom12, THashedLayout::k1Bit};

TEST(PictureScaler, MatchesTheReferenceForEveryMixOfSizes) {
  // The last is reduced by 333 and 1000 rows to a screen row at some sizes, more than the
  // scaler's narrow sums of rows hold at once.
  const TSize kFrom[] = {{1, 1}, {3, 7}, {64, 2}, {301, 97}, {67, 1000}};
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
  const TScaling kCases[] = {
      {THashedLayout::k24Bit, {301, 97}, {64, 13}},  // reduced both ways, shares on the borders
      {THashedLayout::k4Bit, {5, 3}, {40, 11}},      // enlarged both ways
      {THashedLayout::k32BitAlpha, {7, 300}, {30, 41}},
      {THashedLayout::k1Bit, {270001, 40}, {50, 9}},  // wider than a strip
      {THashedLayout::k24Bit, {66000, 5}, {70, 12}},
      {THashedLayout::k8Bit, {66001, 6}, {70, 4}},
      {THashedLayout::k4Bit, {70001, 3}, {3, 7}},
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
  EXPECT_THROW(scaler.SampleRows(0, 4, out, 8), EInvalidGraphicOperation);
}

// A colour with straight alpha premultiplied, by the definition: each channel times alpha / 255,
// rounded.
std::uint32_t Premultiplied(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  std::uint32_t out = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= (((argb >> shift) & 0xFF) * alpha + 127) / 255 << shift;
  }
  return out;
}

// The colours the row converter gives each pixel, premultiplied, row by row: what a picture
// shows at its own size.
std::vector<std::uint32_t> ConvertedPixels(const TBitmap& picture) {
  const TRowConverter converter(picture);
  std::vector<std::uint32_t> colours;
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      colours.push_back(
          Premultiplied(converter.At(picture.ConstScanLine(y), static_cast<std::uint64_t>(x))));
    }
  }
  return colours;
}

// At its own size each screen pixel is its picture pixel, so every value a pixel can take comes
// out exactly as the row converter gives it: all 65536 pixels of 5-5-5 and 5-6-5 bits and of
// 16-bit masks with alpha, every index of a palette, every alpha with every value of a channel.
TEST(PictureScaler, AtItsOwnSizeEveryPixelValueComesOutExactly) {
  const THashedLayout kCases[] = {THashedLayout::k15Bit, THashedLayout::k16Bit,
                                  THashedLayout::k8Bit, THashedLayout::k4Bit,
                                  THashedLayout::k32BitAlpha};
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const THashedLayout layout : kCases) {
    pictures.emplace_back(LayoutName(layout), MakeHashed(layout, 256, 256));
  }
  for (const TColorMasks masks :
       {TColorMasks{0x0F00, 0x00F0, 0x000F, 0xF000}, TColorMasks{0x7C00, 0x03E0, 0x001F, 0x8000}}) {
    TBitmap picture;
    picture.SetCustomFormat(16, masks);
    picture.SetSize(256, 256);
    pictures.emplace_back("16 bits, alpha " + Hex({static_cast<std::uint32_t>(masks.alpha)}),
                          std::move(picture));
  }
  for (auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    const bool alpha32 = picture.PixelFormat() == TPixelFormat::pf32bit;
    for (std::int32_t y = 0; y < 256; ++y) {
      for (std::int32_t x = 0; x < 256; ++x) {
        const auto value = static_cast<std::uint64_t>(y * 256 + x);
        // With alpha: y as alpha, x as blue, the other channels from both.
        SetPixel(picture, x, y,
                 alpha32 ? static_cast<std::uint64_t>(y) << 24 | (value * 7 & 0xFFFF) << 8 |
                               static_cast<std::uint64_t>(x)
                         : value);
      }
    }
    const TRowConverter converter(picture);
    for (const TSimdLevel level : SupportedSimdLevels()) {
      SCOPED_TRACE(SimdLevelName(level));
      TPictureScaler scaler(picture, converter, 256, 256, level);
      EXPECT_EQ(Hex(Scaled(scaler, 0, 256)), Hex(ConvertedPixels(picture)));
    }
  }
}

// Sums of 255 times the rows of a screen row no longer fit 32 bits from 16843010 rows on. The
// average down each column, by the definition, with whole-number weights (the reference would
// take seconds over so many rows), of colour bytes and of palette colours.
TEST(PictureScaler, AveragesOfMoreRowsThan32BitSumsHoldAreExact) {
  constexpr std::int32_t kHeight = 16843010;
  const auto value = [](std::int64_t y, std::size_t i) {
    return static_cast<std::uint8_t>(y % 3 == 0 ? 255 : y * 13 + static_cast<std::int64_t>(i) * 77);
  };
  std::vector<TPaletteEntry> palette(256);
  for (std::size_t v = 0; v < palette.size(); ++v) {
    const auto y = static_cast<std::int64_t>(v);
    palette[v] = {value(y, 2), value(y, 1), value(y, 0)};
  }
  for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf8bit}) {
    SCOPED_TRACE(FormatName(format));
    const bool paletted = format == TPixelFormat::pf8bit;
    // Channel i of row y: straight from `value`, or that of the row's index.
    const auto channel = [&](std::int64_t y, std::size_t i) {
      return paletted ? value(y % 256, i) : value(y, i);
    };
    TBitmap picture;
    picture.SetPixelFormat(format);
    if (paletted) {
      picture.SetPalette(palette);
    }
    picture.SetSize(1, kHeight);
    std::uint8_t* bytes = picture.ScanLine(0);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      std::uint8_t* pixel = bytes + static_cast<std::size_t>(y) * picture.RowStride();
      if (paletted) {
        *pixel = static_cast<std::uint8_t>(y % 256);
        continue;
      }
      for (std::size_t i = 0; i < 3; ++i) {
        pixel[i] = value(y, i);
      }
    }
    const TRowConverter converter(picture);
    for (const std::int32_t to : {1, 3, 7}) {
      std::vector<std::uint32_t> expected;
      for (std::int64_t y = 0; y < to; ++y) {
        // Picture row s covers [s * to, (s + 1) * to), screen row y [y * kHeight, (y + 1) *
        // kHeight).
        std::uint64_t sums[3] = {};
        for (std::int64_t s = y * kHeight / to; s < kHeight && s * to < (y + 1) * kHeight; ++s) {
          const std::int64_t weight =
              std::min((s + 1) * to, (y + 1) * kHeight) - std::max(s * to, y * kHeight);
          for (std::size_t i = 0; i < 3; ++i) {
            sums[i] += static_cast<std::uint64_t>(weight) * channel(s, i);
          }
        }
        std::uint32_t colour = 0xFF000000u;
        for (std::size_t i = 0; i < 3; ++i) {
          colour |= static_cast<std::uint32_t>((2 * sums[i] + kHeight) / (2 * kHeight)) << (8 * i);
        }
        expected.push_back(colour);
      }
      // Colour bytes are reduced alike at every level; palettes have a path of their own at
      // the best one, where the levels below it share the portable one's.
      std::vector<TSimdLevel> levels = {DetectSimdLevel()};
      if (paletted && levels.front() != TSimdLevel::kPortable) {
        levels.push_back(TSimdLevel::kPortable);
      }
      for (const TSimdLevel level : levels) {
        SCOPED_TRACE("to " + std::to_string(to) + " rows, " + SimdLevelName(level));
        TPictureScaler scaler(picture, converter, 1, to, level);
        EXPECT_EQ(Hex(Scaled(scaler, 0, to)), Hex(expected));
      }
    }
  }
}

// Scaling in steps, however short, gives what one pass gives and does no part twice: steps of
// one unit each take one picture row (or strip of a row), steps of a tenth of the work finish
// in about ten, and a run of rows asked for first is gone on from.
TEST(PictureScaler, ScalingInStepsGivesWhatOnePassGives) {
  const TScaling kCases[] = {
      {THashedLayout::k24Bit, {301, 97}, {64, 13}},
      {THashedLayout::k1Bit, {270001, 7}, {50, 3}},  // strips
      {THashedLayout::k1Bit, {33, 2000}, {7, 3}},    // counters read within a screen row
      {THashedLayout::k8Bit, {5, 3}, {40, 11}},      // enlarged
      {THashedLayout::k32BitAlpha, {66000, 3}, {20, 5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Describe(c.layout, c.from, c.to));
    const TBitmap picture = MakeHashed(c.layout, c.from.width, c.from.height);
    const TRowConverter converter(picture);
    TPictureScaler whole(picture, converter, c.to.width, c.to.height);
    const std::string expected = Hex(Scaled(whole, 0, c.to.height));
    const std::size_t stride = static_cast<std::size_t>(c.to.width) * 4;
    for (const std::uint64_t step : {std::uint64_t{1}, whole.Work() / 10 + 1}) {
      SCOPED_TRACE("steps of " + std::to_string(step));
      TPictureScaler scaler(picture, converter, c.to.width, c.to.height);
      std::vector<std::uint32_t> words(stride / 4 * static_cast<std::size_t>(c.to.height));
      auto* out = reinterpret_cast<std::uint8_t*>(words.data());
      int steps = 0;
      for (std::int32_t done = 0; done < c.to.height; ++steps) {
        const std::int32_t now = scaler.ScaleOn(out, stride, step);
        ASSERT_GE(now, done);
        ASSERT_LE(steps, c.from.height * 1000);
        done = now;
      }
      EXPECT_EQ(Hex(words), expected);
      if (step == 1) {
        EXPECT_GE(steps, std::min(c.from.height, c.to.height));
      } else {
        EXPECT_LE(steps, 12);
      }
    }
    // After a run of rows, the steps go on below it.
    TPictureScaler scaler(picture, converter, c.to.width, c.to.height);
    std::vector<std::uint32_t> words(stride / 4 * static_cast<std::size_t>(c.to.height), 0);
    auto* out = reinterpret_cast<std::uint8_t*>(words.data());
    scaler.ScaleRows(0, 2, out, stride);
    EXPECT_EQ(scaler.ScaleOn(out, stride, ~std::uint64_t{0}), c.to.height);
    EXPECT_EQ(Hex(words), expected);
  }
}

// A picture whose pixels are random values of its layout: a palette of `colours` entries
// (indices past it are black), 16-bit pixels with these masks, or colour bytes (a 32-bit
// pixel's fourth byte random as well).
struct TLookedUp {
  const char* name;
  TPixelFormat format;
  std::size_t colours;
  TColorMasks masks;
  bool alpha = false;
};

TBitmap MakeLookedUp(const TLookedUp& layout, TSize size, std::uint64_t seed) {
  TBitmap picture;
  if (layout.format == TPixelFormat::pfCustom) {
    picture.SetCustomFormat(16, layout.masks);
  } else {
    picture.SetPixelFormat(layout.format);
    picture.SetAlphaChannel(layout.alpha);
  }
  if (layout.colours > 0) {
    std::vector<TPaletteEntry> palette(layout.colours);
    for (TPaletteEntry& entry : palette) {
      const std::uint64_t r = NextRandom(seed);
      entry = {static_cast<std::uint8_t>(r >> 40), static_cast<std::uint8_t>(r >> 48),
               static_cast<std::uint8_t>(r >> 56)};
    }
    picture.SetPalette(palette);
  }
  picture.SetSize(size.width, size.height);
  const int shift = picture.BitsPerPixel() == 32 ? 32 : 40;
  for (std::int32_t y = 0; y < size.height; ++y) {
    for (std::int32_t x = 0; x < size.width; ++x) {
      SetPixel(picture, x, y, NextRandom(seed) >> shift);
    }
  }
  return picture;
}

// Palettes and 16-bit pixels have their channels looked up, and 24- and 32-bit pixels their
// bytes sorted into planes, 64 pixels at a time where the processor can: every level gives
// exactly the rows the portable one gives, and those match the reference. Palettes of every
// size, with indices past them; 16-bit masks of every kind the row converter reads (5-5-5,
// 5-6-5, alpha, a missing colour, channels high in the word, one too wide for a table of 64);
// rows around whole blocks of 64 pixels, and wider than a strip; screen rows of just over and
// of several times the rows whose sums are weighed across at once; screen rows and pictures too
// wide for weights in planes.
TEST(PictureScaler, EveryLevelGivesTheSameRowsForChannelsReadInPlanes) {
  const TLookedUp kLookedUp[] = {
      {"8 bits, 256 colours", TPixelFormat::pf8bit, 256, {}},
      {"8 bits, 129 colours", TPixelFormat::pf8bit, 129, {}},
      {"8 bits, 128 colours", TPixelFormat::pf8bit, 128, {}},
      {"8 bits, 2 colours", TPixelFormat::pf8bit, 2, {}},
      {"4 bits, 16 colours", TPixelFormat::pf4bit, 16, {}},
      {"4 bits, 5 colours", TPixelFormat::pf4bit, 5, {}},
      {"5-5-5", TPixelFormat::pf15bit, 0, {}},
      {"5-6-5", TPixelFormat::pf16bit, 0, {}},
      {"4-4-4-4 with alpha", TPixelFormat::pfCustom, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}},
      {"1-5-5-5 with alpha", TPixelFormat::pfCustom, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}},
      {"6-6-4, no blue", TPixelFormat::pfCustom, 0, {0xFC00, 0x03F0, 0, 0}},
      {"2-bit alpha at the top", TPixelFormat::pfCustom, 0, {0x001F, 0x07E0, 0x3800, 0xC000}},
      {"10-bit red", TPixelFormat::pfCustom, 0, {0xFFC0, 0x0038, 0x0007, 0}},
      {"24 bits", TPixelFormat::pf24bit, 0, {}},
      {"32 bits, no alpha", TPixelFormat::pf32bit, 0, {}},
      {"32 bits with alpha", TPixelFormat::pf32bit, 0, {}, true},
  };
  const TScaling kSizes[] = {
      {{}, {63, 9}, {20, 4}},     {{}, {64, 40}, {7, 3}},   {{}, {65, 17}, {64, 17}},
      {{}, {130, 300}, {3, 7}},   {{}, {5, 3}, {40, 11}},   {{}, {22001, 3}, {70, 2}},
      {{}, {40, 390}, {6, 3}},    {{}, {70, 1000}, {5, 3}}, {{}, {5, 3}, {33000, 2}},
      {{}, {140000, 2}, {30, 1}},
  };
  const std::vector<TSimdLevel> levels = SupportedSimdLevels();
  for (const TLookedUp& layout : kLookedUp) {
    for (const TScaling& c : kSizes) {
      SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(c.from.width) + " x " +
                   std::to_string(c.from.height) + " to " + std::to_string(c.to.width) + " x " +
                   std::to_string(c.to.height));
      const TBitmap picture = MakeLookedUp(
          layout, c.from, static_cast<std::uint64_t>(c.from.width * 31 + c.from.height));
      const TRowConverter converter(picture);
      const std::vector<std::uint32_t> expected = ScaledReference(picture, c.to.width, c.to.height);
      TPictureScaler portable(picture, converter, c.to.width, c.to.height, TSimdLevel::kPortable);
      const std::vector<std::uint32_t> plain = Scaled(portable, 0, c.to.height);
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_TRUE(Near(plain[i], expected[i], 1))
            << "pixel " << i << ": " << Hex({plain[i]}) << "for " << Hex({expected[i]});
      }
      for (const TSimdLevel level : levels) {
        SCOPED_TRACE(SimdLevelName(level));
        TPictureScaler scaler(picture, converter, c.to.width, c.to.height, level);
        ASSERT_EQ(Hex(Scaled(scaler, 0, c.to.height)), Hex(plain));
      }
    }
  }
  if (levels.back() != TSimdLevel::kAvx512) {
    std::cout << "[ NOTE     ] this processor lacks AVX-512 with byte permutes: its kernels "
                 "were not run\n";
  }
}

// The quick likeness shows each screen pixel as the picture pixel under its centre.
TEST(PictureScaler, TheLikenessIsThePixelUnderEachCentre) {
  const TSize kTo[] = {{7, 5}, {40, 11}, {301, 97}};
  for (const THashedLayout layout : kLayouts) {
    const TBitmap picture = MakeHashed(layout, 201, 31);
    const std::vector<std::uint32_t> colours = ConvertedPixels(picture);
    const TRowConverter converter(picture);
    for (const TSize to : kTo) {
      SCOPED_TRACE(Describe(layout, {201, 31}, to));
      const TPictureScaler scaler(picture, converter, to.width, to.height);
      std::vector<std::uint32_t> words(static_cast<std::size_t>(to.width * to.height));
      scaler.SampleRows(0, to.height, reinterpret_cast<std::uint8_t*>(words.data()),
                        static_cast<std::size_t>(to.width) * 4);
      std::vector<std::uint32_t> expected;
      for (std::int32_t y = 0; y < to.height; ++y) {
        for (std::int32_t x = 0; x < to.width; ++x) {
          const std::int32_t px = (2 * x + 1) * 201 / (2 * to.width);
          const std::int32_t py = (2 * y + 1) * 31 / (2 * to.height);
          expected.push_back(colours[static_cast<std::size_t>(py * 201 + px)]);
        }
      }
      EXPECT_EQ(Hex(words), Hex(expected));
    }
  }
}

}  // namespace
