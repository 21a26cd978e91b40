#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bmp/LoadFromFile.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"
#include "support/ProcessMemory.h"

// What a load costs in memory is set by the picture, not by the file: files far larger than
// their pictures, made sparse so that they take no disk, load within the decoded picture's
// size and a fixed allowance.

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kAllowance = 64 * kMiB;

struct TPatch {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
};

// A file of `size` bytes holding `head` at its start and `patches` further on, zero elsewhere;
// the zeros are holes, so the file takes only the disk its written bytes need.
class TSparseFile {
 public:
  TSparseFile(const std::vector<std::uint8_t>& head, std::uint64_t size,
              const std::vector<TPatch>& patches = {})
      : path_(fs::path(testing::TempDir()) / ("flipside-sparse-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++count_) + ".bmp")) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 && Write(fd, head, 0);
    for (const TPatch& patch : patches) {
      ok = ok && Write(fd, patch.bytes, patch.offset);
    }
    if (fd >= 0) {
      close(fd);
    }
    if (!ok) {
      throw std::runtime_error("cannot make the sparse file " + path_.string());
    }
  }
  ~TSparseFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TSparseFile(const TSparseFile&) = delete;
  TSparseFile& operator=(const TSparseFile&) = delete;

  std::string Path() const { return path_.string(); }

 private:
  static bool Write(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(bytes.size());
  }

  static inline int count_ = 0;
  fs::path path_;
};

// Loads the file and checks that the resident size never grew past the picture's storage and
// the allowance on the way.
TBitmap LoadWithinPicturePlusAllowance(const TSparseFile& file) {
  EXPECT_TRUE(ResetPeak());
  const std::uint64_t before = StatusBytes("VmRSS");
  TBitmap bitmap;
  LoadFromFile(bitmap, file.Path());
  const std::uint64_t peak = StatusBytes("VmHWM");
  const std::uint64_t picture = bitmap.RowStride() * static_cast<std::uint64_t>(bitmap.Height());
  EXPECT_GT(before, 0u);
  EXPECT_LE(peak, before + picture + kAllowance)
      << "peak grew by " << (peak - before) / kMiB << " MiB for a picture of " << picture / kMiB
      << " MiB";
  return bitmap;
}

std::vector<std::uint8_t> Rle8Head(std::int32_t width, std::int32_t height,
                                   std::vector<std::uint8_t> codes) {
  TBmpBuilder b;
  b.width = width;
  b.height = height;
  b.bitCount = 8;
  b.compression = 1;
  b.colorsUsed = 2;
  b.palette = {{0, 0, 0}, {255, 255, 255}};
  b.pixels = std::move(codes);
  return b.Build();
}

// A 1 x 1 picture whose codes end in the file's first bytes, padded with gigabytes of zeros:
// the codes are read a window at a time, not whole.
TEST(LoadMemory, PaddedRleFileCostsItsPictureNotItsSize) {
  for (const std::uint64_t size : {3 * kGiB, 5 * kGiB}) {
    SCOPED_TRACE(std::to_string(size / kGiB) + " GiB");
    const TSparseFile file(Rle8Head(1, 1, Bytes({1, 1, 0, 1})), size);
    const TBitmap bitmap = LoadWithinPicturePlusAllowance(file);
    ASSERT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(GetPixel(bitmap, 0, 0), 1u);
  }
}

// 64 MiB of runs of 255 pixels for a 1 x 1 picture: only the first pixel lands.
TEST(LoadMemory, LongRunsPastTheRowCostTheirPictureNotTheirSize) {
  std::vector<std::uint8_t> codes = Rle8Head(1, 1, {});
  const std::size_t head = codes.size();
  codes.resize(head + 64 * kMiB);
  for (std::size_t i = head; i < codes.size(); i += 2) {
    codes[i] = 255;
    codes[i + 1] = i == head ? 1 : 0;
  }
  const TSparseFile file(codes, codes.size());
  const TBitmap bitmap = LoadWithinPicturePlusAllowance(file);
  EXPECT_EQ(GetPixel(bitmap, 0, 0), 1u);
}

}  // namespace
