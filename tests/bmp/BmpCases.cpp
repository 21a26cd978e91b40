/*
 * Makes BMP files in memory, paired with what a reader should make of them. Paletted, Direct and
 * Rle fill a builder, single cases then bend its fields, and Accept or Refuse turns it into bytes
 * with the expected picture or reason. Rows go into the builders in stored order, which is bottom
 * row first unless the height is negative, while expected colours are listed from the top row
 * down. The three functions at the end gather the lists for the tests.
 */
#include "BmpCases.h"

#include <climits>
#include <initializer_list>

#include "support/BmpBuilder.h"

namespace {

using TRows = std::vector<std::vector<std::uint64_t>>;

// Entry 0 is deliberately not black: an index past the palette reads as black, so the two outcomes
// stay distinguishable. Many cases rely on there being exactly six entries.
const std::vector<TPaletteEntry> kPalette = {
    {10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {40, 50, 60},
};

// Expected colours are 0xRRGGBBAA, so the low byte FF means opaque.
constexpr std::uint32_t kBlack = 0x000000FF;
constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The count must not exceed the six entries of kPalette, as the end iterator would then run past
// the vector.
std::vector<TPaletteEntry> FirstColours(std::size_t count) {
  return {kPalette.begin(), kPalette.begin() + static_cast<std::ptrdiff_t>(count)};
}

// What indices look like through a palette; an index past it is black.
std::vector<std::uint32_t> Shades(const std::vector<TPaletteEntry>& palette,
                                  std::initializer_list<int> indices) {
  std::vector<std::uint32_t> out;
  for (const int i : indices) {
    if (static_cast<std::size_t>(i) >= palette.size()) {
      out.push_back(kBlack);
      continue;
    }
    const TPaletteEntry& e = palette[static_cast<std::size_t>(i)];
    // Entry 0, (10, 20, 30), becomes 0x0A141EFF.
    out.push_back((std::uint32_t{e.red} << 24) | (std::uint32_t{e.green} << 16) |
                  (std::uint32_t{e.blue} << 8) | 0xFF);
  }
  return out;
}

// The width comes from the first row, so there must be at least one row and they must be equally
// long. The declared and the actual colour count start out equal; cases that need them to differ
// change one afterwards.
TBmpBuilder Paletted(int bits, std::size_t colours, const TRows& rows) {
  TBmpBuilder b;
  b.width = static_cast<std::int32_t>(rows.front().size());
  b.height = static_cast<std::int32_t>(rows.size());
  b.bitCount = static_cast<std::uint16_t>(bits);
  b.colorsUsed = static_cast<std::uint32_t>(colours);
  b.palette = FirstColours(colours);
  b.pixels = PackRows(bits, rows);
  return b;
}

TBmpBuilder Direct(int bits, const TRows& rows, std::vector<std::uint32_t> masks = {},
                   std::uint32_t infoSize = 40) {
  TBmpBuilder b;
  b.infoSize = infoSize;
  b.width = static_cast<std::int32_t>(rows.front().size());
  b.height = static_cast<std::int32_t>(rows.size());
  b.bitCount = static_cast<std::uint16_t>(bits);
  // No masks means plain pixels, 0. Four masks after a 40-byte header need 6, the bit fields with
  // alpha; otherwise 3 serves, also for four masks in a longer header, which has its own alpha
  // field.
  b.compression = masks.empty() ? 0 : (masks.size() == 4 && infoSize == 40 ? 6 : 3);
  b.masks = std::move(masks);
  b.pixels = PackRows(bits, rows);
  return b;
}

// A 3 x 2 run-length picture over the first six palette colours.
TBmpBuilder Rle(int bits, std::vector<std::uint8_t> stream) {
  TBmpBuilder b;
  b.width = 3;
  b.height = 2;
  b.bitCount = static_cast<std::uint16_t>(bits);
  // Compression 1 is RLE8, 2 is RLE4 and 4 goes with 24 bits. The stream is taken as given, so
  // each case spells out its own end codes and padding.
  b.compression = bits == 8 ? 1 : (bits == 4 ? 2 : 4);
  if (bits == 24) {
    b.infoSize = 64;  // the OS/2 2.x header, whose compression 4 is RLE24
  } else {
    b.colorsUsed = static_cast<std::uint32_t>(kPalette.size());
    b.palette = kPalette;
  }
  b.pixels = std::move(stream);
  return b;
}

// A row of `width` pixel values that differ from their neighbours and from the next row's.
std::vector<std::uint64_t> Ramp(std::size_t width, std::uint64_t modulus, std::uint64_t row) {
  std::vector<std::uint64_t> values(width);
  for (std::size_t x = 0; x < width; ++x) {
    // With modulus 6 the step is 3 a pixel and 2 a row: row 0 runs 1, 4, 1, 4 and row 1 runs 3, 0,
    // 3, 0, all valid palette indices.
    values[x] = (x * 0x010203 + row * 0x500000 + 1) % modulus;
  }
  return values;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> first,
                                 const std::vector<std::uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TAcceptedBmp Accept(std::string name, const TBmpBuilder& b, TPixelFormat format,
                    std::vector<std::uint32_t> rgba, bool alpha = false) {
  // A negative height only states the row order, so the expected height is its absolute value.
  // INT32_MIN cannot be negated and must not come here.
  const std::int32_t height = b.height < 0 ? -b.height : b.height;
  return {std::move(name), b.Build(), format, alpha, b.width, height, std::move(rgba)};
}

void AddPalettedCases(std::vector<TAcceptedBmp>& cases) {
  const auto p = kPalette;
  // The first stored row, 1 0 0, is the bottom one, so the expected list begins with the second, 0
  // 1 1.
  cases.push_back(Accept("1-bit, stored bottom row first", Paletted(1, 2, {{1, 0, 0}, {0, 1, 1}}),
                         TPixelFormat::pf1bit, Shades(p, {0, 1, 1, 1, 0, 0})));
  cases.push_back(Accept("1-bit with a one-colour palette: index 1 is black",
                         Paletted(1, 1, {{0, 1, 0}, {1, 0, 1}}), TPixelFormat::pf1bit,
                         Shades(FirstColours(1), {1, 0, 1, 0, 1, 0})));
  // The bitmap has no 2-bit format, so the indices move unchanged into 4-bit pixels.
  cases.push_back(Accept("2-bit widens to 4-bit", Paletted(2, 4, {{0, 1, 2}, {3, 2, 1}}),
                         TPixelFormat::pf4bit, Shades(p, {3, 2, 1, 0, 1, 2})));
  cases.push_back(Accept("4-bit", Paletted(4, 6, {{5, 0, 3}, {1, 4, 2}}), TPixelFormat::pf4bit,
                         Shades(p, {1, 4, 2, 5, 0, 3})));
  TBmpBuilder topDown = Paletted(8, 6, {{1, 2, 3}, {4, 5, 0}});
  // The negative height makes the first stored row the top one, so here the expected order equals
  // the stored order.
  topDown.height = -2;
  cases.push_back(Accept("8-bit top-down, stored top row first", topDown, TPixelFormat::pf8bit,
                         Shades(p, {1, 2, 3, 4, 5, 0})));
  TBmpBuilder absurdCount = Paletted(8, 3, {{0, 1, 2}, {3, 4, 5}});
  // The file holds three entries, 12 bytes before the pixels, and that room limits the count.
  // Indices 3, 4 and 5 must then be black rather than colours read out of pixel data.
  absurdCount.colorsUsed = 305402420;
  cases.push_back(Accept("colour count 305,402,420 clamps to the room before the pixels",
                         absurdCount, TPixelFormat::pf8bit,
                         Shades(FirstColours(3), {3, 4, 5, 0, 1, 2})));
  TBmpBuilder wholeDepth = Paletted(4, 6, {{0, 1}, {2, 3}});
  wholeDepth.colorsUsed = 0;
  // Count 0 at 4 bits stands for 2^4 = 16 entries, so the palette is filled up to that number to
  // keep the file consistent.
  wholeDepth.palette.resize(16);
  cases.push_back(Accept("colour count 0 means the whole depth", wholeDepth, TPixelFormat::pf4bit,
                         Shades(p, {2, 3, 0, 1})));
  cases.push_back(Accept("index past the palette is black", Paletted(8, 2, {{0, 200}, {255, 1}}),
                         TPixelFormat::pf8bit, Shades(p, {255, 1, 0, 200})));
  // This header has no colour count, so 8 bits alone would suggest 256 entries. The 9 bytes before
  // the pixels hold three of 3 bytes each.
  TBmpBuilder core = Paletted(8, 3, {{0, 1, 2}, {2, 1, 0}});
  core.infoSize = 12;
  cases.push_back(Accept("12-byte header, 3-byte palette entries as far as the pixels allow", core,
                         TPixelFormat::pf8bit, Shades(p, {2, 1, 0, 0, 1, 2})));
  TBmpBuilder os2 = Paletted(8, 4, {{3, 2}, {1, 0}});
  // Sixteen bytes end just after the bit count, so compression and colour count are absent and
  // take their defaults. The palette entries still have four bytes, unlike those after the 12-byte
  // header.
  os2.infoSize = 16;
  os2.colorsUsed = 0;
  cases.push_back(
      Accept("16-byte OS/2 2.x header", os2, TPixelFormat::pf8bit, Shades(p, {1, 0, 3, 2})));
  TBmpBuilder gap = Paletted(8, 6, {{5, 4}, {3, 2}});
  // Seven bytes is no whole number of palette entries, so the pixels are found only by following
  // the offset.
  gap.gap = 7;
  cases.push_back(
      Accept("unused bytes before the pixels", gap, TPixelFormat::pf8bit, Shades(p, {3, 2, 5, 4})));
  TBmpBuilder cut = Paletted(8, 6, {{1, 2, 3}, {4, 5, 1}});
  cut.pixels.resize(5);  // the bottom row and one pixel of the top row
  // A stored row is 3 pixels and 1 padding byte, so the fifth byte is the top row's first pixel,
  // 4. The missing ones show palette colour 0, which is not black.
  cases.push_back(Accept("pixel data cut short: the rest is palette index 0", cut,
                         TPixelFormat::pf8bit, Shades(p, {4, 0, 0, 1, 2, 3})));
}

// Channels scale to 8 bits with rounding. In the 64-bit case, where the lowest word is blue, red
// 0xFF9C is negative and clamps to 0, green 0x2328 is 9000, above 1.0, and clamps to 255, and
// linear red 0x1000, one half, becomes 0xBC in sRGB. Alpha is not gamma-coded, so one half there
// is 0x80.
void AddDirectCases(std::vector<TAcceptedBmp>& cases) {
  // 0x4210 has each channel at 16 of 31, which rounds to 132, 0x84. 0x801F and 0xFFFF set the
  // unused bit and must still come out opaque.
  cases.push_back(Accept("16-bit default is 5-5-5; the top bit is unused",
                         Direct(16, {{0x7C00, 0x03E0, 0x801F}, {0xFFFF, 0x0000, 0x4210}}),
                         TPixelFormat::pf15bit, {kWhite, kBlack, 0x848484FF, kRed, kGreen, kBlue}));
  // Green has six bits here: 0x0400 is 32 of 63, which rounds to 130, 0x82.
  cases.push_back(Accept("16-bit 5-6-5 bit fields",
                         Direct(16, {{0xF800, 0x07E0}, {0x001F, 0x0400}}, {0xF800, 0x07E0, 0x1F}),
                         TPixelFormat::pf16bit, {kBlue, 0x008200FF, kRed, kGreen}));
  cases.push_back(Accept(
      "16-bit 4-4-4-4 with alpha in a 124-byte header",
      Direct(16, {{0xF00F, 0x80F0}, {0x0F00, 0xFFFF}}, {0x0F00, 0x00F0, 0x000F, 0xF000}, 124),
      TPixelFormat::pf32bit, {0xFF000000, kWhite, 0x0000FFFF, 0x00FF0088}, true));
  // Red and green have 8 bits each and the blue mask is zero, so 0x8080 gives 0x80, 0x80, 0. The
  // layout matches no fixed 16-bit format and is widened to 32 bits.
  cases.push_back(Accept("16-bit 8-8-0: the missing colour is 0",
                         Direct(16, {{0xFF00, 0x00FF}, {0x8080, 0}}, {0xFF00, 0x00FF, 0}),
                         TPixelFormat::pf32bit, {0x808000FF, kBlack, kRed, kGreen}));
  cases.push_back(Accept("24-bit is blue, green, red",
                         Direct(24, {{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0, 0xFFFFFF}}),
                         TPixelFormat::pf24bit, {0x123456FF, kBlack, kWhite, kRed, kGreen, kBlue}));
  TBmpBuilder topDown = Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
  topDown.height = -2;
  cases.push_back(
      Accept("24-bit top-down", topDown, TPixelFormat::pf24bit, {kRed, kGreen, kBlue, kWhite}));
  // The fourth bytes are 0x80, 0x01, 0xFF and 0, and the four pixels must be equally opaque.
  cases.push_back(Accept("32-bit without bit fields ignores the fourth byte",
                         Direct(32, {{0x80FF0000, 0x0100FF00}, {0xFF0000FF, 0}}),
                         TPixelFormat::pf32bit, {kBlue, kBlack, kRed, kGreen}));
  // The same kind of pixels as before, but the alpha mask now gives the fourth byte meaning: green
  // with 0 there becomes 0x00FF0000, fully transparent yet with its colour kept.
  cases.push_back(Accept("32-bit alpha mask in a 124-byte header",
                         Direct(32, {{0x80FF0000, 0x0000FF00}, {0xFF0000FF, 0xFFFFFFFF}},
                                {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 124),
                         TPixelFormat::pf32bit, {kBlue, kWhite, 0xFF000080, 0x00FF0000}, true));
  // Alpha sits in the low byte and blue in the high one, so copying the pixels would give wrong
  // colours. 0x7F00FF00 is red 0xFF, blue 0x7F, alpha 0.
  cases.push_back(
      Accept("32-bit alpha bit fields after a 40-byte header",
             Direct(32, {{0x000000FF, 0x7F00FF00}}, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}),
             TPixelFormat::pf32bit, {0x000000FF, 0xFF007F00}, true));
  // Ten-bit channels shrink to eight and the two-bit alpha grows: 1 of 3 becomes 85, 0x55.
  cases.push_back(
      Accept("32-bit 10-10-10-2 with alpha",
             Direct(32, {{0xFFF00000, 0x400FFC00}}, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, 56),
             TPixelFormat::pf32bit, {0xFF0000FF, 0x00FF0055}, true));
  cases.push_back(
      Accept("32-bit bit fields in a 52-byte header, channels in an odd order",
             Direct(32, {{0xFF000000, 0x0000FF00, 0x00FF0000}}, {0xFF000000, 0xFF00, 0xFF0000}, 52),
             TPixelFormat::pf32bit, {kRed, kGreen, kBlue}));
  // The masks cover just the low 16 bits of a 32-bit pixel, so the set high half of 0xFFFF7C00
  // must have no effect.
  cases.push_back(Accept("32-bit pixels with 5-5-5 masks are unpacked, not copied",
                         Direct(32, {{0xFFFF7C00, 0x0000001F}}, {0x7C00, 0x03E0, 0x001F}),
                         TPixelFormat::pf32bit, {kRed, kBlue}));
  TBmpBuilder v4 = Direct(32, {{0x00FF0000, 0x000000FF}});
  v4.infoSize = 108;
  // The masks are filled in after Direct has chosen compression 0. Applying them would turn these
  // pixels into something other than red and blue.
  v4.masks = {0xF, 0xF0, 0xF00, 0xF000};
  cases.push_back(Accept("32-bit without bit fields ignores the masks of a 108-byte header", v4,
                         TPixelFormat::pf32bit, {kRed, kBlue}));
  // Blue, green, red, alpha as 2.13 fixed point of linear light: 8192 is 1.0.
  cases.push_back(Accept(
      "64-bit linear fixed point becomes 32-bit sRGB with alpha",
      Direct(64,
             {{0x2000200000000000, 0x1000000000002000, 0x2000FF9C23280000, 0x2000100000000000}}),
      TPixelFormat::pf32bit, {0xFF0000FF, 0x0000FF80, 0x00FF00FF, 0xBC0000FF}, true));
}

// Fields most readers pass over: the planes, and a pixel offset of 0, taken to mean that the
// pixels follow the palette or masks.
void AddLenientCases(std::vector<TAcceptedBmp>& cases) {
  const auto p = kPalette;
  for (const auto planes : std::initializer_list<std::uint16_t>{0, 2, 30000}) {
    TBmpBuilder b = Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    b.planes = planes;
    cases.push_back(Accept(std::to_string(planes) + " planes: the field is not used", b,
                           TPixelFormat::pf24bit, {kBlue, kWhite, kRed, kGreen}));
  }
  // Takes the builder by value, so the caller's copy keeps its offset. With 0 in the field the
  // reader must work out the start of the pixels from the headers.
  const auto atZero = [](TBmpBuilder b) {
    b.offsetField = 0;
    return b;
  };
  // The start follows from 14 + 40 + 6 * 4 = 78.
  cases.push_back(Accept("pixel offset 0: 8-bit pixels follow the declared palette",
                         atZero(Paletted(8, 6, {{1, 2, 3}, {4, 5, 0}})), TPixelFormat::pf8bit,
                         Shades(p, {4, 5, 0, 1, 2, 3})));
  // With count 0 the sixteen entries implied by the depth have to be skipped, which puts the
  // pixels at 54 + 64 = 118.
  TBmpBuilder wholePalette = Paletted(4, 6, {{0, 1}, {2, 3}});
  wholePalette.colorsUsed = 0;
  wholePalette.palette.resize(16);
  cases.push_back(Accept("pixel offset 0: colour count 0 means a palette of the whole depth",
                         atZero(wholePalette), TPixelFormat::pf4bit, Shades(p, {2, 3, 0, 1})));
  // Entries of three bytes put the pixels at 14 + 12 + 2 * 3 = 32; counting four bytes an entry
  // would start two bytes late.
  TBmpBuilder core = Paletted(1, 2, {{1, 0, 0}, {0, 1, 1}});
  core.infoSize = 12;
  cases.push_back(Accept("pixel offset 0 after a 12-byte header's 3-byte entries", atZero(core),
                         TPixelFormat::pf1bit, Shades(p, {0, 1, 1, 1, 0, 0})));
  // Three masks of four bytes follow the 40-byte header, so the pixels start at 54 + 12 = 66.
  cases.push_back(
      Accept("pixel offset 0: 16-bit pixels follow the masks",
             atZero(Direct(16, {{0xF800, 0x07E0}, {0x001F, 0x0400}}, {0xF800, 0x07E0, 0x1F})),
             TPixelFormat::pf16bit, {kBlue, 0x008200FF, kRed, kGreen}));
  cases.push_back(Accept("pixel offset 0: 24-bit pixels follow the header",
                         atZero(Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}})),
                         TPixelFormat::pf24bit, {kBlue, kWhite, kRed, kGreen}));
  // Pixels of 24 bits do not use a palette, but one that is listed still takes room: they start at
  // 54 + 2 * 4 = 62.
  TBmpBuilder listed = Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
  listed.colorsUsed = 2;
  listed.palette = FirstColours(2);
  cases.push_back(Accept("pixel offset 0: 24-bit pixels follow the colours the header lists",
                         atZero(listed), TPixelFormat::pf24bit, {kBlue, kWhite, kRed, kGreen}));
  cases.push_back(Accept("pixel offset 0: RLE8 codes follow the palette",
                         atZero(Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1}))),
                         TPixelFormat::pf8bit, Shades(p, {3, 2, 1, 1, 1, 2})));
}

// A pixel offset that points inside the palette the header declares: where the pixels fit the
// file after the whole palette, that is where they are; where they do not, the palette is
// short and ends at the offset.
void AddOffsetInsidePaletteCases(std::vector<TAcceptedBmp>& cases) {
  const auto p = kPalette;
  // Sets a literal offset in a copy. 54 is where the palette starts after the 14-byte file header
  // and a 40-byte info header.
  const auto at = [](std::uint32_t offset, TBmpBuilder b) {
    b.offsetField = offset;
    return b;
  };
  // The 256 entries end at 54 + 1024 = 1078, and the two 4-byte rows fit exactly between there and
  // the end of the file, so the offset of 54 is overruled.
  TBmpBuilder whole = Paletted(8, 6, {{1, 2, 3}, {4, 5, 0}});
  whole.colorsUsed = 0;
  whole.palette.resize(256);
  cases.push_back(Accept("8-bit pixel offset at the palette's start: its 256 entries, then pixels",
                         at(54, whole), TPixelFormat::pf8bit, Shades(p, {4, 5, 0, 1, 2, 3})));
  // Offset 63 is not even on an entry boundary; the six entries run to 78, where the pixels are.
  cases.push_back(Accept("4-bit pixel offset in the middle of its 6 declared entries",
                         at(54 + 9, Paletted(4, 6, {{5, 0, 3}, {1, 4, 2}})), TPixelFormat::pf4bit,
                         Shades(p, {1, 4, 2, 5, 0, 3})));
  TBmpBuilder core = Paletted(1, 2, {{1, 0, 0}, {0, 1, 1}});
  core.infoSize = 12;
  cases.push_back(Accept("1-bit pixel offset inside a 12-byte header's two 3-byte entries",
                         at(14 + 12 + 3, core), TPixelFormat::pf1bit,
                         Shades(p, {0, 1, 1, 1, 0, 0})));
  TBmpBuilder listed = Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
  listed.colorsUsed = 2;
  listed.palette = FirstColours(2);
  cases.push_back(Accept("24-bit pixel offset inside the colours the header lists", at(54, listed),
                         TPixelFormat::pf24bit, {kBlue, kWhite, kRed, kGreen}));
  TBmpBuilder rle = Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1}));
  // The length of run-length data does not follow from the picture's size, so the stated size is
  // what shows that the codes fit after the whole palette.
  rle.imageSize = static_cast<std::uint32_t>(rle.pixels.size());
  cases.push_back(Accept("RLE8 pixel offset inside the palette, the codes' size stated",
                         at(54 + 4, rle), TPixelFormat::pf8bit, Shades(p, {3, 2, 1, 1, 1, 2})));

  // Palettes shorter than the header declares (the whole depth): the pixels after the whole
  // palette would not fit, so the offset holds and the palette ends there; likewise where
  // the codes' size is not stated, as nothing then says they would fit.
  TBmpBuilder shortPalette = Paletted(8, 6, {{1, 2, 3}, {4, 5, 0}});
  // Count 0 declares 256 entries, ending at 1078, but the file has six and is 78 + 8 = 86 bytes
  // long. The offset of 78 therefore holds.
  shortPalette.colorsUsed = 0;
  cases.push_back(Accept("8-bit palette shorter than declared: the pixels stay at the offset",
                         shortPalette, TPixelFormat::pf8bit, Shades(p, {4, 5, 0, 1, 2, 3})));
  // Both variants must end alike for different reasons: with a size, 14 bytes of codes do not fit
  // after 1078; without one, nothing can be checked.
  for (const bool sized : {false, true}) {
    TBmpBuilder shortRle = Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1}));
    shortRle.colorsUsed = 0;
    shortRle.imageSize = sized ? static_cast<std::uint32_t>(shortRle.pixels.size()) : 0;
    cases.push_back(Accept(std::string("RLE8 palette shorter than declared, the codes' size ") +
                               (sized ? "stated" : "not stated") + ": the codes stay at the offset",
                           shortRle, TPixelFormat::pf8bit, Shades(p, {3, 2, 1, 1, 1, 2})));
  }
  TBmpBuilder unlisted = Direct(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
  // Two colours are declared but none stored. After them the pixels would need bytes 62 to 78, and
  // the file ends at 70, so the offset of 54 is kept.
  unlisted.colorsUsed = 2;
  cases.push_back(Accept("24-bit listing colours it does not hold: the pixels stay at the offset",
                         unlisted, TPixelFormat::pf24bit, {kBlue, kWhite, kRed, kGreen}));
}

void AddRleCases(std::vector<TAcceptedBmp>& cases) {
  const auto p = kPalette;
  // Bottom row: two pixels of 1, one of 2, then 0 0 ends the line. Top row: 0 3 starts a literal
  // of 3, 2, 1 with a zero to make its byte count even, and 0 1 ends the picture.
  cases.push_back(Accept("RLE8 runs, a literal and the end codes",
                         Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1})),
                         TPixelFormat::pf8bit, Shades(p, {3, 2, 1, 1, 1, 2})));
  // The escape 0 2 moves by the next two bytes, here one right and one up, so the single pixel of
  // 3 lands in the middle of the top row.
  cases.push_back(Accept("RLE8 move: skipped pixels are index 0",
                         Rle(8, Bytes({0, 2, 1, 1, 1, 3, 0, 1})), TPixelFormat::pf8bit,
                         Shades(p, {0, 3, 0, 0, 0, 0})));
  // A run of five in a 3-wide row paints three pixels. The other two must not continue on the next
  // row, which starts only at the end-of-line code.
  cases.push_back(Accept("RLE8 run past the row end is cut off there",
                         Rle(8, Bytes({5, 1, 0, 0, 1, 2, 0, 1})), TPixelFormat::pf8bit,
                         Shades(p, {2, 0, 0, 1, 1, 1})));
  // The fourth literal byte falls outside the row but must still be consumed, or the decoder would
  // take it for a run length. The run after it is past the edge too and paints nothing.
  cases.push_back(Accept("RLE8 literal past the row end is cut off there",
                         Rle(8, Bytes({0, 4, 1, 2, 3, 4, 1, 5, 0, 1})), TPixelFormat::pf8bit,
                         Shades(p, {0, 0, 0, 1, 2, 3})));
  // After the move to column 5 the following run is dropped, and the next line still starts at
  // column 0.
  cases.push_back(Accept("RLE8 move past the right edge drops the rest of the row",
                         Rle(8, Bytes({0, 2, 5, 0, 1, 1, 0, 0, 1, 2, 0, 1})), TPixelFormat::pf8bit,
                         Shades(p, {2, 0, 0, 0, 0, 0})));
  // Five rows up leaves the two-row picture, so the run that follows must not be painted anywhere.
  cases.push_back(Accept("RLE8 move past the top row ends the picture",
                         Rle(8, Bytes({1, 1, 0, 2, 0, 5, 1, 2})), TPixelFormat::pf8bit,
                         Shades(p, {0, 0, 0, 1, 0, 0})));
  // This and the next three cases stop at different points of a code. What was decoded before the
  // break stays, and the remaining pixels keep index 0.
  cases.push_back(Accept("RLE8 without an end code", Rle(8, Bytes({3, 1})), TPixelFormat::pf8bit,
                         Shades(p, {0, 0, 0, 1, 1, 1})));
  cases.push_back(Accept("RLE8 ending inside an escape", Rle(8, Bytes({3, 2, 0})),
                         TPixelFormat::pf8bit, Shades(p, {0, 0, 0, 2, 2, 2})));
  cases.push_back(Accept("RLE8 ending inside a move", Rle(8, Bytes({1, 2, 0, 2, 1})),
                         TPixelFormat::pf8bit, Shades(p, {0, 0, 0, 2, 0, 0})));
  // The literal promises three pixels and holds two; both are kept and the third stays 0.
  cases.push_back(Accept("RLE8 ending inside a literal", Rle(8, Bytes({0, 3, 1, 2})),
                         TPixelFormat::pf8bit, Shades(p, {0, 0, 0, 1, 2, 0})));
  // A run of three with 0x12 gives 1, 2, 1, high nibble first. The literal 0x34 0x50 gives 3, 4, 5
  // and ignores the last nibble; its two bytes need no padding.
  cases.push_back(Accept("RLE4 runs alternate two nibbles; literals are nibbles",
                         Rle(4, Bytes({3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1})),
                         TPixelFormat::pf4bit, Shades(p, {3, 4, 5, 1, 2, 1})));
  // Five nibbles take three bytes plus one of padding. The row keeps 5, 1, 4, and the whole
  // literal with its padding must be skipped for the end-of-line code to be found.
  cases.push_back(Accept("RLE4 literal of an odd byte count is padded to a byte pair",
                         Rle(4, Bytes({0, 5, 0x51, 0x42, 0x30, 0, 0, 0, 2, 0x33, 0, 1})),
                         TPixelFormat::pf4bit, Shades(p, {3, 3, 0, 5, 1, 4})));
  // Bottom row: a move by one, runs of 4 and 5 (cut at the edge); top row: runs of 3, 2, 1, 1.
  TBmpBuilder nibbles =
      Rle(4, Bytes({0, 2, 1, 0, 4, 0x12, 5, 0x34, 0, 0, 3, 0x05, 2, 0x21, 1, 0x43, 1, 0x50, 0, 1}));
  nibbles.width = 7;
  // A run starts with its high nibble wherever it begins: from column 1, 0x12 paints 1, 2, 1, 2,
  // and from column 5, 0x34 paints 3, 4 before the edge cuts it.
  cases.push_back(Accept("RLE4 runs from odd and even places, across bytes, cut at the row's end",
                         nibbles, TPixelFormat::pf4bit,
                         Shades(p, {0, 5, 0, 2, 1, 4, 5, 0, 1, 2, 1, 2, 3, 4})));
  // Runs past the row's end are skipped several at a time. An escape at any place among them
  // ends the skip: an end of line, or the end of the picture with codes after it that would
  // paint the next row were it missed; a run's value of 0 is no escape.
  for (const int past : {0, 1, 2, 3, 4, 9}) {
    // Appends the same run `past` times after a row that is already full. The counts 0 to 4 and 9
    // shift the escape that follows to different places within a group of skipped runs.
    const auto runs = [past](std::vector<std::uint8_t> codes, std::vector<std::uint8_t> run) {
      for (int i = 0; i < past; ++i) {
        codes.insert(codes.end(), run.begin(), run.end());
      }
      return codes;
    };
    const auto threeRows = [](TBmpBuilder b) {
      b.height = 3;
      return b;
    };
    // The bottom row is painted with 1 and followed by runs of value 0, whose zero byte must not
    // be taken for an escape.
    std::vector<std::uint8_t> rle8 = runs(Bytes({3, 1}), Bytes({5, 0}));
    rle8 = runs(Concat(rle8, Bytes({0, 0, 3, 2})), Bytes({4, 7}));
    // The picture ends at 0 1. The codes after it would paint the top row with 3, so index 0 there
    // shows that the end was seen.
    rle8 = Concat(rle8, Bytes({0, 1, 0, 0, 3, 3, 0, 1}));
    cases.push_back(Accept("RLE8 " + std::to_string(past) + " runs past each row's end",
                           threeRows(Rle(8, rle8)), TPixelFormat::pf8bit,
                           Shades(p, {0, 0, 0, 2, 2, 2, 1, 1, 1})));
    // The same plan with four-byte runs of a count, blue, green and red: a red row, a green row,
    // then an end code followed by codes that would paint blue. The top row stays black.
    std::vector<std::uint8_t> rle24 = runs(Bytes({3, 0, 0, 0xFF}), Bytes({9, 0, 0, 0}));
    rle24 = runs(Concat(rle24, Bytes({0, 0, 3, 0, 0xFF, 0})), Bytes({7, 1, 2, 3}));
    rle24 = Concat(rle24, Bytes({0, 1, 0, 0, 3, 0xFF, 0, 0, 0, 1}));
    cases.push_back(Accept("RLE24 " + std::to_string(past) + " runs past each row's end",
                           threeRows(Rle(24, rle24)), TPixelFormat::pf24bit,
                           {kBlack, kBlack, kBlack, kGreen, kGreen, kGreen, kRed, kRed, kRed}));
  }
  // The bottom row is two blue pixels and one left black. The literal of three pixels takes nine
  // bytes, so one byte of padding precedes the end code.
  cases.push_back(Accept("RLE24 runs and an odd literal padded to a byte pair",
                         Rle(24, Bytes({2,    0xFF, 0,    0, 0,    0,    0,    3, 0, 0,
                                        0xFF, 0,    0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0, 1})),
                         TPixelFormat::pf24bit, {kRed, kGreen, kWhite, kBlue, kBlue, kBlack}));
  // In a 40-byte header compression 4 normally means embedded JPEG, so here the 24-bit depth
  // decides. The same value at 8 bits is among the refused files.
  TBmpBuilder rle24In40 = Rle(24, Bytes({3, 0, 0, 0xFF, 0, 1}));
  rle24In40.infoSize = 40;
  cases.push_back(Accept("compression 4 at 24 bits in a 40-byte header is RLE24", rle24In40,
                         TPixelFormat::pf24bit, {kBlack, kBlack, kBlack, kRed, kRed, kRed}));
  // The format forbids top-down run-length pictures, but their rows' order is plain.
  const auto topDown = [](TBmpBuilder b) {
    b.height = -b.height;
    return b;
  };
  // The stream of the first RLE8 case, so the expected rows are the same two in the opposite
  // order.
  cases.push_back(Accept("RLE8 top-down: the first line of codes is the top row",
                         topDown(Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1}))),
                         TPixelFormat::pf8bit, Shades(p, {1, 1, 2, 3, 2, 1})));
  // The second byte of a move counts rows in stored order, so with a negative height it leads from
  // the top row to the one below.
  cases.push_back(Accept("RLE8 top-down: a move goes down the picture",
                         topDown(Rle(8, Bytes({0, 2, 1, 1, 1, 3, 0, 1}))), TPixelFormat::pf8bit,
                         Shades(p, {0, 0, 0, 0, 3, 0})));
  cases.push_back(Accept("RLE4 top-down",
                         topDown(Rle(4, Bytes({3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}))),
                         TPixelFormat::pf4bit, Shades(p, {1, 2, 1, 3, 4, 5})));
  cases.push_back(Accept("RLE24 top-down", topDown(Rle(24, Bytes({3, 0, 0, 0xFF, 0, 1}))),
                         TPixelFormat::pf24bit, {kRed, kRed, kRed, kBlack, kBlack, kBlack}));
}

// The reason is a characteristic piece of wording, such as "width", and not a whole message. This
// overload takes raw bytes for files that are cut short; the other one serialises a builder and
// forwards here.
TRefusedBmp Refuse(std::string name, std::vector<std::uint8_t> file, std::string reason) {
  return {std::move(name), std::move(file), std::move(reason)};
}

TRefusedBmp Refuse(std::string name, const TBmpBuilder& b, std::string reason) {
  return Refuse(std::move(name), b.Build(), std::move(reason));
}

template <class TChange>
TBmpBuilder Changed(TBmpBuilder b, TChange change) {
  change(b);
  return b;
}

void AddRefusedLayouts(std::vector<TRefusedBmp>& cases) {
  // A valid 2 x 2 picture of 70 bytes: 54 of headers and two 8-byte rows. The cases below damage
  // it in a chosen place, so a refusal can be traced to that damage.
  const TBmpBuilder valid = Direct(24, {{1, 2}, {3, 4}});
  const auto file = valid.Build();
  cases.push_back(Refuse("1 byte", Prefix(file, 1), "does not begin with \"BM\""));
  cases.push_back(Refuse("13 bytes", Prefix(file, 13), "file header"));
  // At 14 bytes the complaint must move on from the file header to the info header; at 17 even the
  // four-byte size field of the latter is incomplete.
  cases.push_back(Refuse("14 bytes: the file header is whole", Prefix(file, 14), "info header"));
  cases.push_back(Refuse("17 bytes", Prefix(file, 17), "info header"));
  cases.push_back(Refuse("signature BA", Changed(valid, [](auto& b) { b.signature = "BA"; }),
                         "does not begin with \"BM\""));
  // 11 is one short of the smallest header, 66 lies just above the 64-byte one, and the largest
  // value would wrap if added to an offset in 32 bits.
  for (const std::uint32_t size : {0u, 11u, 66u, 0xFFFFFFFFu}) {
    cases.push_back(Refuse("header size " + std::to_string(size),
                           Changed(valid, [size](auto& b) { b.infoSize = size; }),
                           "header size " + std::to_string(size)));
  }
  // The headers would end at 14 + 124 = 138, beyond the 100 bytes kept.
  cases.push_back(Refuse("header larger than the file",
                         Prefix(Changed(valid, [](auto& b) { b.infoSize = 124; }).Build(), 100),
                         "info header"));
  const std::uint32_t size = static_cast<std::uint32_t>(file.size());
  // The headers end at 54, so 53 is the last offset inside them. Offset 0 is not listed, because
  // it is accepted and means that the pixels follow directly.
  for (const std::uint32_t offset : {20u, 53u}) {
    cases.push_back(Refuse("pixel offset " + std::to_string(offset) + " inside the headers",
                           Changed(valid, [offset](auto& b) { b.offsetField = offset; }),
                           "inside its headers"));
  }
  // An offset equal to the file size leaves not a single pixel byte, so it is refused like those
  // beyond it.
  for (const std::uint32_t offset : {size, size + 1, 0x7FFFFFFFu}) {
    cases.push_back(Refuse("pixel offset " + std::to_string(offset) + " at or past the end",
                           Changed(valid, [offset](auto& b) { b.offsetField = offset; }),
                           "at or beyond the end"));
  }
  // Unlike a height, a width has no meaning when negative.
  for (const std::int32_t width : {0, -1, INT32_MIN}) {
    cases.push_back(Refuse("width " + std::to_string(width),
                           Changed(valid, [width](auto& b) { b.width = width; }), "width"));
  }
  // Other negative heights mean top-down, but INT32_MIN has no positive counterpart in 32 bits and
  // must be refused before it is negated.
  for (const std::int32_t height : {0, INT32_MIN}) {
    cases.push_back(Refuse("height " + std::to_string(height),
                           Changed(valid, [height](auto& b) { b.height = height; }), "height"));
  }
  cases.push_back(Refuse("3,000,000 x 2,000,000 at 24 bits",
                         Changed(valid,
                                 [](auto& b) {
                                   b.width = 3000000;
                                   b.height = 2000000;
                                 }),
                         "limit of 2 GiB"));
  // 46,341 squared is just above 2^31, and at four bytes a pixel the total is 8,589,953,124. Cut
  // to 32 bits that would look like a harmless 18,532, so the size must be computed in 64 bits.
  cases.push_back(Refuse("46,341 x 46,341 at 32 bits",
                         Changed(valid,
                                 [](auto& b) {
                                   b.width = b.height = 46341;
                                   b.bitCount = 32;
                                 }),
                         "limit of 2 GiB"));
  // The exact total, 4 * (2^31 - 1)^2, still fits an unsigned 64-bit integer but not a signed one,
  // and the message must show it unwrapped.
  cases.push_back(Refuse("2,147,483,647 x 2,147,483,647 at 32 bits, beyond 2^63 bytes",
                         Changed(valid,
                                 [](auto& b) {
                                   b.width = b.height = INT32_MAX;
                                   b.bitCount = 32;
                                 }),
                         "would need 18446744056529682436 bytes"));
  // A thousand entries would put the pixels at 54 + 4000, far past the 70 bytes of the file, so a
  // computed offset needs the same check as a stored one.
  cases.push_back(Refuse("pixel offset 0 with a palette past the end",
                         Changed(valid,
                                 [](auto& b) {
                                   b.colorsUsed = 1000;
                                   b.offsetField = 0;
                                 }),
                         "at or beyond the end"));
}

void AddRefusedEncodings(std::vector<TRefusedBmp>& cases) {
  const TBmpBuilder valid = Direct(24, {{1, 2}, {3, 4}});
  // 3 lies between valid depths, and 0 and 30000 are far outside them; the message must name the
  // value found.
  for (const auto bits : std::initializer_list<std::uint16_t>{0, 3, 30000}) {
    cases.push_back(Refuse("bit count " + std::to_string(bits),
                           Changed(valid, [bits](auto& b) { b.bitCount = bits; }),
                           "bit count " + std::to_string(bits)));
  }
  const TBmpBuilder pal8 = Paletted(8, 2, {{0, 1}, {1, 0}});
  const struct {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    const char* reason;
  } kMisfits[] = {
      {"compression 4 at 8 bits is embedded JPEG", 8, 4, "JPEG"},
      {"compression 5 is embedded PNG", 8, 5, "PNG"},
      {"compression 99", 8, 99, "compression 99"},
      {"RLE8 at 24 bits", 24, 1, "does not go with 24 bits"},
      {"RLE4 at 8 bits", 8, 2, "does not go with 8 bits"},
      {"bit fields at 8 bits", 8, 3, "does not go with 8 bits"},
      {"compression 6 at 24 bits", 24, 6, "does not go with 24 bits"},
      {"bit fields at 64 bits", 64, 3, "does not go with 64 bits"},
  };
  // Depth and compression are overwritten on an 8-bit picture whose pixels are left alone, so the
  // refusal has to come from the header fields and not from the data.
  for (const auto& m : kMisfits) {
    cases.push_back(Refuse(m.name,
                           Changed(pal8,
                                   [&m](auto& b) {
                                     b.bitCount = m.bits;
                                     b.compression = m.compression;
                                   }),
                           m.reason));
  }
  const struct {
    const char* name;
    std::uint16_t bits;
    std::vector<std::uint32_t> masks;
    const char* reason;
  } kBadMasks[] = {
      {"masks all zero", 16, {0, 0, 0}, "all zero"},
      {"masks overlapping", 32, {0xFF0000, 0x1FF00, 0xFF}, "overlap"},
      {"alpha mask overlapping", 32, {0xFF0000, 0xFF00, 0xFF, 0x1FF}, "overlap"},
      {"mask not one run", 16, {0xF00F, 0x0F0, 0}, "one run"},
      {"mask wider than the pixel", 16, {0x1F0000, 0x7E0, 0x1F}, "wider than the pixel"},
  };
  // The pixel values do not matter here. The overlaps are small on purpose: 0x1FF00 shares just
  // bit 16 with the red mask, and alpha 0x1FF reaches into both blue and green.
  for (const auto& m : kBadMasks) {
    cases.push_back(Refuse(m.name, Direct(m.bits, {{0, 0}}, m.masks), m.reason));
  }
  const auto masked = Direct(16, {{0, 0}}, {0xF800, 0x7E0, 0x1F}).Build();
  // Six bytes after the headers end in the middle of the second of three four-byte masks.
  cases.push_back(
      Refuse("file ending inside the masks", Prefix(masked, 14 + 40 + 6), "colour masks"));
}

}  // namespace

// Builds the list anew on each call, so a caller may change or move from its copy.
std::vector<TAcceptedBmp> AcceptedBmps() {
  std::vector<TAcceptedBmp> cases;
  AddPalettedCases(cases);
  AddDirectCases(cases);
  AddRleCases(cases);
  AddLenientCases(cases);
  AddOffsetInsidePaletteCases(cases);
  return cases;
}

std::vector<TRefusedBmp> RefusedBmps() {
  std::vector<TRefusedBmp> cases;
  AddRefusedLayouts(cases);
  AddRefusedEncodings(cases);
  return cases;
}

// These files carry a name and bytes but no expected picture. They cover the main ways pixels are
// stored: padded rows, both row orders, short and long headers, masks, 64-bit pixels and
// run-length codes.
std::vector<TNamedBmp> SweepBmps() {
  // Rows of a kilobyte or more are read in place, past padding and across rows.
  const std::uint64_t k24 = std::uint64_t{1} << 24;
  // A row is 1030 bytes and two of padding. The 24-bit picture of 343 pixels comes to 1029 and
  // three, so both lie just above a kilobyte and have padding to step over.
  TBmpBuilder wideTopDown = Paletted(8, 6, {Ramp(1030, 6, 0), Ramp(1030, 6, 1)});
  wideTopDown.height = -2;
  return {
      {"24-bit, 343 wide", Direct(24, {Ramp(343, k24, 0), Ramp(343, k24, 1)}).Build()},
      {"8-bit top-down, 1030 wide", wideTopDown.Build()},
      {"8-bit", Paletted(8, 6, {{0, 1, 2}, {3, 4, 5}}).Build()},
      {"1-bit core header",
       Changed(Paletted(1, 2, {{0, 1, 1}, {1, 0, 1}}), [](auto& b) { b.infoSize = 12; }).Build()},
      {"24-bit", Direct(24, {{0x102030, 0x405060, 0x708090}, {1, 2, 3}}).Build()},
      {"16-bit 4-4-4-4 in a 124-byte header",
       Direct(16, {{0x1234, 0x5678, 0x9ABC}, {0xDEF0, 1, 2}}, {0xF00, 0xF0, 0xF, 0xF000}, 124)
           .Build()},
      {"64-bit", Direct(64, {{1, 2}, {0x2000200020002000, 4}}).Build()},
      {"RLE8", Rle(8, Bytes({2, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1})).Build()},
      {"RLE4", Rle(4, Bytes({3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1})).Build()},
  };
}
