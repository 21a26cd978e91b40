#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The sample is the loaded picture's colour at the centre of each of its pixels.
void ExpectSampledAtCentres(const TBitmap& sample, const TBitmap& loaded) {
  const std::vector<std::uint32_t> want = RgbaPixels(loaded);
  const std::vector<std::uint32_t> got = RgbaPixels(sample);
  const std::int64_t w = sample.Width();
  const std::int64_t h = sample.Height();
  for (std::int64_t ty = 0; ty < h; ++ty) {
    const std::int64_t y = (2 * ty + 1) * loaded.Height() / (2 * h);
    for (std::int64_t tx = 0; tx < w; ++tx) {
      const std::int64_t x = (2 * tx + 1) * loaded.Width() / (2 * w);
      const std::uint32_t sampled = got[static_cast<std::size_t>(ty * w + tx)];
      const std::uint32_t shown = want[static_cast<std::size_t>(y * loaded.Width() + x)];
      if (sampled != shown) {
        FAIL() << "sample pixel " << tx << "," << ty << " of " << w << " x " << h << " is "
               << Hex({sampled}) << ", the loaded picture's pixel " << x << "," << y << " "
               << Hex({shown});
      }
    }
  }
}

// Samples the file into each box and checks the sample against what Load gives. Where Load
// refuses the file for what its pixels hold and the sampler does not decode them, as it
// decodes none past its budget, the sample is past the budget instead.
void ExpectSampleAgreesWithLoad(const std::string& path, bool refusedPastTheBudget = false,
                                std::span<const TBox> boxes = kBoxes) {
  TBitmap loaded;
  std::string refusal;
  try {
    LoadFromFile(loaded, path);
  } catch (const EInvalidGraphic& e) {
    refusal = e.Message();
  }
  for (const TBox box : boxes) {
    SCOPED_TRACE("box " + std::to_string(box.width) + " x " + std::to_string(box.height));
    const TBmpSample sample = SampleBmpFile(path, box.width, box.height);
    SCOPED_TRACE("sample " + KindName(sample.kind) + ", load " +
                 (refusal.empty() ? "gives a picture" : "refuses: " + refusal));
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
        ASSERT_EQ(sample.kind, TKind::kRefused);
        EXPECT_EQ(sample.reason, refusal);
      }
      continue;
    }
    if (loaded.Empty()) {
      EXPECT_EQ(sample.kind, TKind::kEmpty);
      EXPECT_TRUE(sample.picture.Empty());
      continue;
    }
    ASSERT_EQ(sample.kind, TKind::kSampled);
    EXPECT_EQ(sample.width, loaded.Width());
    EXPECT_EQ(sample.height, loaded.Height());
    EXPECT_EQ(sample.format, loaded.PixelFormat());
    EXPECT_EQ(sample.alpha, loaded.AlphaChannel());
    EXPECT_EQ(sample.bitsPerPixel, loaded.BitsPerPixel());
    ASSERT_FALSE(sample.picture.Empty());
    EXPECT_LE(sample.picture.Width(), std::max(box.width, 1));
    EXPECT_LE(sample.picture.Height(), std::max(box.height, 1));
    EXPECT_EQ(sample.picture.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(sample.picture.AlphaChannel(), loaded.AlphaChannel());
    ExpectSampledAtCentres(sample.picture, loaded);
  }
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

// Load sizes such a file by reading it; the preview used to take it for a file of zero bytes
// and say "Empty picture" of a picture that loads. Sizing costs the sampler a few windows of
// 64 KiB, the same for a file the size of its picture and one that goes on past it.
TEST(BmpSampler, FileThatReportsNoSizeIsSampledAsItLoads) {
  TBmpBuilder picture;
  picture.pixels = PackRows(24, {{0x0000FF, 0x00FF00}, {0xFF0000, 0xFFFFFF}});
  // 768 KiB of rows, of which the sample reads 13.
  const std::vector<std::uint8_t> wide = ProcFileBitmap(2048, 128);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TKind kind;
  } kCases[] = {
      {"a 2 x 2 bitmap", picture.Build(), TKind::kSampled},
      {"text", {'t', 'e', 'x', 't'}, TKind::kNotBitmap},
      {"text past the first window", WithTextAfter({}, 100 * 1024), TKind::kNotBitmap},
      {"a wide bitmap", wide, TKind::kSampled},
      {"a wide bitmap with half a megabyte after it", WithTextAfter(wide, 512 * 1024),
       TKind::kSampled},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TProcFile file(c.bytes);
    struct stat info {};
    ASSERT_EQ(stat(file.Path().c_str(), &info), 0);
    ASSERT_EQ(info.st_size, 0) << "the file reports its size after all";
    const std::uint64_t before = BytesReadSoFar();
    const TBmpSample sample = SampleBmpFile(file.Path(), 220, 240);
    EXPECT_LE(BytesReadSoFar() - before, 256 * 1024);
    EXPECT_EQ(sample.kind, c.kind) << KindName(sample.kind) << " " << sample.reason;
    ExpectSampleAgreesWithLoad(file.Path());
  }
}

// What the file is, before anything of a picture: a kind of sample, never an exception, and
// never a wait on a FIFO.
TEST(BmpSampler, FilesWithoutAPictureSayWhy) {
  const TTempDir dir;
  const fs::path fifo = dir.Path() / "fifo.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    fs::path path;
    TKind kind;
    const char* reason;  // a part of it
  } kCases[] = {
      {"zero bytes", dir.Write("empty.bmp", {}), TKind::kEmpty, ""},
      {"one byte of a signature", dir.Write("b.bmp", {'B'}), TKind::kNotBitmap, ""},
      {"a PNG signature", dir.Write("png.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}),
       TKind::kNotBitmap, ""},
      {"a signature and nothing more", dir.Write("bm.bmp", {'B', 'M'}), TKind::kRefused,
       "ends inside its file header"},
      {"an OS/2 bitmap array's signature", dir.Write("ba.bmp", {'B', 'A'}), TKind::kNotBitmap, ""},
      {"no such file", dir.Path() / "missing.bmp", TKind::kRefused, "Cannot open"},
      {"a folder", dir.Path(), TKind::kRefused, "it is a directory"},
      {"a FIFO", fifo, TKind::kRefused, "not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TBmpSample sample = SampleBmpFile(c.path, 220, 240);
    EXPECT_EQ(sample.kind, c.kind) << KindName(sample.kind);
    EXPECT_NE(sample.reason.find(c.reason), std::string::npos) << sample.reason;
    EXPECT_TRUE(sample.picture.Empty());
  }
}

// Compressed pixels are decoded for the sample up to a budget of decoded bytes and of file
// size; so are uncompressed ones under a colour profile, which applies to the decoded picture.
// Past the budget the sample still declares the picture.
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
      {"RLE8, 30000 x 30000", BlankRle8File(30000), TKind::kPastBudget, 30000, 30000},
      {"RLE8, 10 x 10 in a file of 5 MiB", BlankRle8File(10, 5 << 20), TKind::kPastBudget, 10, 10},
      {"24-bit with a profile, 1000 x 1000", profiled(1000, 1000), TKind::kSampled, 1000, 1000},
      {"24-bit with a profile, 1500 x 1000", profiled(1500, 1000), TKind::kPastBudget, 1500, 1000},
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
    if (c.kind == TKind::kSampled) {
      ExpectSampleAgreesWithLoad(path);
    }
  }
  const TBmpSample green = SampleBmpFile(dir.Write("green.bmp", profiled(10, 10)), 220, 240);
  ASSERT_EQ(green.kind, TKind::kSampled);
  EXPECT_EQ(Hex(RgbaPixels(green.picture)), Hex(std::vector<std::uint32_t>(220 * 220, 0x00FF00FF)));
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
  const struct {
    std::int32_t width, height;
    TBox box;
    std::int32_t sampleWidth, sampleHeight;
  } kCases[] = {
      {127, 64, {220, 240}, 220, 110},
      {64, 127, {220, 240}, 120, 240},
      {2, 2, {220, 240}, 220, 220},
      {3, 1, {5, 5}, 5, 1},
      {1000, 1, {220, 240}, 220, 1},
      {1, 1000, {220, 240}, 1, 240},
      {65537, 65537, {220, 240}, 220, 220},
      {2147483647, 1, {220, 240}, 220, 1},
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
    EXPECT_EQ(sample.picture.Width(), c.sampleWidth);
    EXPECT_EQ(sample.picture.Height(), c.sampleHeight);
    EXPECT_EQ(RgbaPixels(sample.picture).front(), 0xFFFFFFFFu);
  }
}

}  // namespace
