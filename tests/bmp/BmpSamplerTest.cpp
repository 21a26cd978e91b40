#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "BmpCases.h"
#include "BmpFormatCases.h"
#include "ProcFile.h"
#include "TempDir.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bmp/BmpSampler.h"
#include "bmp/LoadFromFile.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"

// The preview's sampler against LoadFromFile: for every file, the same refusal, the same
// declared picture, and the loaded picture's colours at the sampled points.

namespace {

namespace fs = std::filesystem;

using TKind = TBmpSample::TKind;

struct TBox {
  std::int32_t width;
  std::int32_t height;
};
// The preview's own box, one narrower than most pictures in both directions, and the least.
constexpr TBox kBoxes[] = {{220, 240}, {13, 5}, {1, 1}};

std::string KindName(TKind kind) {
  switch (kind) {
    case TKind::kNotBitmap:
      return "not a bitmap";
    case TKind::kEmpty:
      return "empty";
    case TKind::kRefused:
      return "refused";
    case TKind::kPastBudget:
      return "past the budget";
    case TKind::kSampled:
      return "sampled";
  }
  return "?";
}

// Each of the sample's pixels is the loaded picture's colour at the place SampleBmpPositions
// gives it. The loaded picture's rows are converted one at a time, as it may be large.
void ExpectSampledAtItsPlaces(const TBitmap& sample, const TBitmap& loaded) {
  const std::vector<std::uint32_t> got = RgbaPixels(sample);
  const std::int64_t w = sample.Width();
  const std::vector<std::uint64_t> xs =
      SampleBmpPositions(static_cast<std::uint64_t>(loaded.Width()), sample.Width());
  const std::vector<std::uint64_t> ys =
      SampleBmpPositions(static_cast<std::uint64_t>(loaded.Height()), sample.Height());
  TBitmap loadedRow = loaded.BlankOfSize(loaded.Width(), 1);
  for (std::size_t ty = 0; ty < ys.size(); ++ty) {
    const std::uint64_t y = ys[ty];
    std::memcpy(loadedRow.ScanLine(0), loaded.ConstScanLine(static_cast<std::int32_t>(y)),
                loaded.RowBytes());
    const std::vector<std::uint32_t> want = RgbaPixels(loadedRow);
    for (std::size_t tx = 0; tx < xs.size(); ++tx) {
      const std::uint64_t x = xs[tx];
      const std::uint32_t sampled = got[ty * static_cast<std::size_t>(w) + tx];
      const std::uint32_t shown = want[static_cast<std::size_t>(x)];
      if (sampled != shown) {
        FAIL() << "sample pixel " << tx << "," << ty << " of " << w << " x " << sample.Height()
               << " is " << Hex({sampled}) << ", the loaded picture's pixel " << x << "," << y
               << " " << Hex({shown});
      }
    }
  }
}

// The sample's picture is the loaded picture itself, or a grid of it, in its format or as
// pf32bit colours: four cells per fitted pixel along each axis (one per picture pixel along an
// axis with fewer, fewer down wide stored rows), each the loaded colour at its place. Returns
// whether it is the grid.
bool ExpectPictureOfSample(const TBmpSample& sample, const TBitmap& loaded) {
  const TBitmap& picture = sample.picture;
  const bool grid = picture.Width() != loaded.Width() || picture.Height() != loaded.Height() ||
                    picture.PixelFormat() != loaded.PixelFormat();
  if (grid) {
    EXPECT_TRUE(picture.PixelFormat() == TPixelFormat::pf32bit ||
                picture.PixelFormat() == loaded.PixelFormat());
    EXPECT_EQ(picture.Width(), std::min(loaded.Width(), 4 * sample.fitWidth));
    // Down a picture whose rows take long to read, as few as one cell per fitted pixel.
    EXPECT_LE(picture.Height(), std::min(loaded.Height(), 4 * sample.fitHeight));
    EXPECT_GE(picture.Height(), std::min(loaded.Height(), sample.fitHeight));
  }
  EXPECT_EQ(picture.AlphaChannel(), loaded.AlphaChannel());
  ExpectSampledAtItsPlaces(picture, loaded);
  return grid;
}

// Samples the file into each box and checks the sample against what Load gives. Where Load
// refuses the file for what its pixels hold and the sampler does not decode them, as it
// decodes none past its budget, the sample is past the budget instead. Returns whether every
// sample was a grid.
bool ExpectSampleAgreesWithLoad(const std::string& path, bool refusedPastTheBudget = false,
                                std::span<const TBox> boxes = kBoxes) {
  TBitmap loaded;
  std::string refusal;
  try {
    LoadFromFile(loaded, path);
  } catch (const EInvalidGraphic& e) {
    refusal = e.Message();
  }
  bool grids = true;
  for (const TBox box : boxes) {
    SCOPED_TRACE("box " + std::to_string(box.width) + " x " + std::to_string(box.height));
    const TBmpSample sample = SampleBmpFile(path, box.width, box.height);
    SCOPED_TRACE("sample " + KindName(sample.kind) + ", load " +
                 (refusal.empty() ? "gives a picture" : "refuses: " + refusal));
    grids = grids && sample.kind == TKind::kSampled;
    if (!refusal.empty()) {
      EXPECT_TRUE(sample.picture.Empty());
      if (refusedPastTheBudget) {
        EXPECT_EQ(sample.kind, TKind::kPastBudget);
        continue;
      }
      const bool notBitmap = refusal.find("Not a bitmap file") != std::string::npos;
      if (notBitmap) {
        EXPECT_EQ(sample.kind, TKind::kNotBitmap);
      } else {
        EXPECT_EQ(sample.kind, TKind::kRefused);
        EXPECT_EQ(sample.reason, refusal);
      }
      continue;
    }
    if (loaded.Empty()) {
      EXPECT_EQ(sample.kind, TKind::kEmpty);
      EXPECT_TRUE(sample.picture.Empty());
      continue;
    }
    if (sample.kind != TKind::kSampled) {
      ADD_FAILURE() << "not sampled";
      return false;
    }
    EXPECT_EQ(sample.width, loaded.Width());
    EXPECT_EQ(sample.height, loaded.Height());
    EXPECT_EQ(sample.format, loaded.PixelFormat());
    EXPECT_EQ(sample.alpha, loaded.AlphaChannel());
    EXPECT_EQ(sample.bitsPerPixel, loaded.BitsPerPixel());
    EXPECT_GE(sample.fitWidth, 1);
    EXPECT_GE(sample.fitHeight, 1);
    EXPECT_LE(sample.fitWidth, std::max(box.width, 1));
    EXPECT_LE(sample.fitHeight, std::max(box.height, 1));
    if (sample.picture.Empty()) {
      ADD_FAILURE() << "no picture";
      return false;
    }
    grids = ExpectPictureOfSample(sample, loaded) && grids;
  }
  return grids;
}

std::vector<TNamedBmp> EveryFixture() {
  std::vector<TNamedBmp> files;
  const auto add = [&files](const auto& cases) {
    for (const auto& c : cases) {
      files.push_back({c.name, c.file});
    }
  };
  add(AcceptedBmps());
  add(RefusedBmps());
  add(SweepBmps());
  add(FormatAcceptedBmps());
  add(JpegBmps());
  add(FormatRefusedBmps());
  add(StreamSweepBmps());
  return files;
}

TEST(BmpSampler, AgreesWithLoadOnEveryFixture) {
  // An embedded stream says its format only once decoded, and with it whether the picture
  // passes the memory limit: 26000 x 26000 passes in 24 bits, not with alpha.
  const std::set<std::string> refusedPastTheBudget = {
      "embedded PNG with alpha past the 2 GiB limit"};
  const TTempDir dir;
  int n = 0;
  for (const TNamedBmp& c : EveryFixture()) {
    SCOPED_TRACE(c.name);
    ExpectSampleAgreesWithLoad(dir.Write("fixture" + std::to_string(n++) + ".bmp", c.file),
                               refusedPastTheBudget.contains(c.name));
  }
}

// Cut files: the sampler reads the stored rows it samples straight from the file, and where
// the file ends they must read as the zeros that Load leaves. The preview's box samples most
// pixels of these pictures.
TEST(BmpSampler, AgreesWithLoadOnEveryPrefix) {
  const TTempDir dir;
  for (const TNamedBmp& c : SweepBmps()) {
    for (std::size_t length = 0; length < c.file.size(); ++length) {
      SCOPED_TRACE(c.name + ", first " + std::to_string(length) + " bytes");
      const std::vector<std::uint8_t> prefix(c.file.begin(),
                                             c.file.begin() + static_cast<std::ptrdiff_t>(length));
      ExpectSampleAgreesWithLoad(dir.Write("prefix.bmp", prefix), false,
                                 std::span(kBoxes).first(1));
      if (testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

// Every file of the conformance suite, its reference renderings and manifest included, which
// are no bitmaps at all.
TEST(BmpSampler, AgreesWithLoadOnTheSuite) {
  const fs::path suite = FLIPSIDE_BMPSUITE_DIR;
  if (!fs::is_directory(suite)) {
    GTEST_SKIP() << "the BMP suite is not at " << suite << " (set FLIPSIDE_BMPSUITE_DIR)";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.lexically_relative(suite).string());
    ExpectSampleAgreesWithLoad(file);
  }
  EXPECT_GT(files.size(), 100u);
}

// Bytes that look random, the same on every run.
std::vector<std::uint8_t> Noise(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t state = seed | 1;
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::vector<TPaletteEntry> NoisePalette(std::size_t count, std::uint32_t seed) {
  const std::vector<std::uint8_t> bytes = Noise(3 * count, seed);
  std::vector<TPaletteEntry> palette;
  for (std::size_t i = 0; i < count; ++i) {
    palette.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
  }
  return palette;
}

// An uncompressed picture of noise, its pixel data cut to `bytes` (or whole).
std::vector<std::uint8_t> StoredNoiseFile(std::uint16_t bits, std::int32_t width,
                                          std::int32_t height, std::size_t bytes,
                                          std::vector<std::uint32_t> masks = {}) {
  TBmpBuilder b;
  b.width = width;
  b.height = height;
  b.bitCount = bits;
  if (bits <= 8) {
    b.palette = NoisePalette(std::size_t{1} << bits, bits);
  }
  if (!masks.empty()) {
    b.infoSize = masks.size() == 4 ? 56 : 40;
    b.compression = 3;
    b.masks = std::move(masks);
  }
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t whole = stride * static_cast<std::uint64_t>(std::abs(height));
  b.pixels = Noise(bytes == 0 ? static_cast<std::size_t>(whole) : bytes, bits * 7u + 1);
  return b.Build();
}

// A run-length picture (RLE4, RLE8 or RLE24) of random codes that keeps to the format: runs,
// literals, moves right and up, rows cut short by an end of line, runs past the right edge.
std::vector<std::uint8_t> RleNoiseFile(std::uint16_t bits, std::int32_t width, std::int32_t height,
                                       std::uint32_t seed) {
  const std::vector<std::uint8_t> noise = Noise(std::size_t{1} << 22, seed);
  std::size_t next = 0;
  const auto random = [&]() { return noise[next++ % noise.size()]; };
  const std::size_t pixelBytes = bits == 24 ? 3 : 1;
  std::vector<std::uint8_t> codes;
  const std::int64_t rows = std::abs(height);
  for (std::int64_t y = 0; y < rows;) {
    const std::int64_t end = random() % 16 == 0 ? width / 3 : width + 40;
    std::int64_t x = 0;
    while (x < end) {
      const unsigned choice = random() % 64;
      if (choice < 44) {
        const unsigned count = 1 + random() % 255u;
        codes.push_back(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < pixelBytes; ++i) {
          codes.push_back(random());
        }
        x += count;
      } else if (choice < 62) {
        const unsigned count = 3 + random() % 40u;
        const std::size_t bytes = bits == 4 ? (count + 1) / 2 : count * pixelBytes;
        codes.insert(codes.end(), {0, static_cast<std::uint8_t>(count)});
        for (std::size_t i = 0; i < bytes + bytes % 2; ++i) {
          codes.push_back(random());
        }
        x += count;
      } else {
        const unsigned right = random() % 30u;
        const unsigned up = random() % 3u;
        codes.insert(codes.end(),
                     {0, 2, static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(up)});
        x += right;
        y += up;
      }
    }
    codes.insert(codes.end(), {0, 0});
    ++y;
  }
  codes.insert(codes.end(), {0, 1});
  TBmpBuilder b;
  b.width = width;
  b.height = height;
  b.bitCount = bits;
  b.compression = bits == 8 ? 1 : (bits == 4 ? 2 : 4);
  if (bits == 24) {
    b.infoSize = 64;  // the OS/2 2.x header, whose compression 4 is RLE24
  } else {
    b.palette = NoisePalette(std::size_t{1} << bits, seed);
  }
  b.pixels = std::move(codes);
  return b.Build();
}

// Pictures too large to decode whole are sampled on a grid: stored rows read at the sampled
// points, and run-length and Huffman rows decoded one at a time, keeping those the grid
// samples. Each grid cell is the loaded colour at its place, also where the file ends early,
// the codes skip rows or end them early, where a row's samples lie too far apart to be read
// in one go, and where the grid has more than half as many rows as the picture (a wide box:
// 800 of 1100), so that rows sampled lie one or two apart.
TEST(BmpSampler, AgreesWithLoadOnPicturesSampledOnAGrid) {
  constexpr std::int32_t kW = 4100;  // 4100 x 1100 is past the pixels decoded whole
  constexpr std::int32_t kH = 1100;
  constexpr std::size_t kCut = 3 << 20;
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
  } kCases[] = {
      {"1-bit", StoredNoiseFile(1, kW, kH, 0)},
      {"2-bit", StoredNoiseFile(2, kW, kH, 0)},
      {"4-bit, top-down", StoredNoiseFile(4, kW, -kH, 0)},
      {"8-bit, cut short inside a row", StoredNoiseFile(8, kW, kH, kCut + 1)},
      {"16-bit 5-5-5, cut short", StoredNoiseFile(16, kW, kH, kCut)},
      {"16-bit 5-6-5 bit fields, cut short",
       StoredNoiseFile(16, kW, kH, kCut, {0xF800, 0x7E0, 0x1F})},
      {"24-bit, cut short inside a pixel", StoredNoiseFile(24, kW, kH, kCut + 1)},
      {"32-bit, top-down, cut short", StoredNoiseFile(32, kW, -kH, kCut)},
      {"32-bit alpha bit fields, cut short",
       StoredNoiseFile(32, kW, kH, kCut, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
      {"24-bit rows whose samples lie far apart, cut short inside a row",
       StoredNoiseFile(24, 1400000, 3, 5000000)},
      {"24-bit rows too long to read four for each fitted row, cut short",
       StoredNoiseFile(24, 8000, 8000, kCut)},
      {"RLE8", RleNoiseFile(8, kW, kH, 8)},
      {"RLE8, top-down", RleNoiseFile(8, kW, -kH, 9)},
      {"RLE4", RleNoiseFile(4, kW, kH, 4)},
      {"RLE24", RleNoiseFile(24, kW, kH, 24)},
      {"RLE8 cut short", Prefix(RleNoiseFile(8, kW, kH, 10), 100000)},
      {"Huffman", HuffmanNoiseFile(kW, kH, 1)},
      {"Huffman cut short", Prefix(HuffmanNoiseFile(kW, kH, 2), 100000)},
  };
  constexpr TBox kGridBoxes[] = {kBoxes[0], kBoxes[1], kBoxes[2], {1000, 200}};
  const TTempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ExpectSampleAgreesWithLoad(dir.Write("grid.bmp", c.file), false, kGridBoxes))
        << "decoded whole, not sampled on a grid";
  }
}

// The cells' places: in order, in pairs of neighbouring pixels within the pair's share of the
// axis, one a pixel where there are as many cells as pixels, and the pairs of a fitted pixel
// spread over it.
TEST(BmpSampler, GridCellsTakeTheirPixelsAtPlacesThatVary) {
  const struct {
    std::uint64_t pixels;
    std::int32_t cells;
  } kCases[] = {{8, 8},       {5, 4},      {10, 3},           {1100, 800},
                {4100, 4099}, {3488, 872}, {2147483647, 1001}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.pixels) + " pixels, " + std::to_string(c.cells) + " cells");
    const std::vector<std::uint64_t> at = SampleBmpPositions(c.pixels, c.cells);
    ASSERT_EQ(at.size(), static_cast<std::size_t>(c.cells));
    const auto cells = static_cast<std::uint64_t>(c.cells);
    for (std::uint64_t i = 0; i < cells; ++i) {
      const std::uint64_t pair = i & ~std::uint64_t{1};
      ASSERT_GE(at[i], pair * c.pixels / cells);
      ASSERT_LT(at[i], std::min(pair + 2, cells) * c.pixels / cells);
      if (i % 2 == 1) {
        ASSERT_EQ(at[i], at[i - 1] + 1);
      }
    }
  }
  EXPECT_EQ(SampleBmpPositions(8, 8), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(SampleBmpPositions(32, 8), (std::vector<std::uint64_t>{0, 1, 11, 12, 17, 18, 29, 30}));
  EXPECT_EQ(SampleBmpPositions(10, 3), (std::vector<std::uint64_t>{0, 1, 8}));
}

// Load sizes such a file by reading it; the preview used to take it for a file of zero bytes
// and say "Empty picture" of a picture that loads. Sizing costs the sampler a few windows of
// 64 KiB besides the rows it decodes, the same for a file the size of its picture and one that
// goes on past it.
TEST(BmpSampler, FileThatReportsNoSizeIsSampledAsItLoads) {
  TBmpBuilder picture;
  picture.pixels = PackRows(24, {{0x0000FF, 0x00FF00}, {0xFF0000, 0xFFFFFF}});
  // 768 KiB of rows, which the sample decodes whole.
  const std::vector<std::uint8_t> wide = ProcFileBitmap(2048, 128);
  constexpr std::uint64_t kWideRows = 2048 * 3 * 128;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TKind kind;
    std::uint64_t rows = 0;  // read to decode the picture whole
  } kCases[] = {
      {"a 2 x 2 bitmap", picture.Build(), TKind::kSampled},
      {"text", {'t', 'e', 'x', 't'}, TKind::kNotBitmap},
      {"text past the first window", WithTextAfter({}, 100 * 1024), TKind::kNotBitmap},
      {"a wide bitmap", wide, TKind::kSampled, kWideRows},
      {"a wide bitmap with half a megabyte after it", WithTextAfter(wide, 512 * 1024),
       TKind::kSampled, kWideRows},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TProcFile file(c.bytes);
    struct stat info {};
    ASSERT_EQ(stat(file.Path().c_str(), &info), 0);
    ASSERT_EQ(info.st_size, 0) << "the file reports its size after all";
    const std::uint64_t before = BytesReadSoFar();
    const TBmpSample sample = SampleBmpFile(file.Path(), 220, 240);
    EXPECT_LE(BytesReadSoFar() - before, c.rows + 256 * 1024);
    EXPECT_EQ(sample.kind, c.kind) << KindName(sample.kind) << " " << sample.reason;
    ExpectSampleAgreesWithLoad(file.Path());
  }
}

// What the file is, before anything of a picture: a kind of sample, never an exception, and
// never a wait on a FIFO. What it holds goes to other readers where it could be read.
TEST(BmpSampler, FilesWithoutAPictureSayWhy) {
  const TTempDir dir;
  const fs::path fifo = dir.Path() / "fifo.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const struct {
    const char* name;
    fs::path path;
    TKind kind;
    const char* reason;  // a part of it
    bool unreadable;
    std::vector<std::uint8_t> bytes;
  } kCases[] = {
      {"zero bytes", dir.Write("empty.bmp", {}), TKind::kEmpty, "", false, {}},
      {"one byte of a signature", dir.Write("b.bmp", {'B'}), TKind::kNotBitmap, "", false, {'B'}},
      {"a PNG signature", dir.Write("png.bmp", png), TKind::kNotBitmap, "", false, png},
      {"a signature and nothing more",
       dir.Write("bm.bmp", {'B', 'M'}),
       TKind::kRefused,
       "ends inside its file header",
       false,
       {'B', 'M'}},
      {"an OS/2 bitmap array's signature",
       dir.Write("ba.bmp", {'B', 'A'}),
       TKind::kNotBitmap,
       "",
       false,
       {'B', 'A'}},
      {"no such file", dir.Path() / "missing.bmp", TKind::kRefused, "Cannot open", true, {}},
      {"a folder", dir.Path(), TKind::kRefused, "it is a directory", true, {}},
      {"a FIFO", fifo, TKind::kRefused, "not a regular file", true, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TBmpSample sample = SampleBmpFile(c.path, 220, 240);
    EXPECT_EQ(sample.kind, c.kind) << KindName(sample.kind);
    EXPECT_NE(sample.reason.find(c.reason), std::string::npos) << sample.reason;
    EXPECT_EQ(sample.unreadable, c.unreadable);
    EXPECT_EQ(sample.bytes, c.bytes);
    EXPECT_TRUE(sample.picture.Empty());
  }
}

// Compressed pixels are decoded from files up to a budget of bytes, and run-length ones a row at
// a time in rows up to a budget, so that a large picture small on disk is sampled; pixels under
// a colour profile, which applies to the decoded picture, are decoded whole up to a budget of
// pixels. Past a budget the sample still declares the picture.
TEST(BmpSampler, PixelsToDecodeAreDecodedWithinABudget) {
  // Red everywhere, which the profile turns green.
  const auto profiled = [](std::int32_t width, std::int32_t height) {
    TBmpBuilder b;
    b.infoSize = 124;
    b.width = width;
    b.height = height;
    const std::vector<std::uint64_t> row(static_cast<std::size_t>(width), 0xFF0000);
    b.pixels = PackRows(24, std::vector(static_cast<std::size_t>(height), row));
    return WithSwappingProfile(b.Build());
  };
  const TTempDir dir;
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    TKind kind;
    std::int32_t width;
    std::int32_t height;
  } kCases[] = {
      {"RLE8, 1000 x 1000", BlankRle8File(1000), TKind::kSampled, 1000, 1000},
      {"RLE8, 30000 x 30000", BlankRle8File(30000), TKind::kSampled, 30000, 30000},
      {"RLE8, 4000 x 4000 in a file of 8 MiB", BlankRle8File(4000, (8 << 20) - 1200),
       TKind::kSampled, 4000, 4000},
      {"RLE8, 10 x 10 in a file of 9 MiB", BlankRle8File(10, 9 << 20), TKind::kPastBudget, 10, 10},
      {"RLE8, 4000 x 4000 in a file of 9 MiB", BlankRle8File(4000, 9 << 20), TKind::kPastBudget,
       4000, 4000},
      {"24-bit with a profile, 1500 x 1000", profiled(1500, 1000), TKind::kSampled, 1500, 1000},
      {"24-bit with a profile, 2048 x 2049", profiled(2048, 2049), TKind::kPastBudget, 2048, 2049},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("budget" + std::to_string(n++) + ".bmp", c.file);
    const TBmpSample sample = SampleBmpFile(path, 220, 240);
    ASSERT_EQ(sample.kind, c.kind) << KindName(sample.kind) << " " << sample.reason;
    EXPECT_EQ(sample.width, c.width);
    EXPECT_EQ(sample.height, c.height);
    EXPECT_EQ(sample.picture.Empty(), c.kind == TKind::kPastBudget);
    if (c.kind == TKind::kSampled && std::int64_t{c.width} * c.height < 100000000) {
      ExpectSampleAgreesWithLoad(path);
    }
  }
  const TBmpSample green = SampleBmpFile(dir.Write("green.bmp", profiled(10, 10)), 220, 240);
  ASSERT_EQ(green.kind, TKind::kSampled);
  EXPECT_EQ(Hex(RgbaPixels(green.picture)), Hex(std::vector<std::uint32_t>(10 * 10, 0x00FF00FF)));
}

// Rows of a run-length picture wider than the budget of one row get no sample.
TEST(BmpSampler, RunLengthRowsPastTheBudgetAreNotDecoded) {
  TBmpBuilder b;
  b.width = 5 << 20;
  b.height = 1;
  b.bitCount = 8;
  b.compression = 1;
  b.pixels = Bytes({0, 1});
  const TTempDir dir;
  const TBmpSample sample = SampleBmpFile(dir.Write("wide.bmp", b.Build()), 220, 240);
  EXPECT_EQ(sample.kind, TKind::kPastBudget) << KindName(sample.kind) << " " << sample.reason;
  EXPECT_EQ(sample.width, 5 << 20);
}

// The sample is the picture fitted into the box with its proportions kept, enlarged where it
// is smaller, never smaller than one pixel, whatever size the file declares.
TEST(BmpSampler, FitsThePictureIntoTheBox) {
  const auto oneBit = [](std::int32_t width, std::int32_t height) {
    TBmpBuilder b;
    b.width = width;
    b.height = height;
    b.bitCount = 1;
    b.palette = {{255, 255, 255}, {0, 0, 0}};
    b.pixels.assign(64, 0);  // the file ends early: the rest reads as index 0
    return b.Build();
  };
  // The picture the sample is made from: the loaded one, or for a large one a grid of four
  // cells per fitted pixel along an axis, one per picture pixel along an axis with fewer.
  const struct {
    std::int32_t width, height;
    TBox box;
    std::int32_t sampleWidth, sampleHeight;
    TBox grid = {0, 0};  // none: the loaded picture
  } kCases[] = {
      {127, 64, {220, 240}, 220, 110},
      {64, 127, {220, 240}, 120, 240},
      {2, 2, {220, 240}, 220, 220},
      {3, 1, {5, 5}, 5, 1},
      {1000, 1, {220, 240}, 220, 1},
      {1, 1000, {220, 240}, 1, 240},
      {65537, 65537, {220, 240}, 220, 220, {880, 880}},
      {65537, 65537, {13, 5}, 5, 5, {20, 20}},
      {2147483647, 1, {220, 240}, 220, 1, {880, 1}},
      {5000, 1000, {220, 240}, 220, 44, {880, 176}},
      {3000, 2000, {220, 240}, 220, 146, {880, 584}},
      {200000, 30, {220, 240}, 220, 1, {880, 4}},
      {10, 10, {0, 0}, 1, 1},
      {10, 10, {-5, 20}, 1, 1},
  };
  const TTempDir dir;
  for (const auto& c : kCases) {
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) + " into " +
                             std::to_string(c.box.width) + " x " + std::to_string(c.box.height);
    SCOPED_TRACE(name);
    const std::string path = dir.Write("fit.bmp", oneBit(c.width, c.height));
    const TBmpSample sample = SampleBmpFile(path, c.box.width, c.box.height);
    ASSERT_EQ(sample.kind, TKind::kSampled) << KindName(sample.kind) << " " << sample.reason;
    EXPECT_EQ(sample.width, c.width);
    EXPECT_EQ(sample.fitWidth, c.sampleWidth);
    EXPECT_EQ(sample.fitHeight, c.sampleHeight);
    EXPECT_EQ(sample.picture.Width(), c.grid.width == 0 ? c.width : c.grid.width);
    EXPECT_EQ(sample.picture.Height(), c.grid.width == 0 ? c.height : c.grid.height);
    EXPECT_EQ(RgbaPixels(sample.picture).front(), 0xFFFFFFFFu);
  }
}

}  // namespace
