// Peak memory of the window's transform commands, "WorkBitmap.Assign(shown); T(WorkBitmap);
// shown.Assign(WorkBitmap)", on a large picture: the rotation may take one more picture's
// worth and a few rows, a mirror one more picture's worth (the private copy) and a row. Less is
// fine: storage kept from an earlier picture may serve without growing the process.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bitmap/Bitmap.h"
#include "imaging/ImgFlip.h"
#include "support/ProcessMemory.h"

namespace {

TBitmap MakeLargePicture() {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(4000, 3000);
  std::uint8_t* rows = picture.ScanLine(0);
  for (std::size_t i = 0; i < picture.RowStride() * 3000; ++i) {
    rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  }
  return picture;
}

TEST(CommandMemory, TransformsTakeOnePictureMoreAtMost) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  using Transform = void (*)(TBitmap&);
  const struct {
    const char* name;
    Transform transform;
    std::size_t extraRows;
  } kCases[] = {
      {"FlipTopBottom", FlipTopBottom, 1},
      {"FlipLeftRight", FlipLeftRight, 1},
      // The rotation stages its tiles in about 150 KiB of stack.
      {"RotateCounterClockwise", RotateCounterClockwise, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap shown = MakeLargePicture();
    const std::size_t pictureBytes = shown.RowStride() * static_cast<std::size_t>(shown.Height());
    const std::size_t rowBytes = std::max(shown.RowStride(), std::size_t{3} * 3000);
    TBitmap workBitmap;
    if (!ResetPeak()) {
      GTEST_SKIP() << "/proc/self/clear_refs cannot be written here";
    }
    const std::uint64_t before = StatusBytes("VmRSS");
    // The count must really have started over, or the bound below would say nothing.
    ASSERT_LE(StatusBytes("VmHWM"), before + rowBytes) << "the peak was not reset";
    workBitmap.Assign(shown);
    c.transform(workBitmap);
    shown.Assign(workBitmap);
    const std::uint64_t peak = StatusBytes("VmHWM");
    ASSERT_GT(before, 0u);
    EXPECT_LE(peak - before, pictureBytes + c.extraRows * rowBytes)
        << "picture " << pictureBytes << " bytes, peak " << peak - before << " bytes more";
  }
}

}  // namespace
