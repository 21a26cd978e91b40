#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "bmp/LoadFromFile.h"
#include "chooser/PreviewPane.h"
#include "support/BmpBuilder.h"
#include "support/GuiHelpers.h"

namespace {

TEST(PreviewPane, ShowsPicturesOrSaysWhyNot) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
    bool picture;
    QString note;
  } kCases[] = {
      {"an icon, through Qt's reader", WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes()),
       true, QStringLiteral("1 \u00D7 1")},
      {"a metafile", WriteFile(dir, QStringLiteral("a.wmf"), MetafileBytes()), false,
       QStringLiteral("No preview")},
      {"an enhanced metafile", WriteFile(dir, QStringLiteral("a.emf"), EnhancedMetafileBytes()),
       false, QStringLiteral("No preview")},
      {"a bitmap our reader refuses",
       WriteFile(dir, QStringLiteral("a.bmp"), QByteArray("BM\x36\0\0\0", 6)), false,
       QStringLiteral("Not a bitmap that can be loaded")},
      {"a folder", dir.path(), false, QString()},
      {"nothing", QString(), false, QString()},
  };
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    preview.ShowFile(c.path);
    EXPECT_EQ(!preview.ShownImage().isNull(), c.picture);
    EXPECT_EQ(preview.Note(), c.note);
  }
}

TEST(PreviewPane, ReadsBitmapsWithTheProgramsReaderAndFitsThem) {
  if (SuiteDir().isEmpty()) {
    GTEST_SKIP() << kNoSuite;
  }
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  preview.ShowFile(SuiteDir() + QStringLiteral("/g/rgb24.bmp"));
  EXPECT_EQ(preview.Note(), QStringLiteral("127 \u00D7 64"));
  ASSERT_FALSE(preview.ShownImage().isNull());
  EXPECT_LE(preview.ShownImage().width(), 220);
  EXPECT_NEAR(double(preview.ShownImage().width()) / preview.ShownImage().height(), 127.0 / 64,
              0.05);
}

// The pane shows the sampler's picture (held to Load on every file by the reader's tests) as
// it is: the loaded picture's colour at the centre of each shown pixel, its alpha kept.
TEST(PreviewPane, ShowsThePictureLoadWouldShowSampled) {
  const auto bytesOf = [](const TBmpBuilder& builder) {
    const std::vector<std::uint8_t> bytes = builder.Build();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
  };
  TBmpBuilder paletted;
  paletted.width = 300;
  paletted.height = 3;
  paletted.bitCount = 8;
  for (int i = 0; i < 256; ++i) {
    paletted.palette.push_back(
        {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
  }
  std::vector<std::vector<std::uint64_t>> rows(3);
  for (std::uint64_t x = 0; x < 300; ++x) {
    rows[0].push_back(x % 256);
    rows[1].push_back((x * 7) % 256);
    rows[2].push_back(255 - x % 256);
  }
  paletted.pixels = PackRows(8, rows);
  TBmpBuilder alpha;
  alpha.infoSize = 56;
  alpha.width = 3;
  alpha.height = 2;
  alpha.bitCount = 32;
  alpha.compression = 3;
  alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  alpha.pixels =
      PackRows(32, {{0x80FF0000, 0xFF00FF00, 0x00000000}, {0x400000FF, 0xFFFFFFFF, 0x10203040}});
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
    bool alpha;
  } kCases[] = {
      {"8-bit, 300 x 3", WriteFile(dir, QStringLiteral("paletted.bmp"), bytesOf(paletted)), false},
      {"32-bit with alpha, 3 x 2", WriteFile(dir, QStringLiteral("alpha.bmp"), bytesOf(alpha)),
       true},
  };
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  QApplication::processEvents();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap loaded;
    LoadFromFile(loaded, QFile::encodeName(c.path).toStdString());
    preview.ShowFile(c.path);
    ASSERT_EQ(preview.Note(),
              QStringLiteral("%1 \u00D7 %2").arg(loaded.Width()).arg(loaded.Height()));
    const QImage shown = preview.ShownImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.hasAlphaChannel(), c.alpha);
    const QImage straight = shown.convertToFormat(QImage::Format_ARGB32);
    const std::vector<QRgb> colours = Colours(loaded);
    for (int ty = 0; ty < shown.height(); ++ty) {
      for (int tx = 0; tx < shown.width(); ++tx) {
        const std::int64_t x = (2 * tx + 1) * std::int64_t{loaded.Width()} / (2 * shown.width());
        const std::int64_t y = (2 * ty + 1) * std::int64_t{loaded.Height()} / (2 * shown.height());
        const QRgb want = colours[static_cast<std::size_t>(y * loaded.Width() + x)];
        ASSERT_EQ(straight.pixel(tx, ty), want) << "shown pixel " << tx << "," << ty;
      }
    }
  }
}

// A compressed picture too large to decode for a preview says so, at once, whatever it
// declares; one within the budget shows.
TEST(PreviewPane, CompressedPicturesAreDecodedWithinABudget) {
  QTemporaryDir dir;
  const auto rle8 = [&dir](std::int32_t side) {
    const std::vector<std::uint8_t> bytes = BlankRle8File(side);
    return WriteFile(dir, QStringLiteral("rle%1.bmp").arg(side),
                     QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qsizetype>(bytes.size())));
  };
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  preview.ShowFile(rle8(30000));
  EXPECT_EQ(preview.Note(), QStringLiteral("No preview"));
  EXPECT_TRUE(preview.ShownImage().isNull());
  preview.ShowFile(rle8(1000));
  EXPECT_EQ(preview.Note(), QStringLiteral("1000 \u00D7 1000"));
  ASSERT_FALSE(preview.ShownImage().isNull());
  EXPECT_EQ(preview.ShownImage().pixel(0, 0), qRgb(255, 255, 255));
}

TEST(PreviewPaneAccessibility, TheNoteIsReadByItsTextAndThePictureIsDescribed) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
    const char* note;
    const char* description;
  } kCases[] = {
      {"a bitmap", WriteFile(dir, QStringLiteral("a.bmp"), Paletted8BitFileBytes(127, 64)),
       "127 \u00D7 64", "127 \u00D7 64 pixels, 8-bit paletted"},
      {"an icon", WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes()), "1 \u00D7 1",
       "1 \u00D7 1 pixels"},
      {"a metafile", WriteFile(dir, QStringLiteral("a.wmf"), MetafileBytes()), "No preview",
       "No picture"},
      {"a bitmap our reader refuses",
       WriteFile(dir, QStringLiteral("b.bmp"), QByteArray("BM\x36\0\0\0", 6)),
       "Not a bitmap that can be loaded", "No picture"},
      {"nothing", QString(), "", "No picture"},
  };
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  const TAccessibleEventRecorder events;
  const auto labels = preview.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  QLabel* picture = labels.at(0);
  QLabel* note = labels.at(1);
  const auto [accessiblePicture, image] = AccessibleImage(picture);
  ASSERT_NE(image, nullptr);
  QAccessibleInterface* accessibleNote = QAccessible::queryAccessibleInterface(note);
  EXPECT_EQ(accessiblePicture->role(), QAccessible::Graphic);
  EXPECT_EQ(accessiblePicture->text(QAccessible::Name), QStringLiteral("Preview picture"));
  EXPECT_EQ(accessibleNote->role(), QAccessible::StaticText);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const int announced = events.Count(note, QAccessible::NameChanged);
    preview.ShowFile(c.path);
    EXPECT_EQ(accessibleNote->text(QAccessible::Name), QString::fromUtf8(c.note));
    EXPECT_EQ(events.Count(note, QAccessible::NameChanged), announced + 1);
    EXPECT_EQ(accessiblePicture->text(QAccessible::Description), QString::fromUtf8(c.description));
    EXPECT_EQ(image->imageDescription(), QString::fromUtf8(c.description));
    EXPECT_EQ(image->imageSize().isEmpty(), preview.ShownImage().isNull());
  }
}

}  // namespace
