// What the image view shows, pixel by pixel, against a reference computed from the bitmap:
// pictures far larger than the view in one direction, and formats that Qt has no layout for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>

#include "imaging/PictureScaler.h"
#include "support/BitmapFixtures.h"
#include "support/GuiHelpers.h"
#include "view/Image.h"

namespace {

// Which picture pixels make screen pixel i along an axis of `from` picture pixels shown on `to`
// screen pixels, with their weights: the area of each that falls into it when the picture is
// the larger, the one pixel under its centre otherwise.
std::vector<std::pair<std::int64_t, double>> Cover(std::int64_t from, std::int64_t to,
                                                   std::int64_t i) {
  if (from <= to) {
    return {{static_cast<std::int64_t>((i + 0.5) * static_cast<double>(from) / to), 1.0}};
  }
  const double start = static_cast<double>(i) * from / to;
  const double end = static_cast<double>(i + 1) * from / to;
  std::vector<std::pair<std::int64_t, double>> cover;
  for (auto s = static_cast<std::int64_t>(std::floor(start)); s < end; ++s) {
    cover.emplace_back(s, std::min(end, s + 1.0) - std::max(start, static_cast<double>(s)));
  }
  return cover;
}

// The view's pixels as they should be, for an opaque picture; pixels the picture does not
// cover are left out (kNone).
constexpr QRgb kNone = 0;

std::vector<QRgb> Reference(const TBitmap& bitmap, bool stretch, bool center, QSize area) {
  const std::vector<QRgb> colours = Colours(bitmap);
  const std::int64_t w = bitmap.Width();
  const std::int64_t h = bitmap.Height();
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return colours[static_cast<std::size_t>(y * w + x)];
  };
  std::vector<QRgb> expected(static_cast<std::size_t>(area.width() * area.height()), kNone);
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      QRgb& out = expected[static_cast<std::size_t>(y * area.width() + x)];
      if (!stretch) {
        const std::int64_t left = center ? (area.width() - w) / 2 : 0;
        const std::int64_t top = center ? (area.height() - h) / 2 : 0;
        if (x >= left && x < left + w && y >= top && y < top + h) {
          out = at(x - left, y - top);
        }
        continue;
      }
      double r = 0, g = 0, b = 0, total = 0;
      for (const auto& [sy, wy] : Cover(h, area.height(), y)) {
        for (const auto& [sx, wx] : Cover(w, area.width(), x)) {
          const QRgb c = at(sx, sy);
          r += wx * wy * qRed(c);
          g += wx * wy * qGreen(c);
          b += wx * wy * qBlue(c);
          total += wx * wy;
        }
      }
      out = qRgb(static_cast<int>(std::lround(r / total)), static_cast<int>(std::lround(g / total)),
                 static_cast<int>(std::lround(b / total)));
    }
  }
  return expected;
}

// Grabs the view and compares every pixel the picture covers with the reference.
void ExpectShows(TImage& view, const TBitmap& bitmap) {
  QApplication::processEvents();
  const QImage grab = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QSize area = view.size() * view.devicePixelRatioF();
  ASSERT_EQ(grab.size(), area);
  const std::vector<QRgb> expected = Reference(bitmap, view.Stretch(), view.Center(), area);
  int wrong = 0;
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QRgb want = expected[static_cast<std::size_t>(y * area.width() + x)];
      if (want != kNone && !Near(grab.pixel(x, y), want, 1) && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << grab.pixel(x, y) << " for "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct TPlacement {
  const char* name;
  bool stretch;
  bool center;
};
constexpr TPlacement kPlacements[] = {
    {"own size", false, false},
    {"centred", false, true},
    {"stretched", true, false},
    {"stretched and centred", true, true},
};

std::unique_ptr<TImage> ShowView() {
  auto view = std::make_unique<TImage>();
  view->resize(300, 200);
  view->show();
  return view;
}

// Every pixel its own colour along the long side, with a white mark at its middle.
TBitmap MarkedStrip(std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t along = width > height ? x : y;
      const bool mark = along == std::max(width, height) / 2;
      row[3 * x] = mark ? 255 : static_cast<std::uint8_t>(along * 7);
      row[3 * x + 1] = mark ? 255 : static_cast<std::uint8_t>(along / 256);
      row[3 * x + 2] = mark ? 255 : static_cast<std::uint8_t>(40 + (width > height ? y : x) * 50);
    }
  }
  return bitmap;
}

TEST(ImagePixels, PicturesFarLargerThanTheViewShowTheRightPixels) {
  // The last is wider than one strip of the reduction.
  for (const QSize size : {QSize(70000, 5), QSize(5, 70000), QSize(66000, 401)}) {
    const TBitmap picture = MarkedStrip(size.width(), size.height());
    for (const TPlacement& placement : kPlacements) {
      SCOPED_TRACE(QStringLiteral("%1 x %2, %3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(QLatin1String(placement.name))
                       .toStdString());
      const auto view = ShowView();
      view->Picture().AssignBitmap(picture);
      view->SetStretch(placement.stretch);
      view->SetCenter(placement.center);
      ExpectShows(*view, picture);
      if (placement.center && !placement.stretch) {
        // The mark lands in the middle of the view.
        const QImage grab = view->grab().toImage();
        const QSize area = grab.size();
        const QPoint middle =
            size.width() > size.height()
                ? QPoint((area.width() - size.width()) / 2 + size.width() / 2, area.height() / 2)
                : QPoint(area.width() / 2, (area.height() - size.height()) / 2 + size.height() / 2);
        EXPECT_LE(
            std::abs(middle.x() - area.width() / 2) + std::abs(middle.y() - area.height() / 2), 1);
        EXPECT_EQ(grab.pixel(middle), qRgb(255, 255, 255));
      }
    }
  }
}

TBitmap Patterned(const char* kind, QSize size) {
  TBitmap bitmap;
  const std::string name = kind;
  if (name == "custom 12 bits") {
    bitmap.SetCustomFormat(12, {0xF00, 0x0F0, 0x00F, 0});
  } else if (name == "4 bits") {
    bitmap.SetPixelFormat(TPixelFormat::pf4bit);
    std::vector<TPaletteEntry> palette;
    for (int i = 0; i < 16; ++i) {
      palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 9),
                         static_cast<std::uint8_t>(i * i)});
    }
    bitmap.SetPalette(palette);
  } else if (name == "1 bit") {
    bitmap.SetPixelFormat(TPixelFormat::pf1bit);
    const TPaletteEntry palette[] = {{250, 240, 230}, {10, 60, 110}};
    bitmap.SetPalette(palette);
  } else {  // 32 bits, fourth byte junk
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  }
  bitmap.SetSize(size.width(), size.height());
  for (std::int32_t y = 0; y < size.height(); ++y) {
    for (std::int32_t x = 0; x < size.width(); ++x) {
      SetPixel(bitmap, x, y, (static_cast<std::uint64_t>(x) * 2654435761u + y * 40503u) >> 7);
    }
  }
  return bitmap;
}

TEST(ImagePixels, FormatsQtCannotWrapShowTheirPixelsInEveryPlacement) {
  for (const char* kind : {"4 bits", "custom 12 bits", "32 bits, fourth byte junk", "1 bit"}) {
    // Smaller than the view, and larger than it both ways.
    for (const QSize size : {QSize(37, 23), QSize(701, 457)}) {
      const TBitmap picture = Patterned(kind, size);
      for (const TPlacement& placement : kPlacements) {
        SCOPED_TRACE(QStringLiteral("%1, %2 x %3, %4")
                         .arg(QLatin1String(kind))
                         .arg(size.width())
                         .arg(size.height())
                         .arg(QLatin1String(placement.name))
                         .toStdString());
        const auto view = ShowView();
        view->Picture().AssignBitmap(picture);
        view->SetStretch(placement.stretch);
        view->SetCenter(placement.center);
        ExpectShows(*view, picture);
      }
    }
  }
}

// A one-pixel line in a reduced picture shows as its share of the screen pixel, never as a gap;
// enlarged, each picture pixel is one sharp block.
TEST(ImagePixels, StretchingAveragesWhenReducingAndRepeatsWhenEnlarging) {
  const auto view = ShowView();
  view->SetStretch(true);
  const QSize area = view->size() * view->devicePixelRatioF();
  // Black with white columns every 7 pixels, reduced about 3 times across.
  TBitmap lines = MakeSolid(area.width() * 3 + 1, area.height(), qRgb(0, 0, 0));
  for (std::int32_t y = 0; y < lines.Height(); ++y) {
    for (std::int32_t x = 0; x < lines.Width(); x += 7) {
      SetPixel(lines, x, y, 0xFFFFFF);
    }
  }
  view->Picture().AssignBitmap(lines);
  ExpectShows(*view, lines);
  // Four pixels enlarged to the view: exactly four blocks with nothing in between.
  const TBitmap quad = MakeColourful(2, 2);
  view->Picture().AssignBitmap(quad);
  QApplication::processEvents();
  const QImage grab = view->grab().toImage();
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QRgb want = ColourAt(quad, x * 2 / area.width(), y * 2 / area.height());
      ASSERT_EQ(grab.pixel(x, y), want) << x << "," << y;
    }
  }
}

// Averages are of premultiplied colours: the colour under a transparent pixel counts for
// nothing, so half transparent green and half opaque red reduce to half-covering red.
TEST(ImagePixels, ReducingAveragesTransparencyByCoverage) {
  const auto view = ShowView();
  view->SetStretch(true);
  const QSize area = view->size() * view->devicePixelRatioF();
  TBitmap picture = MakeSolid(area.width() * 2, area.height(), qRgba(255, 0, 0, 255), true);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 1; x < picture.Width(); x += 2) {
      SetPixel(picture, x, y, 0x0000FF00);  // green, alpha 0
    }
  }
  view->Picture().AssignBitmap(picture);
  QApplication::processEvents();
  const QImage grab = view->grab().toImage();
  const QRgb face = view->palette().color(QPalette::Window).rgb();
  const QRgb want = qRgb((255 + qRed(face)) / 2, qGreen(face) / 2, qBlue(face) / 2);
  EXPECT_TRUE(Near(grab.pixel(area.width() / 2, area.height() / 2), want, 2))
      << std::hex << grab.pixel(area.width() / 2, area.height() / 2) << " for " << want;
}

// A large stretched picture is not scaled again for every step of a resize: until the steps
// pause, the last result shows scaled to the new size, and then the new one, exact.
TEST(ImagePixels, ResizingALargeStretchedPictureScalesItOnceTheStepsPause) {
  const TBitmap picture = Patterned("4 bits", QSize(3001, 2001));
  const auto view = ShowView();
  view->SetStretch(true);
  view->Picture().AssignBitmap(picture);
  ExpectShows(*view, picture);
  for (int step = 1; step <= 5; ++step) {
    view->resize(300 + 20 * step, 200 + 10 * step);
    QApplication::processEvents();
    const QImage grab = view->grab().toImage();
    // The whole area shows the picture, nothing of what lies behind.
    EXPECT_EQ(DrawnBounds(grab, view->palette().color(QPalette::Window).rgb()), grab.rect());
  }
  QTest::qWait(400);
  ExpectShows(*view, picture);
}

// The widest side a bitmap may have, 2^31 - 1 pixels in one row of 1-bit indices (zero pages
// but for a mark of eight pixels in its middle): centred, the mark lands in the middle of the
// view; stretched, each screen pixel averages about 3.6 million picture pixels.
TEST(ImagePixels, ASideOfTwoToTheThirtyOneMinusOneShows) {
  constexpr std::int32_t kWidest = 0x7FFFFFFF;
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf1bit);
  const TPaletteEntry palette[] = {{255, 255, 255}, {200, 0, 0}};
  picture.SetPalette(palette);
  picture.SetSize(kWidest, 1);
  const std::int32_t mark = kWidest / 2 / 8 * 8;
  picture.ScanLine(0)[mark / 8] = 0xFF;
  const auto view = ShowView();
  view->SetCenter(true);
  view->Picture().AssignBitmap(picture);
  QApplication::processEvents();
  QImage grab = view->grab().toImage();
  const QRect rect = view->PictureRect();
  EXPECT_EQ(rect.width(), kWidest);
  const int markAt = static_cast<int>(rect.x() + std::int64_t{mark});
  EXPECT_LE(std::abs(markAt - grab.width() / 2), 8);  // the mark starts on a whole byte
  for (int x = markAt - 1; x <= markAt + 8; ++x) {
    const bool marked = x >= markAt && x < markAt + 8;
    EXPECT_EQ(grab.pixel(x, rect.y()), marked ? qRgb(200, 0, 0) : qRgb(255, 255, 255)) << x;
  }
  view->SetStretch(true);
  QApplication::processEvents();
  grab = view->grab().toImage();
  EXPECT_EQ(grab.pixel(grab.width() / 2, grab.height() / 2), qRgb(255, 255, 255));
}

// The scaler alone, over every mix of reducing, keeping and enlarging along either axis,
// down to a single screen pixel, for a byte format, a converted one and 1-bit indices.
TEST(ImagePixels, TheScalerMatchesTheReferenceForEveryMixOfSizes) {
  for (const char* kind : {"32 bits, fourth byte junk", "4 bits", "1 bit"}) {
    for (const QSize from : {QSize(1, 1), QSize(3, 7), QSize(64, 2), QSize(301, 97)}) {
      const TBitmap picture = Patterned(kind, from);
      for (const QSize to : {QSize(1, 1), QSize(2, 5), QSize(64, 97), QSize(300, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1, %2 x %3 to %4 x %5")
                         .arg(QLatin1String(kind))
                         .arg(from.width())
                         .arg(from.height())
                         .arg(to.width())
                         .arg(to.height())
                         .toStdString());
        const QImage scaled = ScalePicture(picture, TRowConverter(picture), to)
                                  .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(scaled.size(), to);
        const std::vector<QRgb> expected = Reference(picture, true, false, to);
        for (int y = 0; y < to.height(); ++y) {
          for (int x = 0; x < to.width(); ++x) {
            ASSERT_TRUE(
                Near(scaled.pixel(x, y), expected[static_cast<std::size_t>(y * to.width() + x)], 1))
                << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
