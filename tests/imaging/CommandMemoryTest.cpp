// Memory of the window's transform commands, "WorkBitmap.Assign(shown); T(WorkBitmap);
// shown.Assign(WorkBitmap)", on large pictures. At its peak the rotation may take one more
// picture's worth and a few rows, a mirror one more picture's worth (its result) and a row
// or two; less is fine: storage kept from an earlier picture may serve without growing the
// process. What is kept goes with the pictures it was kept for.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "imaging/ImgFlip.h"
#include "support/ProcessMemory.h"

namespace {

// A picture as a load leaves it: every byte written.
TBitmap MakePicture(TPixelFormat format, std::int32_t width, std::int32_t height) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(width, height);
  std::uint8_t* rows = picture.ScanLine(0);
  for (std::size_t i = 0; i < picture.RowStride() * static_cast<std::size_t>(height); ++i) {
    rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  }
  return picture;
}

TBitmap MakeLargePicture() {
  return MakePicture(TPixelFormat::pf24bit, 4000, 3000);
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
    {
      // The kernels' code is paged in by a first run on a smaller picture, gone before the
      // count starts: code pages count as resident and the kernel maps them 64 KiB at a time.
      const TBitmap warm = MakePicture(TPixelFormat::pf24bit, 2000, 1000);
      TBitmap copy;
      copy.Assign(warm);
      c.transform(copy);
    }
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

// The window's part, with the shown picture and WorkBitmap: each step ends with the idle time
// in which the window readies storage for the next command.
class TWindowSteps {
 public:
  void Load(const TBitmap& picture) {
    workBitmap_ = picture;
    shown_.Assign(workBitmap_);
    Idle();
  }
  void Command(void (*transform)(TBitmap&)) {
    workBitmap_.Assign(shown_);
    transform(workBitmap_);
    shown_.Assign(workBitmap_);
    Idle();
  }

 private:
  void Idle() {
    while (!shown_.PrepareForTransform(std::chrono::milliseconds(10))) {
    }
  }

  TBitmap shown_;
  TBitmap workBitmap_;
};

// After large pictures and commands on them, a small picture loaded leaves the process within
// 16 MB of its size with the small picture alone: nothing kept for the large ones stays.
TEST(CommandMemory, ASmallPictureAfterLargeOnesLeavesNothingOfThem) {
  if (UnderAddressSanitizer()) {
    GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
  }
  constexpr std::uint64_t kSlack = 16'000'000;
  struct TStep {
    TPixelFormat format;
    std::int32_t width;
    std::int32_t height;
    std::vector<void (*)(TBitmap&)> commands;
  };
  const struct {
    const char* name;
    std::vector<TStep> large;
  } kCases[] = {
      {"a mirrored 1-bit picture", {{TPixelFormat::pf1bit, 16384, 16384, {FlipLeftRight}}}},
      {"a 24-bit picture turned twice",
       {{TPixelFormat::pf24bit, 4000, 3000, {RotateCounterClockwise, RotateCounterClockwise}}}},
      {"two pictures of different sizes, each turned and mirrored",
       {{TPixelFormat::pf24bit, 4000, 3000, {RotateCounterClockwise, FlipTopBottom}},
        {TPixelFormat::pf1bit, 16384, 16384, {FlipTopBottom, RotateCounterClockwise}}}},
  };
  const TBitmap small = MakePicture(TPixelFormat::pf8bit, 64, 32);
  std::uint64_t alone = 0;
  {
    TWindowSteps window;
    window.Load(small);
    alone = StatusBytes("VmRSS");
  }
  ASSERT_GT(alone, 0u);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TWindowSteps window;
    window.Load(small);
    for (const TStep& step : c.large) {
      window.Load(MakePicture(step.format, step.width, step.height));
      for (const auto command : step.commands) {
        window.Command(command);
      }
    }
    window.Load(small);
    const std::uint64_t after = StatusBytes("VmRSS");
    EXPECT_LE(after, alone + kSlack) << "resident " << alone << " bytes with the small picture "
                                     << "alone, " << after << " after the large ones";
  }
}

}  // namespace
