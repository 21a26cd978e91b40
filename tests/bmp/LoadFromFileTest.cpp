#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "BmpCases.h"
#include "BmpShrinking.h"
#include "ProcFile.h"
#include "TempDir.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bmp/BmpDecoder.h"
#include "bmp/LoadFromFile.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"

namespace {

namespace fs = std::filesystem;

// The message names the file and the reason; the bitmap keeps its very image.
void ExpectRefused(const fs::path& path, const std::string& reason) {
  TBitmap bitmap = Marker();
  const TBitmap before = bitmap;
  try {
    LoadFromFile(bitmap, path.string());
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find(path.string()), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(reason), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(bitmap.SharesImageWith(before));
}

TEST(LoadFromFile, RefusedFilesLeaveTheBitmapAsItWas) {
  const TTempDir dir;
  int n = 0;
  for (const TRefusedBmp& c : RefusedBmps()) {
    SCOPED_TRACE(c.name);
    ExpectRefused(dir.Write("refused" + std::to_string(n++) + ".bmp", c.file), c.reason);
  }
  ExpectRefused(dir.Path() / "missing.bmp", "Cannot open");
  ExpectRefused(dir.Path(), "directory");
}

TEST(LoadFromFile, ReplacesThePictureAndLeavesCopiesAlone) {
  const TTempDir dir;
  const TAcceptedBmp sample = AcceptedBmps().front();
  const fs::path file = dir.Write("good.bmp", sample.file);
  chmod(file.c_str(), 0444);  // the reader never needs to write
  TBitmap bitmap = Marker();
  const TBitmap copy = bitmap;
  LoadFromFile(bitmap, file.string());
  EXPECT_EQ(bitmap.PixelFormat(), sample.format);
  EXPECT_EQ(bitmap.Width(), sample.width);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.ConstScanLine(0)[1], 7);
}

// An editor saving over the file truncates it first; a load under way then finds reads coming
// back short, where a mapped file used to fault and end the program.
TEST(LoadFromFile, FileTruncatedWhileItLoadsGivesWhatItStillHolds) {
  const TTempDir dir;
  int n = 0;
  for (const TShrinkCase& c : ShrinkCases()) {
    SCOPED_TRACE(c.name);
    TShrinkingFile source(c, dir.Write("cut" + std::to_string(n++) + ".bmp", c.file).string());
    ExpectLoadsAsCut(source, c);
  }
}

TEST(LoadFromFile, ZeroByteFileGivesAnEmptyBitmap) {
  const TTempDir dir;
  TBitmap bitmap = Marker();
  LoadFromFile(bitmap, dir.Write("empty.bmp", {}).string());
  EXPECT_TRUE(bitmap.Empty());
}

// Files under /proc report a size of 0 whatever they hold: reading, not the size, says whether
// a file is empty, and its first bytes say how far it is worth reading. /proc/self/pagemap holds
// hundreds of gigabytes, which were read through before it was refused. What is read is counted
// in bytes, whatever the machine's speed.
constexpr std::uint64_t kSizingWindow = 64 * 1024;

TEST(LoadFromFile, FileReportedAsEmptyIsJudgedByItsFirstBytes) {
  for (const char* path : {"/proc/self/status", "/proc/self/pagemap"}) {
    SCOPED_TRACE(path);
    const std::uint64_t before = BytesReadSoFar();
    ExpectRefused(path, "does not begin with \"BM\"");
    EXPECT_LE(BytesReadSoFar() - before, 2 * kSizingWindow);
  }
}

// What loading a file gives: the picture, or the reason it is refused without the file's name.
struct TLoadOutcome {
  std::string refusal;
  TBitmap bitmap;
};

TLoadOutcome LoadOutcome(const std::string& path) {
  TLoadOutcome outcome;
  try {
    LoadFromFile(outcome.bitmap, path);
  } catch (const EInvalidGraphic& e) {
    outcome.refusal = e.Message().substr(e.Message().find(": "));
  }
  return outcome;
}

// `file` with its pixel data offset changed.
std::vector<std::uint8_t> WithPixelOffset(std::vector<std::uint8_t> file, std::uint32_t offset) {
  for (int i = 0; i < 4; ++i) {
    file[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
  }
  return file;
}

// A bitmap in a file that reports a size of 0 loads as the same bytes on disk do wherever the
// file ends: in the first window, at a window's end, in its rows further on, or past them. Its
// size is found in a few windows, and no further than its rows go: a pixel offset past the end
// of the file is refused with the size the file has on disk.
TEST(LoadFromFile, BitmapInAFileReportedAsEmptyLoadsAsOnDisk) {
  const std::vector<std::uint8_t> picture = ProcFileBitmap(512, 256);  // 6 windows of rows
  const std::vector<std::uint8_t> far = WithPixelOffset(picture, 5 * kSizingWindow);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;  // the file holds a zero byte after them
  } kCases[] = {
      {"a small bitmap", AcceptedBmps().front().file},
      {"cut at the first window's end", Prefix(picture, kSizingWindow - 1)},
      {"cut one byte into the fourth window", Prefix(picture, 3 * kSizingWindow)},
      {"cut in the middle of its rows", Prefix(picture, picture.size() / 2)},
      {"whole", picture},
      {"with half a megabyte after its rows", WithTextAfter(picture, 512 * 1024)},
      {"pixels past its end, at the first window's end", Prefix(far, kSizingWindow - 1)},
      {"pixels past its end, in the third window", Prefix(far, 2 * kSizingWindow + 99)},
      {"pixels past its end, at the fourth window's end", Prefix(far, 4 * kSizingWindow - 1)},
  };
  const TTempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> held = c.bytes;
    held.push_back(0);
    const TProcFile file(c.bytes);
    struct stat info {};
    ASSERT_EQ(stat(file.Path().c_str(), &info), 0);
    ASSERT_EQ(info.st_size, 0) << "the file reports its size after all";
    const TLoadOutcome onDisk = LoadOutcome(dir.Write("held.bmp", held).string());
    const std::uint64_t before = BytesReadSoFar();
    const TLoadOutcome outcome = LoadOutcome(file.Path());
    const std::uint64_t read = BytesReadSoFar() - before;
    EXPECT_EQ(outcome.refusal, onDisk.refusal);
    EXPECT_EQ(outcome.bitmap.Width(), onDisk.bitmap.Width());
    EXPECT_EQ(outcome.bitmap.Height(), onDisk.bitmap.Height());
    EXPECT_TRUE(RgbaPixels(outcome.bitmap) == RgbaPixels(onDisk.bitmap));
    EXPECT_LE(read, std::min(held.size(), picture.size()) + 5 * kSizingWindow);
  }
}

// A picture of `width` x `height` pixels as run-length codes: in each row literals of 3 to 255
// pixels alternate with runs, so that codes of every length straddle the reader's window
// boundaries. `expected` gets the pixel values, top row first.
std::vector<std::uint8_t> RleRows(int bits, int width, int height,
                                  std::vector<std::uint64_t>& expected) {
  const auto value = [bits](std::uint64_t i) {
    return bits == 24 ? (i * 0x9E3779B1u) & 0xFFFFFF : i % (bits == 8 ? 256 : 16);
  };
  std::vector<std::uint8_t> codes;
  const auto put = [&codes, bits](std::uint64_t v) {
    for (int i = 0; i < (bits == 24 ? 3 : 1); ++i) {
      codes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  std::vector<std::vector<std::uint64_t>> rows;
  std::uint64_t n = 0;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint64_t> row;
    while (static_cast<int>(row.size()) < width) {
      const int left = width - static_cast<int>(row.size());
      const int literal = std::min(left, static_cast<int>(3 + n % 253));
      if (literal >= 3) {
        codes.push_back(0);
        codes.push_back(static_cast<std::uint8_t>(literal));
        const std::size_t start = codes.size();
        for (int i = 0; i < literal; ++i, ++n) {
          row.push_back(value(n));
          if (bits == 4 && i % 2 == 1) {
            codes.back() |= static_cast<std::uint8_t>(value(n));
          } else {
            put(bits == 4 ? value(n) << 4 : value(n));
          }
        }
        if ((codes.size() - start) % 2 == 1) {
          codes.push_back(0);
        }
      }
      const int run = std::min(width - static_cast<int>(row.size()), static_cast<int>(1 + n % 7));
      if (run > 0) {
        codes.push_back(static_cast<std::uint8_t>(run));
        put(bits == 4 ? (value(n) << 4) | value(n) : value(n));
        row.insert(row.end(), static_cast<std::size_t>(run), value(n++));
      }
    }
    codes.push_back(0);
    codes.push_back(0);
    rows.push_back(row);
  }
  codes.push_back(0);
  codes.push_back(1);
  expected.clear();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    expected.insert(expected.end(), row->begin(), row->end());
  }
  return codes;
}

// Codes far longer than the window the reader reads them through, from memory and from a file.
TEST(LoadFromFile, RunLengthCodesDecodeAcrossReadWindows) {
  const TTempDir dir;
  for (const int bits : {4, 8, 24}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    TBmpBuilder b;
    b.width = 1001;
    b.height = 400;
    b.bitCount = static_cast<std::uint16_t>(bits);
    b.compression = bits == 8 ? 1 : (bits == 4 ? 2 : 4);
    b.infoSize = bits == 24 ? 64 : 40;
    if (bits < 24) {
      b.palette.resize(std::size_t{1} << bits);
    }
    std::vector<std::uint64_t> expected;
    b.pixels = RleRows(bits, b.width, b.height, expected);
    ASSERT_GT(b.pixels.size(), std::size_t{2} << 16);
    const std::vector<std::uint8_t> file = b.Build();
    EXPECT_EQ(Pixels(DecodeBmp(file)), expected);
    TBitmap loaded;
    LoadFromFile(loaded, dir.Write("rle" + std::to_string(bits) + ".bmp", file).string());
    EXPECT_EQ(Pixels(loaded), expected);
  }
}

}  // namespace
