// Peak memory of showing pictures far larger than the screen, held as zero pages that cost
// nothing until something writes or copies them: what the view adds must follow the screen,
// not the picture.

#include <gtest/gtest.h>

#include <QApplication>

#include "support/GuiHelpers.h"
#include "support/LargePictures.h"
#include "support/ProcessMemory.h"
#include "view/Image.h"

namespace {

constexpr std::uint64_t kShowLimit = 64 * kMiB;

TBitmap ZeroPicture(const TLargePicture& c) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(c.format);
  bitmap.SetPalette(kWhiteOnBlack);
  bitmap.SetSize(c.side, c.side);
  return bitmap;
}

TEST(DisplayMemory, ShowingAHugePictureInEachPlacementCostsWhatTheViewShows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  const struct {
    const char* name;
    bool stretch;
    bool center;
  } kPlacements[] = {
      {"own size", false, false},
      {"centred", false, true},
      {"stretched", true, false},
      {"stretched and centred", true, true},
  };
  for (const TLargePicture& c : kLargePictures) {
    const TBitmap picture = ZeroPicture(c);
    for (const auto& placement : kPlacements) {
      SCOPED_TRACE(std::string(c.name) + ", " + placement.name);
      TImage view;
      view.resize(598, 451);
      view.SetStretch(placement.stretch);
      view.SetCenter(placement.center);
      view.show();
      QApplication::processEvents();
      std::uint64_t before = 0;
      if (!StartPeakCount(before)) {
        GTEST_SKIP() << "the peak resident size cannot be reset here";
      }
      view.Picture().AssignBitmap(picture);
      view.repaint();
      // A stretched picture this large is scaled in slices of the event loop.
      while (view.Rescaling()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      const QImage grab = view.grab().toImage();
      const std::uint64_t peak = StatusBytes("VmHWM");
      EXPECT_LE(peak - before, kShowLimit) << (peak - before) / kMiB << " MiB";
      RecordProperty(std::string("KiB added, ") + c.name + ", " + placement.name,
                     std::to_string((peak - before) / 1024));
      EXPECT_EQ(grab.pixel(grab.width() / 2, grab.height() / 2), c.colour);
    }
  }
}

}  // namespace
