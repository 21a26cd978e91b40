// Every kernel of every instruction-set level this processor runs, against the portable one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap/Bitmap.h"
#include "imaging/TransformKernels.h"
#include "support/BitmapFixtures.h"
#include "support/ProcessMemory.h"

void PrintTo(TSimdLevel level, std::ostream* out) {
  *out << SimdLevelName(level);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kBitsPerPixel[] = {1, 4, 8, 16, 24, 32};

std::size_t RowBytesOf(std::int32_t width, int bits) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
}

// Rows of random bytes `stride` apart, the bytes between them a canary.
Bytes MakeRows(std::int32_t width, std::int32_t height, int bits, std::size_t stride,
               std::uint64_t seed) {
  Bytes rows(stride * static_cast<std::size_t>(height), kCanary);
  const std::size_t rowBytes = RowBytesOf(width, bits);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < rowBytes; ++i) {
      rows[static_cast<std::size_t>(y) * stride + i] =
          static_cast<std::uint8_t>(NextRandom(seed) >> 56);
    }
  }
  return rows;
}

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

class KernelTest : public testing::TestWithParam<std::tuple<TSimdLevel, int>> {
 protected:
  TSimdLevel Level() const { return std::get<0>(GetParam()); }
  int Bits() const { return std::get<1>(GetParam()); }
  const TPixelKernels& Kernels() const { return GetTransformKernels(Level()).ForBits(Bits()); }
  const TPixelKernels& Reference() const {
    return GetTransformKernels(TSimdLevel::kPortable).ForBits(Bits());
  }

  // With lineRows, the target's rows start on cache lines, which some kernels write whole.
  void CheckRotation(TSize size, std::size_t sourceStride, bool lineRows = false) const {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                 ", source rows " + std::to_string(sourceStride) + " bytes apart" +
                 (lineRows ? ", target rows on cache lines" : ""));
    const std::size_t rowBytes = RowBytesOf(size.height, Bits());
    const std::size_t targetStride = lineRows ? (rowBytes + 63) / 64 * 64 : rowBytes + 1;
    const Bytes source = MakeRows(size.width, size.height, Bits(), sourceStride,
                                  static_cast<std::uint64_t>(size.width * 7919 + size.height));
    const std::size_t targetBytes = targetStride * static_cast<std::size_t>(size.width);
    Bytes expected(targetBytes + 64, kCanary);
    Bytes actual(targetBytes + 64, kCanary);
    const auto onLine = [](Bytes& bytes) {
      return bytes.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes.data()) % 64) % 64;
    };
    const TConstPlane from{source.data(), sourceStride};
    Reference().rotate(from, TPlane{onLine(expected), targetStride}, size.width, size.height);
    Kernels().rotate(from, TPlane{onLine(actual), targetStride}, size.width, size.height);
    ASSERT_TRUE(std::equal(onLine(actual), onLine(actual) + targetBytes, onLine(expected)));
  }
};

// Widths around every vector and chunk size; the bits after a packed row's last pixel are
// random and must stay as they are, as must the canary after the row.
TEST_P(KernelTest, ReverseMatchesThePortableKernel) {
  std::vector<std::int32_t> widths;
  for (std::int32_t w = 1; w <= 70; ++w) {
    widths.push_back(w);
  }
  for (const std::int32_t w : {95, 96, 97, 127, 128, 129, 255, 256, 257, 263, 1000, 4001}) {
    widths.push_back(w);
  }
  for (const std::int32_t width : widths) {
    SCOPED_TRACE("width " + std::to_string(width));
    const std::size_t stride = RowBytesOf(width, Bits()) + 5;
    const Bytes original = MakeRows(width, 1, Bits(), stride, static_cast<std::uint64_t>(width));
    Bytes expected = original;
    Bytes actual = original;
    Reference().reverse(expected.data(), static_cast<std::size_t>(width));
    Kernels().reverse(actual.data(), static_cast<std::size_t>(width));
    ASSERT_EQ(actual, expected);
  }
}

// Every row length to two vector pieces and more, odd and even heights, a canary between rows.
TEST_P(KernelTest, FlipRowsMatchesThePortableKernel) {
  std::vector<std::size_t> lengths;
  for (std::size_t bytes = 0; bytes <= 130; ++bytes) {
    lengths.push_back(bytes);
  }
  lengths.push_back(4097);
  for (const std::int32_t height : {0, 1, 2, 3, 6, 17}) {
    for (const std::size_t bytes : lengths) {
      SCOPED_TRACE("height " + std::to_string(height) + ", bytes " + std::to_string(bytes));
      const std::size_t stride = bytes + 3;
      const Bytes original = MakeRows(static_cast<std::int32_t>(bytes), height, 8, stride, bytes);
      Bytes expected = original;
      Bytes actual = original;
      GetTransformKernels(TSimdLevel::kPortable).flipRows({expected.data(), stride}, height, bytes);
      GetTransformKernels(Level()).flipRows({actual.data(), stride}, height, bytes);
      ASSERT_EQ(actual, expected);
    }
  }
}

// The exchange goes in whole blocks from the first row's next cache line on: rows that start
// at every offset within a line, shorter than a block, about one and two blocks long and longer,
// odd heights with a middle row that stays.
TEST_P(KernelTest, FlipRowsMatchesThePortableKernelAtEveryLineOffset) {
  for (const std::size_t bytes : {1, 31, 40, 63, 64, 65, 100, 127, 128, 129, 191, 500, 4097}) {
    for (const std::int32_t height : {2, 5}) {
      const std::size_t stride = bytes + 3;
      const Bytes original = MakeRows(static_cast<std::int32_t>(bytes), height, 8, stride, bytes);
      for (std::size_t offset = 0; offset < 64; ++offset) {
        SCOPED_TRACE("height " + std::to_string(height) + ", bytes " + std::to_string(bytes) +
                     ", first row " + std::to_string(offset) + " bytes into a line");
        // Room to place the rows, and canary bytes after them.
        Bytes expected(original.size() + 192, kCanary);
        Bytes actual(original.size() + 192, kCanary);
        const auto rows = [offset](Bytes& b) {
          return b.data() + (64 - reinterpret_cast<std::uintptr_t>(b.data()) % 64) % 64 + offset;
        };
        std::copy(original.begin(), original.end(), rows(expected));
        std::copy(original.begin(), original.end(), rows(actual));
        GetTransformKernels(TSimdLevel::kPortable)
            .flipRows({rows(expected), stride}, height, bytes);
        GetTransformKernels(Level()).flipRows({rows(actual), stride}, height, bytes);
        ASSERT_EQ(Bytes(rows(actual), rows(actual) + original.size() + 64),
                  Bytes(rows(expected), rows(expected) + original.size() + 64));
      }
    }
  }
}

// Pictures of this many bytes on are written with streaming stores.
constexpr std::size_t kStreamedBytes = std::size_t{4} << 20;

// The copy-and-mirror kernels fill a second plane of the same stride from the first, as a
// copy and then the in-place kernel would leave it, bytes after the pixels included. The
// portable ones are checked here too, since the SIMD ones are held to them only through this.
// Mirror is the in-place kernel applied to the copy.
template <typename CopyMirror, typename Mirror>
void CheckCopyMirror(TSize size, int bits, std::size_t stride, CopyMirror copyMirror,
                     Mirror mirror) {
  SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", rows " +
               std::to_string(stride) + " bytes apart");
  const Bytes source = MakeRows(size.width, size.height, bits, stride,
                                static_cast<std::uint64_t>(size.width * 31 + size.height));
  Bytes expected = source;
  mirror(TPlane{expected.data(), stride});
  Bytes actual(source.size(), 0x5A);
  copyMirror(TConstPlane{source.data(), stride}, TPlane{actual.data(), stride});
  ASSERT_EQ(actual, expected);
}

// Row lengths to two vector pieces and more; rows whose pixels fill them and rows with
// random bytes (and bits) after their pixels; pictures large enough to stream, of short rows
// and of long ones.
std::vector<TSize> CopyMirrorSizes(int bits) {
  std::vector<TSize> sizes;
  for (std::int32_t w = 1; w <= 70; ++w) {
    for (const std::int32_t h : {1, 2, 3}) {
      sizes.push_back({w, h});
    }
  }
  for (const std::int32_t w : {95, 96, 97, 127, 128, 129, 255, 256, 257, 263, 1000, 4001}) {
    sizes.push_back({w, 17});
  }
  const auto widthOf = [bits](std::size_t bytes) {
    return static_cast<std::int32_t>(bytes * 8 / static_cast<std::size_t>(bits)) - 1;
  };
  // Rows about the reversal's steps of whole target lines (64 bytes, 192 for 3-byte pixels),
  // filled and one pixel short; the odd strides start the rows at many alignments.
  for (const std::size_t bytes : {127, 128, 129, 191, 192, 193, 383, 384, 385}) {
    sizes.push_back({widthOf(bytes) + 1, 17});
    sizes.push_back({widthOf(bytes), 17});
  }
  const std::int32_t shortWidth = widthOf(3001);
  sizes.push_back({shortWidth, static_cast<std::int32_t>(kStreamedBytes / 3000 + 1)});
  const std::int32_t longWidth = widthOf(66001);
  sizes.push_back({longWidth, static_cast<std::int32_t>(kStreamedBytes / 66000 + 1)});
  return sizes;
}

TEST_P(KernelTest, CopyFlippedRowsMatchesACopyFlipped) {
  for (const TSimdLevel level : {TSimdLevel::kPortable, Level()}) {
    SCOPED_TRACE(SimdLevelName(level));
    for (const TSize size : CopyMirrorSizes(Bits())) {
      const std::size_t rowBytes = RowBytesOf(size.width, Bits());
      const std::size_t stride = rowBytes + 3;
      CheckCopyMirror(
          size, Bits(), stride,
          [&](TConstPlane from, TPlane to) {
            GetTransformKernels(level).copyFlippedRows(from, to, size.height, rowBytes);
          },
          [&](TPlane plane) {
            GetTransformKernels(TSimdLevel::kPortable).flipRows(plane, size.height, rowBytes);
          });
    }
  }
}

TEST_P(KernelTest, CopyReversedMatchesACopyReversed) {
  for (const TSimdLevel level : {TSimdLevel::kPortable, Level()}) {
    SCOPED_TRACE(SimdLevelName(level));
    for (const TSize size : CopyMirrorSizes(Bits())) {
      const std::size_t stride = RowBytesOf(size.width, Bits()) + 5;
      const auto count = static_cast<std::size_t>(size.width);
      CheckCopyMirror(
          size, Bits(), stride,
          [&](TConstPlane from, TPlane to) {
            GetTransformKernels(level).ForBits(Bits()).copyReversed(from, to, size.height, count);
          },
          [&](TPlane plane) {
            for (std::int32_t r = 0; r < size.height; ++r) {
              Reference().reverse(plane.rows + static_cast<std::size_t>(r) * stride, count);
            }
          });
    }
  }
}

std::vector<TSize> RotationSizes(int bits) {
  std::vector<TSize> sizes;
  // Every width to 70 against heights across the block sizes.
  for (std::int32_t w = 1; w <= 70; ++w) {
    for (const std::int32_t h : {1, 7, 16, 33, 70}) {
      sizes.push_back({w, h});
    }
  }
  // Tile edges and the overlapping last blocks of packed rows.
  for (const TSize size : std::initializer_list<TSize>{{127, 129},
                                                       {128, 128},
                                                       {129, 127},
                                                       {255, 257},
                                                       {257, 255},
                                                       {300, 171},
                                                       {513, 70},
                                                       {70, 513},
                                                       {1031, 37},
                                                       {37, 1031}}) {
    sizes.push_back(size);
  }
  // Packed pictures narrower than a tile but with whole blocks, and several tiles each way
  // with a remainder in both.
  for (const TSize size : std::initializer_list<TSize>{
           {17, 1300}, {100, 2100}, {250, 300}, {2100, 1100}, {1100, 2100}}) {
    sizes.push_back(size);
  }
  // Large enough for the streaming stores, with rows that are not cache-line aligned.
  const std::int32_t side = bits == 1    ? 5811
                            : bits == 4  ? 2897
                            : bits == 8  ? 2071
                            : bits == 16 ? 1463
                            : bits == 24 ? 1201
                                         : 1037;
  sizes.push_back({side, side + 6});
  return sizes;
}

// Target rows start as canaries; whatever the portable kernel leaves alone (alignment bytes,
// bits after the last pixel) the others must leave alone too.
// Source rows a multiple of 4 KiB apart, or nearly, take another path in some kernels.
std::vector<std::size_t> SourceStrides(TSize size, int bits) {
  const std::size_t rowBytes = RowBytesOf(size.width, bits);
  std::vector<std::size_t> strides = {rowBytes + 3};
  if (size.width >= 300 && size.height >= 37) {
    const std::size_t pages = (rowBytes + 4095) / 4096 * 4096;
    strides.push_back(pages);
    strides.push_back(pages + 8);
  }
  return strides;
}

TEST_P(KernelTest, RotateMatchesThePortableKernel) {
  for (const TSize size : RotationSizes(Bits())) {
    for (const std::size_t sourceStride : SourceStrides(size, Bits())) {
      CheckRotation(size, sourceStride);
    }
  }
}

// Target rows on cache lines, streamed: sides that leave part of a chunk of columns and of a
// slab of rows (up to 255 rows, among them the shorter slabs below the tallest), and sides
// that fill them.
TEST_P(KernelTest, RotateIntoWholeCacheLinesMatchesThePortableKernel) {
  const std::int32_t side = (Bits() == 1    ? 5811
                             : Bits() == 4  ? 2897
                             : Bits() == 8  ? 2071
                             : Bits() == 16 ? 1463
                             : Bits() == 24 ? 1201
                                            : 1037);
  for (const TSize size : std::initializer_list<TSize>{
           {side, side + 6}, {side + 63, side - 63}, {2048, (16384 / Bits() + 63) / 64 * 64}}) {
    for (const std::size_t sourceStride : SourceStrides(size, Bits())) {
      CheckRotation(size, sourceStride, true);
    }
  }
}

bool SameKernels(const TPixelKernels& a, const TPixelKernels& b) {
  return a.reverse == b.reverse && a.copyReversed == b.copyReversed && a.rotate == b.rotate;
}

std::vector<std::tuple<TSimdLevel, int>> AllCases() {
  std::vector<std::tuple<TSimdLevel, int>> cases;
  const TTransformKernels* previous = &GetTransformKernels(TSimdLevel::kPortable);
  for (const TSimdLevel level : SupportedSimdLevels()) {
    // A level without transform kernels of its own runs those of the level below, and one with
    // some of its own runs those of the level below for the other formats.
    const TTransformKernels& kernels = GetTransformKernels(level);
    if (&kernels == previous) {
      continue;
    }
    for (const int bits : kBitsPerPixel) {
      if (!SameKernels(kernels.ForBits(bits), previous->ForBits(bits))) {
        cases.emplace_back(level, bits);
      }
    }
    previous = &kernels;
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<std::tuple<TSimdLevel, int>>& info) {
  return std::string(SimdLevelName(std::get<0>(info.param))) + "_" +
         std::to_string(std::get<1>(info.param)) + "bit";
}

// Offsets past 4 GiB must not wrap: pixels far into a plane larger than 4 GiB land right. No
// picture the transforms take is that large (they refuse results past 2 GiB), but the kernels
// take any plane.
TEST(RotateKernel, AddressesPlanesBeyondFourGigabytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "too large for the sanitizer build";
#endif
  constexpr std::int32_t kWidth = 66000;
  constexpr std::int32_t kHeight = 66000;
  constexpr std::uint64_t kBytes = std::uint64_t{kWidth} * kHeight;
  if (AvailableMemory() < 3 * kBytes) {
    GTEST_SKIP() << "needs " << 3 * kBytes / (1 << 20) << " MiB of free memory";
  }
  TBitmap source;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  source.SetSize(kWidth, kHeight);
  TBitmap target = source.BlankOfSize(kHeight, kWidth);
  const struct {
    std::int32_t x, y;
    std::uint8_t value;
  } kMarks[] = {{0, 0, 1},
                {kWidth - 1, 0, 2},
                {0, kHeight - 1, 3},
                {kWidth - 1, kHeight - 1, 4},
                {12345, 65999, 5}};
  for (const auto& m : kMarks) {
    SetPixel(source, m.x, m.y, m.value);
  }
  GetTransformKernels(DetectSimdLevel())
      .ForBits(8)
      .rotate({source.ConstScanLine(0), source.RowStride()},
              {target.ScanLine(0), target.RowStride()}, kWidth, kHeight);
  for (const auto& m : kMarks) {
    EXPECT_EQ(GetPixel(target, m.y, kWidth - 1 - m.x), m.value);
  }
}

INSTANTIATE_TEST_SUITE_P(EverySupportedLevel, KernelTest, testing::ValuesIn(AllCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelTest);

}  // namespace
