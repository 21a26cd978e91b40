// Peak memory of showing and previewing pictures far larger than the screen: a 65537 x 65537
// 1-bit picture and a 23000 x 23000 32-bit one, both cut short, so that their pixels are zero
// pages that cost nothing until something writes or copies them. What the view and the
// preview add must follow the screen, not the picture.

#include <gtest/gtest.h>

#include <QApplication>

#include "chooser/PreviewPane.h"
#include "support/BmpBuilder.h"
#include "support/GuiHelpers.h"
#include "support/ProcessMemory.h"
#include "view/Image.h"

namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kShowLimit = 64 * kMiB;
constexpr std::uint64_t kPreviewLimit = 16 * kMiB;

const TPaletteEntry kWhiteOnBlack[] = {{255, 255, 255}, {0, 0, 0}};

struct TLargeCase {
  const char* name;
  std::int32_t side;
  TPixelFormat format;
  std::uint16_t bitCount;
  QRgb colour;  // of its zero pixels
};
constexpr TLargeCase kLargeCases[] = {
    {"65537 x 65537, 1 bit", 65537, TPixelFormat::pf1bit, 1, qRgb(255, 255, 255)},
    {"23000 x 23000, 32 bits", 23000, TPixelFormat::pf32bit, 32, qRgb(0, 0, 0)},
};

TBitmap ZeroPicture(const TLargeCase& c) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(c.format);
  bitmap.SetPalette(kWhiteOnBlack);
  bitmap.SetSize(c.side, c.side);
  return bitmap;
}

// A file of a few KB whose pixel data stops after its first bytes.
QByteArray CutShortFile(const TLargeCase& c) {
  TBmpBuilder builder;
  builder.width = c.side;
  builder.height = c.side;
  builder.bitCount = c.bitCount;
  if (c.bitCount <= 8) {
    builder.palette.assign(std::begin(kWhiteOnBlack), std::end(kWhiteOnBlack));
  }
  builder.pixels.assign(3000, 0);
  const std::vector<std::uint8_t> bytes = builder.Build();
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// Starts the peak count over; the count must really have started over for a bound to say
// anything.
bool StartCounting(std::uint64_t& before) {
  if (!ResetPeak()) {
    return false;
  }
  before = StatusBytes("VmRSS");
  return before > 0 && StatusBytes("VmHWM") <= before + kMiB;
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
  for (const TLargeCase& c : kLargeCases) {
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
      if (!StartCounting(before)) {
        GTEST_SKIP() << "the peak resident size cannot be reset here";
      }
      view.Picture().AssignBitmap(picture);
      const QImage grab = view.grab().toImage();
      const std::uint64_t peak = StatusBytes("VmHWM");
      EXPECT_LE(peak - before, kShowLimit) << (peak - before) / kMiB << " MiB";
      RecordProperty(std::string("KiB added, ") + c.name + ", " + placement.name,
                     std::to_string((peak - before) / 1024));
      EXPECT_EQ(grab.pixel(grab.width() / 2, grab.height() / 2), c.colour);
    }
  }
}

TEST(DisplayMemory, PreviewingAHugeFileReadsOnlyWhatTheThumbnailNeeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  QTemporaryDir dir;
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  QApplication::processEvents();
  for (const TLargeCase& c : kLargeCases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir, QStringLiteral("large.bmp"), CutShortFile(c));
    std::uint64_t before = 0;
    if (!StartCounting(before)) {
      GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
    preview.ShowFile(path);
    const std::uint64_t peak = StatusBytes("VmHWM");
    EXPECT_LE(peak - before, kPreviewLimit) << (peak - before) / kMiB << " MiB";
    RecordProperty(std::string("KiB added, ") + c.name, std::to_string((peak - before) / 1024));
    EXPECT_EQ(preview.Note(), QStringLiteral("%1 \u00D7 %1").arg(c.side));
    const QImage shown = preview.ShownImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), c.colour);
  }
}

}  // namespace
