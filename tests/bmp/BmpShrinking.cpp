/*
 * Cuts a BMP short just before a chosen read of the decoder and checks what comes out. ShrinkCases
 * pairs each sample with cut lengths and read numbers; TShrinkingSource counts the reads it
 * forwards and calls Cut when the chosen one comes, which TShrinkingFile does by truncating the
 * file on disk. ExpectLoadsAsCut then compares the result with in-memory decodes of the whole file
 * and of its prefix.
 */
#include "BmpShrinking.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "BmpCases.h"
#include "bitmap/Exceptions.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpSourceDecoder.h"
#include "support/BitmapFixtures.h"
#include "support/BmpBuilder.h"

namespace {

std::uint32_t PixelOffsetOf(const std::vector<std::uint8_t>& file) {
  std::uint32_t offset = 0;
  std::memcpy(&offset, file.data() + 10, 4);
  return offset;
}

std::uint64_t SizeOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    throw std::runtime_error("cannot stat a test file");
  }
  return static_cast<std::uint64_t>(info.st_size);
}

// The refusal message, or empty with the picture in `bitmap`.
std::string Decode(const std::vector<std::uint8_t>& file, TBitmap& bitmap) {
  try {
    bitmap = DecodeBmp(file);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return {};
}

}  // namespace

std::vector<TShrinkCase> ShrinkCases() {
  std::vector<TNamedBmp> samples = SweepBmps();
  // Tall enough to take more than one read of rows in place.
  TBmpBuilder tall;
  tall.width = 343;
  tall.height = 1100;
  tall.pixels.resize(1032 * 1100);
  for (std::size_t i = 0; i < tall.pixels.size(); ++i) {
    // From one row to the next the value moves by 1032 * 7 + 1, which is 57 modulo 256, so rows
    // repeat only after 256 of them and a misplaced row shows.
    tall.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 1032 + 1);
  }
  samples.push_back({"24-bit, 343 x 1100", tall.Build()});

  std::vector<TShrinkCase> cases;
  for (const TNamedBmp& sample : samples) {
    const std::size_t size = sample.file.size();
    const std::size_t pixels = PixelOffsetOf(sample.file);
    // Past the middle of the pixel data by a byte that cuts a 24-bit pixel of a wide row.
    const std::size_t inside = pixels + 4 + (size - pixels) / 2;
    // In the tall sample half the pixel data is 550 rows of 1032 bytes, so inside keeps 4 bytes of
    // the next row: one pixel and a byte of the second.
    for (const std::size_t cutTo : {std::size_t{20}, pixels, pixels + 1, inside, size - 1}) {
      for (const int cutAt : {0, 1, 2}) {
        cases.push_back({sample.name + ", cut to " + std::to_string(cutTo) + " bytes before read " +
                             std::to_string(cutAt),
                         sample.file, cutAt, cutTo});
      }
    }
  }
  return cases;
}

bool PaddingIsZero(const TBitmap& bitmap) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ConstScanLine(y);
    for (std::size_t i = bitmap.RowBytes(); i < bitmap.RowStride(); ++i) {
      if (row[i] != 0) {
        return false;
      }
    }
  }
  return true;
}

std::span<const std::uint8_t> TShrinkingSource::Read(std::uint64_t offset, std::size_t length,
                                                     TPixelBuffer& scratch) {
  CountRead();
  return Inner().Read(offset, length, scratch);
}

std::uint64_t TShrinkingSource::ReadInto(std::uint64_t offset,
                                         std::span<const std::span<std::uint8_t>> buffers) {
  CountRead();
  return Inner().ReadInto(offset, buffers);
}

// Runs before the read is forwarded, so that read already meets the shorter file. The old count is
// compared: cutAt_ 0 cuts before the first read, and the cut happens once.
void TShrinkingSource::CountRead() {
  if (reads_++ == cutAt_) {
    Cut(cutTo_);
  }
}

// The size is taken here, before any cut. After a failed open SizeOf is skipped and the body
// throws.
TShrinkingFile::TShrinkingFile(const TShrinkCase& shrink, std::string path)
    : TShrinkingSource(shrink),
      path_(std::move(path)),
      fd_(open(path_.c_str(), O_RDONLY | O_CLOEXEC)),
      file_(fd_, fd_ >= 0 ? SizeOf(fd_) : 0) {
  if (fd_ < 0) {
    throw std::runtime_error("cannot open " + path_);
  }
}

TShrinkingFile::~TShrinkingFile() {
  close(fd_);
}

// Truncates by path because fd_ is open for reading only; reads through fd_ see the new end.
void TShrinkingFile::Cut(std::size_t length) {
  if (truncate(path_.c_str(), static_cast<off_t>(length)) != 0) {
    throw std::runtime_error("cannot truncate " + path_);
  }
}

void ExpectLoadsAsCut(TBmpSource& source, const TShrinkCase& shrink) {
  TBitmap cut;
  const std::string refusal = Decode(Prefix(shrink.file, shrink.cutTo), cut);
  if (shrink.cutAt == 0 && !refusal.empty()) {
    try {
      DecodeBmp(source);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), refusal);
    }
    return;
  }
  TBitmap whole;
  ASSERT_EQ(Decode(shrink.file, whole), "");
  // With the headers already read, a cut to 20 bytes no longer causes a refusal: a blank picture
  // of the full size is expected.
  if (shrink.cutAt > 0 && shrink.cutTo <= PixelOffsetOf(shrink.file)) {
    cut = whole.BlankOfSize(whole.Width(), whole.Height());  // the headers were read whole
  }
  const TBitmap got = DecodeBmp(source);
  EXPECT_EQ(FormatName(got.PixelFormat()), FormatName(cut.PixelFormat()));
  ASSERT_EQ(got.Width(), cut.Width());
  ASSERT_EQ(got.Height(), cut.Height());
  EXPECT_TRUE(std::equal(got.Palette().begin(), got.Palette().end(), cut.Palette().begin(),
                         cut.Palette().end()));
  EXPECT_TRUE(PaddingIsZero(got));
  const auto gotPixels = Pixels(got);
  const auto cutPixels = Pixels(cut);
  if (shrink.cutAt <= 1) {
    EXPECT_EQ(gotPixels, cutPixels);
    return;
  }
  // Cut while the pixels are read: rows read before hold the whole file's pixels.
  const auto wholePixels = Pixels(whole);
  std::size_t strays = 0;
  for (std::size_t i = 0; i < gotPixels.size(); ++i) {
    // Each pixel may match the cut picture or the whole one; a stray matches neither.
    strays += gotPixels[i] != cutPixels[i] && gotPixels[i] != wholePixels[i] ? 1 : 0;
  }
  EXPECT_EQ(strays, 0u);
}
