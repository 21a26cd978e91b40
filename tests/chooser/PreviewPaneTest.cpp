#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "bmp/BmpSampler.h"
#include "bmp/LoadFromFile.h"
#include "chooser/PreviewPane.h"
#include "support/BmpBuilder.h"
#include "support/GuiHelpers.h"
#include "support/ScaledReference.h"

namespace {

QByteArray PngBytes(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(10, 200, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray BytesOf(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// What Load refuses shows what Qt's readers make of it, with a note that it cannot be loaded,
// whatever the file's name: only bitmaps load.
TEST(PreviewPane, ShowsPicturesOrSaysWhyNot) {
  QTemporaryDir dir;
  const QString notBitmap = QStringLiteral("Cannot be loaded: not a bitmap");
  const struct {
    const char* name;
    QString path;
    bool picture;
    QString note;
  } kCases[] = {
      {"a bitmap", WriteFile(dir, QStringLiteral("a.bmp"), Paletted8BitFileBytes(50, 40)), true,
       QStringLiteral("50 \u00D7 40")},
      {"a PNG named as a bitmap", WriteFile(dir, QStringLiteral("png.bmp"), PngBytes({50, 40})),
       true, notBitmap},
      {"a PNG under its own name", WriteFile(dir, QStringLiteral("a.png"), PngBytes({50, 40})),
       true, notBitmap},
      {"an icon, through Qt's reader", WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes()),
       true, notBitmap},
      {"a metafile", WriteFile(dir, QStringLiteral("a.wmf"), MetafileBytes()), false, notBitmap},
      {"an enhanced metafile", WriteFile(dir, QStringLiteral("a.emf"), EnhancedMetafileBytes()),
       false, notBitmap},
      {"text", WriteFile(dir, QStringLiteral("notes.bmp"), "notes"), false, notBitmap},
      {"a bitmap our reader refuses",
       WriteFile(dir, QStringLiteral("b.bmp"), QByteArray("BM\x36\0\0\0", 6)), false,
       QStringLiteral("Cannot be loaded: damaged or unsupported bitmap")},
      {"an empty file", WriteFile(dir, QStringLiteral("empty.bmp"), {}), false,
       QStringLiteral("Empty picture")},
      {"a folder", dir.path(), false, QString()},
      {"nothing", QString(), false, QString()},
  };
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    preview.ShowFile(c.path);
    EXPECT_EQ(!preview.ShownImage().isNull(), c.picture);
    EXPECT_EQ(preview.Note(), c.note);
  }
}

// The pane's width is the picture's: a note longer than that wraps, and the list beside the
// pane keeps its room.
TEST(PreviewPane, ALongNoteWrapsWithinThePanesWidth) {
  QTemporaryDir dir;
  const QString refused = WriteFile(dir, QStringLiteral("b.bmp"), QByteArray("BM\x36\0\0\0", 6));
  TPreviewPane preview;
  // A font in which the note is much wider than the picture.
  QFont font = preview.font();
  font.setPixelSize(20);
  preview.setFont(font);
  ShowAsInTheChooser(preview);
  const QSize hint = preview.sizeHint();
  const QSize least = preview.minimumSizeHint();
  preview.ShowFile(refused);
  ASSERT_EQ(preview.Note(), QStringLiteral("Cannot be loaded: damaged or unsupported bitmap"));
  EXPECT_EQ(preview.sizeHint().width(), hint.width());
  EXPECT_EQ(preview.minimumSizeHint().width(), least.width());
}

TEST(PreviewPane, ReadsBitmapsWithTheProgramsReaderAndFitsThem) {
  if (SuiteDir().isEmpty()) {
    GTEST_SKIP() << kNoSuite;
  }
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
  preview.ShowFile(SuiteDir() + QStringLiteral("/g/rgb24.bmp"));
  EXPECT_EQ(preview.Note(), QStringLiteral("127 \u00D7 64"));
  ASSERT_FALSE(preview.ShownImage().isNull());
  EXPECT_LE(preview.ShownImage().width(), 220);
  EXPECT_NEAR(double(preview.ShownImage().width()) / preview.ShownImage().height(), 127.0 / 64,
              0.05);
}

// The shown picture against the picture it is made from averaged as the definition says.
void ExpectAveragedFrom(const QImage& shown, const TBitmap& from) {
  const std::vector<std::uint32_t> want = ScaledReference(from, shown.width(), shown.height());
  const QImage premultiplied = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < shown.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(premultiplied.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      const std::uint32_t wanted = want[static_cast<std::size_t>(y * shown.width() + x)];
      ASSERT_TRUE(Near(row[x], wanted, 1))
          << "shown pixel " << x << "," << y << ": " << Hex({row[x]}) << " for " << Hex({wanted});
    }
  }
}

// The pane shows the picture Load gives, each shown pixel the average of what it covers, or the
// average of the sampler's grid (held to Load on every file by the reader's tests) where the
// picture is too large to decode whole; its alpha kept.
TEST(PreviewPane, ShowsThePictureLoadWouldShowAveraged) {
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
  TBmpBuilder large;  // past what is decoded whole
  large.width = 5000;
  large.height = 1000;
  large.bitCount = 8;
  large.palette = paletted.palette;
  for (std::size_t i = 0; i < 5000 * 1000; ++i) {
    large.pixels.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> 24));
  }
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
    bool alpha;
    bool grid;
  } kCases[] = {
      {"8-bit, 300 x 3", WriteFile(dir, QStringLiteral("paletted.bmp"), BytesOf(paletted.Build())),
       false, false},
      {"32-bit with alpha, 3 x 2",
       WriteFile(dir, QStringLiteral("alpha.bmp"), BytesOf(alpha.Build())), true, false},
      {"8-bit, 5000 x 1000", WriteFile(dir, QStringLiteral("large.bmp"), BytesOf(large.Build())),
       false, true},
  };
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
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
    const QSize box = preview.findChildren<QLabel*>().at(0)->contentsRect().size();
    const TBmpSample sample =
        SampleBmpFile(QFile::encodeName(c.path).toStdString(), box.width(), box.height());
    ASSERT_EQ(sample.picture.Width() != loaded.Width(), c.grid);
    ExpectAveragedFrom(shown, c.grid ? sample.picture : loaded);
  }
}

// Detail finer than a shown pixel shows as its mean colour: a checkerboard of single pixels as
// mid grey, a grid of lines every 4 pixels as the grey of its share of white. A picture small
// enough is averaged whole; a shown pixel of it covers about 9.1 x 9.1 pixels, which hold 2 to
// 3 grid lines each way: the grid's shown pixels keep that much of it. A larger one is sampled
// 4 x 4 times a shown pixel: the checkerboard still shows as its grey, whether the samples lie
// 4 pixels apart (where samples at the same place of each 4 would all see one colour) or not.
TEST(PreviewPane, FineDetailShowsAsItsMeanColour) {
  const auto picture = [](std::uint16_t bits, bool grid, std::int32_t width, std::int32_t height) {
    TBmpBuilder b;
    b.width = width;
    b.height = height;
    b.bitCount = bits;
    if (bits <= 8) {
      b.palette = {{0, 0, 0}, {255, 255, 255}};
    }
    std::vector<std::vector<std::uint64_t>> rows(static_cast<std::size_t>(height),
                                                 std::vector<std::uint64_t>(width));
    for (std::size_t y = 0; y < rows.size(); ++y) {
      for (std::size_t x = 0; x < rows[y].size(); ++x) {
        const bool white = grid ? x % 4 != 0 && y % 4 != 0 : (x + y) % 2 == 0;
        rows[y][x] = white ? (bits <= 8 ? 1 : 0xFFFFFF) : 0;
      }
    }
    b.pixels = PackRows(bits, rows);
    return BytesOf(b.Build());
  };
  // 16 x 16 picture pixels to a shown pixel of the 218 x 163 shown, 4 x 4 to a sample; and
  // about 16.5 x 16.6.
  constexpr std::int32_t kSampledWidth = 218 * 16;
  constexpr std::int32_t kSampledHeight = 163 * 16;
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray file;
    double mean;    // of the picture, in levels
    int tolerance;  // of a shown pixel
  } kCases[] = {
      {"1-pixel checkerboard, 1-bit", picture(1, false, 2000, 1500), 127.5, 2},
      {"1-pixel checkerboard, 24-bit", picture(24, false, 2000, 1500), 127.5, 2},
      {"lines every 4 pixels, 8-bit", picture(8, true, 2000, 1500), 255.0 * 9 / 16, 30},
      {"1-pixel checkerboard, 1-bit, sampled 4 pixels apart",
       picture(1, false, kSampledWidth, kSampledHeight), 127.5, 2},
      {"1-pixel checkerboard, 1-bit, sampled", picture(1, false, 3600, 2700), 127.5, 2},
  };
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    preview.ShowFile(WriteFile(dir, QStringLiteral("fine.bmp"), c.file));
    const QImage shown = preview.ShownImage();
    ASSERT_EQ(shown.size(), QSize(218, 163));
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb pixel = shown.pixel(x, y);
        ASSERT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        sum += qRed(pixel);
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(qRed(pixel) - c.mean))));
      }
    }
    EXPECT_NEAR(sum / (shown.width() * shown.height()), c.mean, 1.0);
    EXPECT_LE(worst, c.tolerance);
  }
}

// A run-length picture small on disk is decoded a row at a time and shows, whatever it
// declares; one whose stream is too long to decode for a preview says so, at once.
TEST(PreviewPane, CompressedPicturesAreDecodedWithinABudget) {
  // 4000 x 3000 in 102 KB, black in the top half, red in the bottom one.
  QTemporaryDir dir;
  const QString big =
      WriteFile(dir, QStringLiteral("halves.bmp"), BytesOf(HalvesRle8File(4000, 3000, false)));
  ASSERT_LT(QFileInfo(big).size(), 110000);
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
  preview.ShowFile(big);
  EXPECT_EQ(preview.Note(), QStringLiteral("4000 \u00D7 3000"));
  QImage shown = preview.ShownImage();
  ASSERT_EQ(shown.size(), QSize(218, 163));
  EXPECT_EQ(shown.pixel(110, 20), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(110, 140), qRgb(255, 0, 0));
  preview.ShowFile(WriteFile(dir, QStringLiteral("rle30000.bmp"), BytesOf(BlankRle8File(30000))));
  EXPECT_EQ(preview.Note(), QStringLiteral("30000 \u00D7 30000"));
  shown = preview.ShownImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
  preview.ShowFile(
      WriteFile(dir, QStringLiteral("long.bmp"), BytesOf(BlankRle8File(1000, 9 << 20))));
  EXPECT_EQ(preview.Note(), QStringLiteral("No preview"));
  EXPECT_TRUE(preview.ShownImage().isNull());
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
      {"an icon", WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes()),
       "Cannot be loaded: not a bitmap", "1 \u00D7 1 pixels. Cannot be loaded: not a bitmap"},
      {"a bitmap our reader refuses",
       WriteFile(dir, QStringLiteral("b.bmp"), QByteArray("BM\x36\0\0\0", 6)),
       "Cannot be loaded: damaged or unsupported bitmap",
       "No picture. Cannot be loaded: damaged or unsupported bitmap"},
      {"a PNG named as a bitmap", WriteFile(dir, QStringLiteral("png.bmp"), PngBytes({50, 40})),
       "Cannot be loaded: not a bitmap", "50 \u00D7 40 pixels. Cannot be loaded: not a bitmap"},
      {"nothing", QString(), "", "No picture"},
      {"a metafile", WriteFile(dir, QStringLiteral("a.wmf"), MetafileBytes()),
       "Cannot be loaded: not a bitmap", "No picture. Cannot be loaded: not a bitmap"},
  };
  TPreviewPane preview;
  ShowAsInTheChooser(preview);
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
