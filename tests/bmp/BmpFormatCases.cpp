/*
 * Builds BMP files in memory and pairs them with the pixels they must decode to, or with text
 * their refusal must contain. The helpers nest: a code packer or a stream encoder makes the pixel
 * data, TBmpBuilder puts headers in front of it, and InArray or WithProfile then patches the
 * finished bytes, so patching has to come last. Expected pixels are listed top row first, whereas
 * rows given to a file of positive height start at the bottom. JPEG cases are returned apart from
 * the others because their pixels can only be compared within a tolerance.
 */
#include "BmpFormatCases.h"

#include <png.h>

#include <string_view>

#include "BmpStreamWriters.h"
#include "support/BmpBuilder.h"

namespace {

// Colours are 0xRRGGBBAA, alpha in the lowest byte, so the opaque ones end in FF. The expected
// pixels throughout use the same order.
constexpr std::uint32_t kBlack = 0x000000FF;
constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

constexpr TPaletteEntry kWhiteEntry = {255, 255, 255};
constexpr TPaletteEntry kBlackEntry = {0, 0, 0};

// `rgba` needs width x height values. `height` is the decoded height, which stays positive even
// where the file's header holds a negative one.
TAcceptedBmp Accept(std::string name, std::vector<std::uint8_t> file, TPixelFormat format,
                    std::int32_t width, std::int32_t height, std::vector<std::uint32_t> rgba,
                    bool alpha = false) {
  return {std::move(name), std::move(file), format, alpha, width, height, std::move(rgba)};
}

// Overwrites four bytes in place, lowest byte first as BMP fields are stored. It neither grows the
// vector nor checks the range, so `at` + 4 must not exceed the file's size.
void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// --- OS/2 Huffman -----------------------------------------------------------------------

// T.4 codes used below, as the standard prints them.
constexpr std::string_view kEol = "000000000001";
// Runs alternate in colour and a row opens with a white one, so a row that begins black needs the
// zero-length kWhite0 first. White and black have separate code tables: the same bits mean
// different lengths depending on whose turn it is.
constexpr std::string_view kWhite0 = "00110101";
constexpr std::string_view kWhite1 = "000111";
constexpr std::string_view kWhite2 = "0111";
constexpr std::string_view kWhite3 = "1000";
constexpr std::string_view kWhite4 = "1011";
// A make-up code gives a multiple of 64 only. The run stays open until a terminating code of the
// same colour adds the remainder, even when that is zero.
constexpr std::string_view kWhite64 = "11011";
constexpr std::string_view kBlack0 = "0000110111";
constexpr std::string_view kBlack1 = "010";
constexpr std::string_view kBlack2 = "11";
constexpr std::string_view kBlack3 = "10";
constexpr std::string_view kBlack4 = "011";
// The long make-up codes are shared by both colours and may be repeated, so the colour of the run
// comes from its position in the row.
constexpr std::string_view kMakeUp2560 = "000000011111";
// Eight zeros and a one begin no code and are no end of line.
constexpr std::string_view kDamaged = "0000000011111";

// Joins the codes without gaps, highest bit first, so codes may straddle bytes. "000111" followed
// by "11" gives the single byte 0x1F. Unused bits of the last byte stay zero.
std::vector<std::uint8_t> PackBits(std::initializer_list<std::string_view> codes) {
  std::vector<std::uint8_t> out;
  std::size_t bit = 0;
  for (const std::string_view code : codes) {
    for (const char c : code) {
      // A byte is added only when a bit is about to go into it, so out.back() below exists and an
      // empty list gives an empty stream.
      if (bit % 8 == 0) {
        out.push_back(0);
      }
      if (c == '1') {
        out.back() |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
      }
      ++bit;
    }
  }
  return out;
}

// `codes` go in as they stand: nothing adds ends of line or checks that the runs fill `width`,
// which lets the cases describe malformed rows. A negative `height` makes the file top-down.
TBmpBuilder Huffman(std::int32_t width, std::int32_t height,
                    std::initializer_list<std::string_view> codes) {
  TBmpBuilder b;
  b.infoSize = 64;  // OS/2 2.x, whose compression 3 is Huffman
  b.width = width;
  b.height = height;
  b.bitCount = 1;
  b.compression = 3;
  b.colorsUsed = 2;
  // White runs select index 0 and black runs index 1, so this order makes the pixels come out in
  // the colours the codes are named for.
  b.palette = {kWhiteEntry, kBlackEntry};
  b.pixels = PackBits(codes);
  return b;
}

std::vector<std::uint32_t> Repeat(std::uint32_t colour, std::size_t count) {
  return std::vector<std::uint32_t>(count, colour);
}

void AddHuffmanCases(std::vector<TAcceptedBmp>& cases) {
  constexpr auto kW = kWhite;
  constexpr auto kB = kBlack;
  const auto f = TPixelFormat::pf1bit;
  // The first coded row, 1 white + 2 black + 1 white, is the bottom one and so comes last in the
  // expected pixels. The six ends of line in a row are the T.4 end-of-data mark and must add no
  // rows.
  cases.push_back(Accept("Huffman rows after ends of line, bottom row first",
                         Huffman(4, 2,
                                 {kEol, kWhite1, kBlack2, kWhite1, kEol, kWhite0, kBlack4, kEol,
                                  kEol, kEol, kEol, kEol, kEol})
                             .Build(),
                         f, 4, 2, {kB, kB, kB, kB, kW, kB, kB, kW}));
  // With no end of line to go by, a row ends when its runs add up to the width: 1 + 3, then 2 + 2.
  cases.push_back(Accept("Huffman rows without ends of line",
                         Huffman(4, 2, {kWhite1, kBlack3, kWhite2, kBlack2}).Build(), f, 4, 2,
                         {kW, kW, kB, kB, kW, kB, kB, kB}));
  // 64 from the make-up code plus 3 from the terminating code is 67 white, and 3 black complete
  // the width of 70.
  std::vector<std::uint32_t> makeUp = Repeat(kW, 67);
  makeUp.insert(makeUp.end(), {kB, kB, kB});
  cases.push_back(Accept("Huffman make-up code and terminating code",
                         Huffman(70, 1, {kEol, kWhite64, kWhite3, kBlack3}).Build(), f, 70, 1,
                         makeUp));
  // The black run is 2560 + 2560 + 0 = 5120 pixels in a row of 4. It must fill that row and spill
  // nothing into the next, which still reads as 2 white and 2 black.
  cases.push_back(Accept(
      "Huffman run past the right edge is cut off there",
      Huffman(4, 2, {kWhite0, kMakeUp2560, kMakeUp2560, kBlack0, kEol, kWhite2, kBlack2}).Build(),
      f, 4, 2, {kW, kW, kB, kB, kB, kB, kB, kB}));
  // The first row holds only 1 white and 1 black when the end of line arrives. The 2 pixels left
  // over are white, and the next runs start a new row.
  cases.push_back(Accept("Huffman end of line inside a row ends the row",
                         Huffman(4, 2, {kWhite1, kBlack1, kEol, kWhite0, kBlack4}).Build(), f, 4, 2,
                         {kB, kB, kB, kB, kW, kB, kW, kW}));
  // The 3 pixels decoded before the damage are kept and the fourth stays white. kBlack4 after it
  // is skipped, as the position within the codes is lost until the next end of line; were it
  // decoded, that fourth pixel would be black.
  cases.push_back(Accept(
      "Huffman damaged code: decoding resumes after the next end of line",
      Huffman(4, 2, {kEol, kWhite1, kBlack2, kDamaged, kBlack4, kEol, kWhite0, kBlack4}).Build(), f,
      4, 2, {kB, kB, kB, kB, kW, kB, kB, kW}));
  // The data stops after 1 white pixel of the top row, and the rest of that row is white too, so
  // the cut shows as a blank row and not as a refusal.
  cases.push_back(Accept("Huffman stream cut short keeps the runs decoded",
                         Huffman(4, 2, {kEol, kWhite1, kBlack3, kEol, kWhite1}).Build(), f, 4, 2,
                         {kW, kW, kW, kW, kW, kB, kB, kB}));
  // The negative height reverses the row order, so here the first coded row is also the first
  // expected one.
  cases.push_back(Accept("Huffman top-down, top row first",
                         Huffman(4, -2, {kWhite1, kBlack3, kEol, kWhite0, kBlack4}).Build(), f, 4,
                         2, {kW, kB, kB, kB, kB, kB, kB, kB}));
  TBmpBuilder reversed = Huffman(4, 1, {kWhite4});
  // With the entries exchanged, a run of 4 white must come out black: the codes choose an index
  // and the palette alone decides the colour.
  reversed.palette = {kBlackEntry, kWhiteEntry};
  cases.push_back(Accept("Huffman white runs are palette index 0, whatever its colour",
                         reversed.Build(), f, 4, 1, Repeat(kB, 4)));
}

// --- Bitmap arrays ------------------------------------------------------------------------

// An OS/2 bitmap array ("BA") wraps bitmap files in entries of its own; it is no bitmap file,
// and is refused at its signature like any other, however well formed.

constexpr std::size_t kEntryBytes = 14;

// The plain file `file` as the only picture of a bitmap array whose next entry is `next`.
std::vector<std::uint8_t> InArray(std::vector<std::uint8_t> file, std::uint32_t next = 0) {
  std::vector<std::uint8_t> out = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put32(out, 2, static_cast<std::uint32_t>(kEntryBytes + 14 + 40));
  Put32(out, 6, next);
  // The picture's offsets count from the start of the array.
  const std::uint32_t pixelOffset =
      file[10] | (file[11] << 8) | (file[12] << 16) | (static_cast<std::uint32_t>(file[13]) << 24);
  Put32(file, 10, pixelOffset + static_cast<std::uint32_t>(kEntryBytes));
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// Appends a second entry (a copy of the first) pointing at `next`, and points the first at it.
std::vector<std::uint8_t> WithSecondEntry(std::vector<std::uint8_t> array, bool pointsAtItself) {
  const auto at = static_cast<std::uint32_t>(array.size());
  // Patched before the copy is taken, so the copy starts out with the same link, which in its
  // place would point at itself. The later write to `second` therefore has to happen in both
  // cases, to keep the loop or to end the chain with 0.
  Put32(array, 6, at);
  std::vector<std::uint8_t> second(array.begin(), array.end());
  Put32(second, 6, pointsAtItself ? at : 0);
  array.insert(array.end(), second.begin(), second.end());
  return array;
}

TBmpBuilder SmallPaletted() {
  TBmpBuilder b;
  b.width = 3;
  b.height = 2;
  b.bitCount = 8;
  b.colorsUsed = 3;
  b.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // The first row listed is the bottom one: the picture reads blue, green, red on top and red,
  // green, blue below.
  b.pixels = PackRows(8, {{0, 1, 2}, {2, 1, 0}});
  return b;
}

void AddRefusedArrays(std::vector<TRefusedBmp>& cases) {
  const auto array = InArray(SmallPaletted().Build());
  const std::string reason = "Not a bitmap file: it does not begin with \"BM\"";
  cases.push_back({"bitmap array of one picture", array, reason});
  cases.push_back({"bitmap array of two pictures", WithSecondEntry(array, false), reason});
  // Nothing walks the chain of entries, so a loop in it costs nothing either.
  cases.push_back({"bitmap array whose chain loops", WithSecondEntry(array, true), reason});
  // Nine bytes keep the signature but end inside the next-entry field, which occupies bytes 6 to
  // 9.
  cases.push_back({"bitmap array cut inside its entry header", Prefix(array, 9), reason});
}

// --- Embedded PNG and JPEG ------------------------------------------------------------------

std::vector<std::uint8_t> Embedded(std::uint32_t compression, std::int32_t width,
                                   std::int32_t height, std::vector<std::uint8_t> stream) {
  TBmpBuilder b;
  b.infoSize = 124;
  b.width = width;
  b.height = height;
  // Zero leaves the depth to the stream, as BMP requires for these two compressions.
  b.bitCount = 0;
  b.compression = compression;
  b.pixels = std::move(stream);
  return b.Build();
}

// A `headerHeight` of 0 stands for the picture's own height, so a header that really says 0 has to
// be made with Embedded.
std::vector<std::uint8_t> EmbeddedPng(const TPngPicture& p, std::int32_t headerHeight = 0) {
  return Embedded(5, static_cast<std::int32_t>(p.width),
                  headerHeight != 0 ? headerHeight : static_cast<std::int32_t>(p.height),
                  EncodePng(p));
}

TPngPicture Png(std::uint32_t width, std::uint32_t height, int colorType, int bitDepth,
                std::vector<std::uint8_t> samples) {
  TPngPicture p;
  p.width = width;
  p.height = height;
  p.colorType = colorType;
  p.bitDepth = bitDepth;
  p.samples = std::move(samples);
  return p;
}

TPngPicture PalettePng() {
  TPngPicture p = Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2});
  p.paletteRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Only two alpha values for three entries: PNG treats entries beyond the list as opaque, so the
  // blue one keeps alpha 255.
  p.transparency = {0, 64};
  return p;
}

TPngPicture RgbPng() {
  return Png(3, 2, PNG_COLOR_TYPE_RGB, 8,
             {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 255, 255, 255, 0, 0, 0});
}

// The decoded form of RgbPng's samples; the two have to be changed together.
const std::vector<std::uint32_t> kRgbPng = {kRed, kGreen, kBlue, 0x010203FF, kWhite, kBlack};

// PNG interlacing spreads the pixels over seven passes, and 5 x 5 is the smallest size at which
// none of them is empty. Red is i * 10, at most 240, so it differs for each pixel and a misplaced
// one shows.
TPngPicture InterlacedPng() {
  TPngPicture p = Png(5, 5, PNG_COLOR_TYPE_RGB, 8, {});
  p.interlaced = true;
  for (std::uint32_t i = 0; i < 25; ++i) {
    p.samples.insert(p.samples.end(),
                     {static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(255 - i), 7});
  }
  return p;
}

std::vector<std::uint32_t> InterlacedPixels() {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < 25; ++i) {
    // Repeats the sample formula of InterlacedPng as packed pixels: i = 1 gives 0x0AFE07FF.
    out.push_back((i * 10) << 24 | (255 - i) << 16 | 7 << 8 | 0xFF);
  }
  return out;
}

void AddPngCases(std::vector<TAcceptedBmp>& cases) {
  cases.push_back(
      Accept("embedded PNG, RGB", EmbeddedPng(RgbPng()), TPixelFormat::pf24bit, 3, 2, kRgbPng));
  cases.push_back(Accept("embedded PNG: a negative header height changes no row",
                         EmbeddedPng(RgbPng(), -2), TPixelFormat::pf24bit, 3, 2, kRgbPng));
  // The colours must arrive unscaled by alpha: red stays 255 at alpha 128, and the fully
  // transparent pixel keeps its blue.
  cases.push_back(
      Accept("embedded PNG, RGBA",
             EmbeddedPng(Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128, 0, 0, 255, 0})),
             TPixelFormat::pf32bit, 2, 1, {0xFF000080, 0x0000FF00}, true));
  cases.push_back(Accept("embedded PNG, palette with transparency", EmbeddedPng(PalettePng()),
                         TPixelFormat::pf32bit, 3, 1, {0xFF000000, 0x00FF0040, kBlue}, true));
  // Both bytes of each sample are equal, so 0x8080 becomes 0x80 whether the reader scales 16 bits
  // to 8 or drops the low byte.
  cases.push_back(Accept("embedded PNG, 16-bit grey",
                         EmbeddedPng(Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x80, 0xFF, 0xFF})),
                         TPixelFormat::pf24bit, 2, 1, {0x808080FF, kWhite}));
  cases.push_back(Accept("embedded PNG, interlaced", EmbeddedPng(InterlacedPng()),
                         TPixelFormat::pf24bit, 5, 5, InterlacedPixels()));
}

// The test looks for each reason as a part of the message, so a characteristic fragment is enough.
void AddRefusedStreams(std::vector<TRefusedBmp>& cases) {
  cases.push_back({"embedded PNG of another size than the header",
                   Embedded(5, 4, 2, EncodePng(RgbPng())),
                   "PNG stream of 3 x 2 pixels, where its header says 4 x 2"});
  cases.push_back({"embedded PNG that is no PNG", Embedded(5, 3, 2, Bytes({1, 2, 3, 4, 5, 6, 7})),
                   "embedded PNG data that cannot be decoded"});
  // 26,000 x 26,000 fits the limit at 24 bits, not with alpha at 32.
  cases.push_back({"embedded PNG with alpha past the 2 GiB limit",
                   Embedded(5, 26000, 26000, PngHeaderOnly(26000, 26000, PNG_COLOR_TYPE_RGBA)),
                   "limit of 2 GiB"});
  auto badCrc = EncodePng(RgbPng());
  // Byte 29 is the checksum's first: 8 of signature, 4 of length, 4 of chunk type and 13 of header
  // data come before it.
  badCrc[29] ^= 0xFF;  // the header chunk's checksum
  cases.push_back({"embedded PNG with a damaged header chunk", Embedded(5, 3, 2, badCrc),
                   "embedded PNG data that cannot be decoded"});
  const TJpegPicture jpeg = {8, 8, 1, false, std::vector<std::uint8_t>(64, 100)};
  cases.push_back({"embedded JPEG of another size than the header",
                   Embedded(4, 8, 9, EncodeJpeg(jpeg)),
                   "JPEG stream of 8 x 8 pixels, where its header says 8 x 9"});
  // The stream opens with JPEG's start marker, FF D8, so looking at the first two bytes is not
  // enough to refuse it.
  cases.push_back({"embedded JPEG that is no JPEG", Embedded(4, 8, 8, Bytes({0xFF, 0xD8, 0, 0})),
                   "embedded JPEG data that cannot be decoded"});
}

// 16 x 8: a red block, then a blue one (a grey and a white one for a grey stream).
TJpegPicture TwoBlocks(int components) {
  TJpegPicture p{16, 8, components, false, {}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool left = x < 8;
      if (components == 1) {
        p.samples.push_back(left ? 0x40 : 0xFF);
      } else if (components == 4) {
        // Inverted CMYK: no cyan and no black ink at all on the left gives red only with full
        // magenta and yellow; full cyan and magenta on the right give blue.
        p.samples.insert(p.samples.end(),
                         left ? std::initializer_list<std::uint8_t>{255, 0, 0, 255}
                              : std::initializer_list<std::uint8_t>{0, 0, 255, 255});
      } else {
        p.samples.insert(p.samples.end(), left ? std::initializer_list<std::uint8_t>{255, 0, 0}
                                               : std::initializer_list<std::uint8_t>{0, 0, 255});
      }
    }
  }
  return p;
}

// Has to split at the same column as TwoBlocks, x = 8.
std::vector<std::uint32_t> TwoBlockPixels(std::uint32_t left, std::uint32_t right) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      out.push_back(x < 8 ? left : right);
    }
  }
  return out;
}

std::vector<std::uint8_t> EmbeddedJpeg(const TJpegPicture& p, std::int32_t headerHeight = 0) {
  return Embedded(4, static_cast<std::int32_t>(p.width),
                  headerHeight != 0 ? headerHeight : static_cast<std::int32_t>(p.height),
                  EncodeJpeg(p));
}

// --- Colour profiles -----------------------------------------------------------------------

constexpr std::uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED'
constexpr std::uint32_t kLinkedProfile = 0x4C494E4B;    // 'LINK'

// Appends `profile` to a file with a 124-byte header and points the header at it.
std::vector<std::uint8_t> WithProfile(std::vector<std::uint8_t> file,
                                      const std::vector<std::uint8_t>& profile,
                                      std::uint32_t type = kEmbeddedProfile,
                                      std::uint32_t extraOffset = 0) {
  constexpr std::size_t kInfo = 14;
  Put32(file, kInfo + 56, type);
  Put32(file, kInfo + 108, 4);  // LCS_GM_IMAGES: perceptual
  // Taken before the profile is appended, while the file's size is still the profile's position.
  // The field counts from the info header, not from the file's start: in a file of 146 bytes it
  // becomes 132.
  Put32(file, kInfo + 112, static_cast<std::uint32_t>(file.size() - kInfo) + extraOffset);
  Put32(file, kInfo + 116, static_cast<std::uint32_t>(profile.size()));
  file.insert(file.end(), profile.begin(), profile.end());
  return file;
}

std::vector<std::uint8_t> RedAndBlue24() {
  TBmpBuilder b;
  b.infoSize = 124;
  b.width = 2;
  b.height = 1;
  b.pixels = PackRows(24, {{0xFF0000, 0x0000FF}});
  return b.Build();
}

void AddProfileCases(std::vector<TAcceptedBmp>& cases) {
  const auto swapped = SwappedPrimariesProfile();
  const auto f24 = TPixelFormat::pf24bit;
  // Red turns into green while blue stays as it is, so a profile that is ignored cannot pass for
  // one that is applied.
  cases.push_back(Accept("profile with swapped primaries exchanges red and green",
                         WithProfile(RedAndBlue24(), swapped), f24, 2, 1, {kGreen, kBlue}));
  TBmpBuilder greys;
  greys.infoSize = 124;
  greys.width = 2;
  greys.height = 1;
  greys.pixels = PackRows(24, {{0x101010, 0x808080}});
  // Under a 2.2 power curve 0x10 is about 0.00226 of full light. sRGB is linear that near black,
  // and 0.00226 x 12.92 x 255 gives 7. In the middle the curves nearly meet, and 0x80 only moves
  // to 0x81.
  cases.push_back(Accept("profile's tone curves are converted to sRGB's",
                         WithProfile(greys.Build(), Gamma22Profile()), f24, 2, 1,
                         {0x070707FF, 0x818181FF}));
  TBmpBuilder paletted = SmallPaletted();
  paletted.infoSize = 124;
  // The pixels stay 8-bit indices and the conversion is applied to the palette: red, green, blue
  // becomes green, red, blue.
  cases.push_back(Accept("profile converts a palette", WithProfile(paletted.Build(), swapped),
                         TPixelFormat::pf8bit, 3, 2, {kBlue, kRed, kGreen, kGreen, kRed, kBlue}));
  TBmpBuilder alpha;
  alpha.infoSize = 124;
  alpha.width = 2;
  alpha.height = 1;
  alpha.bitCount = 32;
  // With this header size 3 means bit masks, whereas in the 64-byte header of Huffman() the same
  // number means Huffman.
  alpha.compression = 3;
  alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  alpha.pixels = PackRows(32, {{0x80FF0000, 0x00000000}});
  cases.push_back(Accept("profile keeps alpha", WithProfile(alpha.Build(), swapped),
                         TPixelFormat::pf32bit, 2, 1, {0x00FF0080, 0x00000000}, true));
  // 300 bytes are more than the 128 of an ICC header, so the block is not refused merely for being
  // too short.
  std::vector<std::uint8_t> garbage(300, 0x5A);
  cases.push_back(Accept("invalid profile leaves the pixels as stored",
                         WithProfile(RedAndBlue24(), garbage), f24, 2, 1, {kRed, kBlue}));
  cases.push_back(Accept("grey profile leaves RGB pixels as stored",
                         WithProfile(RedAndBlue24(), GreyProfile()), f24, 2, 1, {kRed, kBlue}));
  cases.push_back(Accept("profile past the end of the file leaves the pixels as stored",
                         WithProfile(RedAndBlue24(), swapped, kEmbeddedProfile, 1), f24, 2, 1,
                         {kRed, kBlue}));
  const std::string path = "/etc/passwd";
  // For a linked profile the appended bytes are a file name instead of profile data. The pixels
  // must come out as stored.
  cases.push_back(Accept("linked profile is never opened",
                         WithProfile(RedAndBlue24(), {path.begin(), path.end()}, kLinkedProfile),
                         f24, 2, 1, {kRed, kBlue}));
}

}  // namespace

std::vector<TAcceptedBmp> FormatAcceptedBmps() {
  std::vector<TAcceptedBmp> cases;
  AddHuffmanCases(cases);
  AddPngCases(cases);
  AddProfileCases(cases);
  return cases;
}

// Colour, grey and CMYK streams are all expected as 24-bit bitmaps.
std::vector<TAcceptedBmp> JpegBmps() {
  const auto f = TPixelFormat::pf24bit;
  const auto colour = TwoBlockPixels(kRed, kBlue);
  TJpegPicture progressive = TwoBlocks(3);
  progressive.progressive = true;
  return {
      Accept("embedded JPEG, colour", EmbeddedJpeg(TwoBlocks(3)), f, 16, 8, colour),
      Accept("embedded JPEG: a negative header height changes no row",
             EmbeddedJpeg(TwoBlocks(3), -8), f, 16, 8, colour),
      Accept("embedded JPEG, progressive", EmbeddedJpeg(progressive), f, 16, 8, colour),
      Accept("embedded JPEG, grey", EmbeddedJpeg(TwoBlocks(1)), f, 16, 8,
             TwoBlockPixels(0x404040FF, kWhite)),
      Accept("embedded JPEG, inverted CMYK", EmbeddedJpeg(TwoBlocks(4)), f, 16, 8, colour),
  };
}

std::vector<TRefusedBmp> FormatRefusedBmps() {
  std::vector<TRefusedBmp> cases;
  AddRefusedArrays(cases);
  AddRefusedStreams(cases);
  return cases;
}

// The tests call this with 1 MiB, which loads, and with 17 MiB, which passes the 16 MiB and 16
// bytes that a 1 x 1 picture is allowed.
std::vector<std::uint8_t> PngWithPrivateChunk(std::size_t size) {
  return Embedded(5, 1, 1,
                  WithPrivateChunk(EncodePng(Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3})), size));
}

// The sweep test compares no pixels, only the size of whatever still loads, so a name and a file
// are enough. It decodes damaged copies over and over, which is why the pictures should stay
// small.
std::vector<TNamedBmp> StreamSweepBmps() {
  TJpegPicture progressive = TwoBlocks(3);
  progressive.progressive = true;
  return {
      {"embedded PNG, interlaced", EmbeddedPng(InterlacedPng())},
      {"embedded PNG, palette", EmbeddedPng(PalettePng())},
      {"embedded JPEG, baseline", EmbeddedJpeg(TwoBlocks(3))},
      {"embedded JPEG, progressive", EmbeddedJpeg(progressive)},
      {"embedded JPEG, CMYK", EmbeddedJpeg(TwoBlocks(4))},
      {"Huffman",
       Huffman(70, 2, {kEol, kWhite64, kWhite3, kBlack3, kEol, kWhite1, kBlack1}).Build()},
      {"profile", WithProfile(RedAndBlue24(), SwappedPrimariesProfile())},
  };
}

std::vector<std::uint8_t> WithSwappingProfile(std::vector<std::uint8_t> file) {
  return WithProfile(std::move(file), SwappedPrimariesProfile());
}
