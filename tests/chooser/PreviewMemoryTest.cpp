// Peak memory of previewing files of pictures far larger than the screen, cut short so that
// they take a few KB: what the preview adds must follow the pane, not the picture.

#include <gtest/gtest.h>

#include <QApplication>

#include "chooser/PreviewPane.h"
#include "support/BmpBuilder.h"
#include "support/GuiHelpers.h"
#include "support/LargePictures.h"
#include "support/ProcessMemory.h"

namespace {

constexpr std::uint64_t kPreviewLimit = 16 * kMiB;

// A file of a few KB whose pixel data stops after its first bytes.
QByteArray CutShortFile(const TLargePicture& c) {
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

TEST(DisplayMemory, PreviewingAHugeFileReadsOnlyWhatTheThumbnailNeeds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident memory";
#endif
  QTemporaryDir dir;
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
  for (const TLargePicture& c : kLargePictures) {
    SCOPED_TRACE(c.name);
    const QString path = WriteFile(dir, QStringLiteral("large.bmp"), CutShortFile(c));
    std::uint64_t before = 0;
    if (!StartPeakCount(before)) {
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
