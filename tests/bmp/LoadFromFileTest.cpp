#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BmpCases.h"
#include "BmpShrinking.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bmp/LoadFromFile.h"

namespace {

namespace fs = std::filesystem;

class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (fs::path(testing::TempDir()) / "flipside-bmp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

TBitmap Marker() {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetSize(3, 2);
  bitmap.ScanLine(0)[1] = 7;
  return bitmap;
}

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
// a file is empty.
TEST(LoadFromFile, FileReportedAsEmptyIsJudgedByWhatItHolds) {
  ExpectRefused("/proc/self/status", "does not begin with \"BM\"");
}

}  // namespace
