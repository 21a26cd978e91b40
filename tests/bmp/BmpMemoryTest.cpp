#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "bitmap/Bitmap.h"
#include "bmp/BmpSampler.h"
#include "bmp/LoadFromFile.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"
#include "support/ProcessMemory.h"

// What a load costs in memory is set by the picture, not by the file: files far larger than
// their pictures, made sparse so that they take no disk, load within the decoded picture's
// size and a fixed allowance; a preview's sample within its own.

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

// One row whose stored form is decoded into another, wide enough that reading it whole would
// pass the allowance: the row is read in pieces, each landing where its pixels belong, the
// last one included. One test per format, as each loads a row of hundreds of megabytes.
struct TLongRowCase {
  const char* name;
  std::uint16_t bits;
  std::int64_t width;
  std::vector<std::uint32_t> masks;
  std::uint64_t storedPixel;  // every bit of it set
  std::uint64_t decodedPixel;
};

void PrintTo(const TLongRowCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr std::int64_t kLongRow = std::int64_t{1} << 26;

const TLongRowCase kLongRowCases[] = {
    {"Bits64", 64, 2 * kLongRow, {}, 0x2000200020002000, 0xFFFFFFFF},
    {"Bits32Masks10_10_10_2",
     32,
     kLongRow,
     {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
     0xFFFFFFFF,
     0xFFFFFFFF},
    {"Bits16Masks4_4_4_4", 16, kLongRow, {0xF00, 0xF0, 0xF, 0xF000}, 0xFFFF, 0xFFFFFFFF},
    {"Bits2", 2, 8 * kLongRow, {}, 0xFF, 3},
};

class LongRows : public testing::TestWithParam<TLongRowCase> {};

TEST_P(LongRows, AreReadInPieces) {
  const TLongRowCase& c = GetParam();
  TBmpBuilder b;
  b.infoSize = c.masks.size() == 4 ? 56 : 40;
  b.width = static_cast<std::int32_t>(c.width);
  b.height = 1;
  b.bitCount = c.bits;
  b.compression = c.masks.empty() ? 0 : 3;
  b.masks = c.masks;
  if (c.bits == 2) {
    b.colorsUsed = 4;
    b.palette.resize(4);
  }
  const std::vector<std::uint8_t> head = b.Build();
  const std::uint64_t stride = (static_cast<std::uint64_t>(c.width) * c.bits + 31) / 32 * 4;
  // Stored units: a pixel, or a byte of four 2-bit pixels.
  const std::uint64_t unit = c.bits >= 8 ? c.bits / 8u : 1;
  const std::uint64_t perUnit = c.bits >= 8 ? 1 : 8u / c.bits;
  const std::uint64_t units = static_cast<std::uint64_t>(c.width) / perUnit;
  std::vector<std::uint8_t> set(unit);
  for (std::uint64_t i = 0; i < unit; ++i) {
    set[i] = static_cast<std::uint8_t>(c.storedPixel >> (8 * i));
  }
  // The first unit, one either side of a likely piece boundary, one in the middle, the last.
  const std::uint64_t marked[] = {0, (1 << 18) / unit - 1, (1 << 18) / unit, units / 2 + 1,
                                  units - 1};
  std::vector<TPatch> patches;
  for (const std::uint64_t u : marked) {
    patches.push_back({head.size() + u * unit, set});
  }
  const TSparseFile file(head, head.size() + stride, patches);
  const TBitmap bitmap = LoadWithinPicturePlusAllowance(file);
  ASSERT_EQ(bitmap.Width(), c.width);
  for (const std::uint64_t u : marked) {
    SCOPED_TRACE("stored unit " + std::to_string(u));
    const auto first = static_cast<std::int32_t>(u * perUnit);
    EXPECT_EQ(GetPixel(bitmap, first, 0), c.decodedPixel);
    EXPECT_EQ(GetPixel(bitmap, first + static_cast<std::int32_t>(perUnit) - 1, 0), c.decodedPixel);
    if (u + 1 < units &&
        std::find(std::begin(marked), std::end(marked), u + 1) == std::end(marked)) {
      EXPECT_EQ(GetPixel(bitmap, first + static_cast<std::int32_t>(perUnit), 0), 0u);
    }
  }
}

std::string CaseName(const testing::TestParamInfo<TLongRowCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(LoadMemory, LongRows, testing::ValuesIn(kLongRowCases), CaseName);

// Loading a picture over another needs room for both, and no more: the storage kept back from
// the one before them gives way. Under a limit that fits two 256 MiB pictures, the same file
// loads again and again.
TEST(LoadMemory, RepeatedLoadsFitWhereTheFirstTwoDid) {
  if (!AddressSpaceLimitsApply()) {
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  }
  TBmpBuilder b;
  b.width = 8192;
  b.height = 8192;
  b.bitCount = 32;
  const std::vector<std::uint8_t> head = b.Build();
  const TSparseFile file(head, head.size() + 256 * kMiB, {{head.size(), {1, 2, 3}}});
  EXPECT_TRUE(SucceedsWithAddressSpace(600 * kMiB, [&file] {
    TBitmap bitmap;
    for (int load = 0; load < 4; ++load) {
      LoadFromFile(bitmap, file.Path());
    }
    return GetPixel(bitmap, 0, 8191) == 0x030201u;
  }));
}

// The preview's sample costs what its box holds, not what the picture would: whole files of
// huge pictures, sparse so that they take no disk, sample within a small allowance.
TEST(SampleMemory, HugePicturesCostTheirSampleNotTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  constexpr std::uint64_t kSampleAllowance = 16 * kMiB;
  const struct {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;
  } kCases[] = {
      {"65537 x 65537, 1 bit", 65537, 65537, 1},
      {"23000 x 23000, 32 bits", 23000, 23000, 32},
      {"2147483647 x 1, 1 bit", 2147483647, 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBmpBuilder b;
    b.width = c.width;
    b.height = c.height;
    b.bitCount = c.bits;
    if (c.bits == 1) {
      b.palette = {{255, 255, 255}, {0, 0, 0}};
    }
    const std::vector<std::uint8_t> head = b.Build();
    const std::uint64_t stride = (static_cast<std::uint64_t>(c.width) * c.bits + 31) / 32 * 4;
    const TSparseFile file(head, head.size() + stride * static_cast<std::uint64_t>(c.height));
    ASSERT_TRUE(ResetPeak());
    const std::uint64_t before = StatusBytes("VmRSS");
    const TBmpSample sample = SampleBmpFile(file.Path(), 220, 240);
    const std::uint64_t peak = StatusBytes("VmHWM");
    EXPECT_LE(peak, before + kSampleAllowance) << (peak - before) / kMiB << " MiB";
    ASSERT_EQ(sample.kind, TBmpSample::TKind::kSampled) << sample.reason;
    EXPECT_EQ(sample.width, c.width);
    EXPECT_EQ(RgbaPixels(sample.picture).front(), c.bits == 1 ? 0xFFFFFFFFu : 0x000000FFu);
  }
}

// A run-length picture is decoded a row at a time for its sample, keeping the rows it samples:
// 20000 x 20000 pixels of runs, 400 MB loaded, in a file of 3 MB.
TEST(SampleMemory, RunLengthPicturesCostARowNotTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  const TTempDir dir;
  const std::string path = dir.Write("runs.bmp", HalvesRle8File(20000, 20000, true));
  ASSERT_TRUE(ResetPeak());
  const std::uint64_t before = StatusBytes("VmRSS");
  const TBmpSample sample = SampleBmpFile(path, 220, 240);
  const std::uint64_t peak = StatusBytes("VmHWM");
  EXPECT_LE(peak, before + 16 * kMiB) << (peak - before) / kMiB << " MiB";
  ASSERT_EQ(sample.kind, TBmpSample::TKind::kSampled) << sample.reason;
  const std::vector<std::uint32_t> pixels = RgbaPixels(sample.picture);
  EXPECT_EQ(pixels.front(), 0x000000FFu);
  EXPECT_EQ(pixels.back(), 0xFF0000FFu);
}

}  // namespace
