// The window's memory on large pictures: storage for the next command readied while the user
// looks, and nothing of a large picture kept once a small one is shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdint>

#include "controls/Button.h"
#include "support/GuiHelpers.h"
#include "support/ProcessMemory.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

constexpr std::int32_t kSide = 6000;  // an 8-bit picture of 36 MB
constexpr std::uint64_t kPictureBytes = std::uint64_t{kSide} * kSide;

// Waits, with the event loop running, until the storage for the next command is ready.
bool WaitUntilReady(const TMainForm& form) {
  return QTest::qWaitFor(
      [&form] {
        return form.Image1->Picture().Bitmap().PrepareForTransform(std::chrono::nanoseconds(0));
      },
      20000);
}

// After a load, the idle time readies the storage the first command takes, so the command
// itself grows the process by nothing like a picture: its storage was in memory already.
TEST(MainFormMemory, IdleTimeAfterALoadReadiesStorageForTheFirstCommand) {
  if (UnderAddressSanitizer()) {
    GTEST_SKIP() << "the sanitizer's shadow memory counts as resident memory";
  }
  QTemporaryDir dir;
  const QString large =
      WriteFile(dir, QStringLiteral("large.bmp"), Paletted8BitFileBytes(kSide, kSide));
  const auto form = ShowMainForm();
  const std::uint64_t empty = StatusBytes("VmRSS");
  ASSERT_GT(empty, 0u);
  ASSERT_EQ(LoadByDrop(*form, large), nullptr);
  // The picture, then as much again readied by the window's own idle work.
  ASSERT_TRUE(QTest::qWaitFor(
      [empty] { return StatusBytes("VmRSS") >= empty + kPictureBytes * 19 / 10; }, 20000))
      << "nothing was readied: resident " << StatusBytes("VmRSS") - empty << " bytes more";
  for (TButton* TMainForm::*command : {&TMainForm::btnRotate, &TMainForm::btnFlipV}) {
    const std::uint64_t before = StatusBytes("VmRSS");
    (form.get()->*command)->click();
    QApplication::processEvents();
    EXPECT_LT(StatusBytes("VmRSS"), before + kPictureBytes / 4);
    ASSERT_TRUE(WaitUntilReady(*form));
  }
}

// After large pictures and commands on them, a small picture leaves the window within 16 MB of
// its size with the small picture alone.
TEST(MainFormMemory, ASmallPictureAfterLargeOnesLeavesNothingOfThem) {
  if (UnderAddressSanitizer()) {
    GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
  }
  QTemporaryDir dir;
  const QString small = WriteFile(dir, QStringLiteral("small.bmp"), Paletted8BitFileBytes(64, 32));
  const QString large =
      WriteFile(dir, QStringLiteral("large.bmp"), Paletted8BitFileBytes(kSide, kSide));
  const QString other =
      WriteFile(dir, QStringLiteral("other.bmp"), Paletted8BitFileBytes(kSide / 2, kSide * 2));
  const auto form = ShowMainForm();
  ASSERT_EQ(LoadByDrop(*form, small), nullptr);
  ASSERT_TRUE(WaitUntilReady(*form));
  const std::uint64_t alone = StatusBytes("VmRSS");
  ASSERT_GT(alone, 0u);
  for (const QString& path : {large, other}) {
    ASSERT_EQ(LoadByDrop(*form, path), nullptr);
    for (TButton* TMainForm::*command : {&TMainForm::btnRotate, &TMainForm::btnFlipH}) {
      ASSERT_TRUE(WaitUntilReady(*form));
      (form.get()->*command)->click();
    }
  }
  ASSERT_EQ(LoadByDrop(*form, small), nullptr);
  ASSERT_TRUE(WaitUntilReady(*form));
  EXPECT_LE(StatusBytes("VmRSS"), alone + 16'000'000)
      << "resident " << alone << " bytes with the small picture alone, " << StatusBytes("VmRSS")
      << " after the large ones";
}

}  // namespace
