// What the image view shows, pixel by pixel, against a reference computed from the bitmap:
// pictures far larger than the view in one direction, and formats that Qt has no layout for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cctype>
#include <cmath>
#include <string>

#include "support/BitmapFixtures.h"
#include "support/GuiHelpers.h"
#include "support/ScaledReference.h"
#include "view/Image.h"

namespace {

// The view's pixels as they should be, for an opaque picture; pixels the picture does not
// cover are left out (kNone).
constexpr QRgb kNone = 0;

std::vector<QRgb> Reference(const TBitmap& bitmap, bool stretch, bool center, QSize area) {
  if (stretch) {
    return ScaledReference(bitmap, area.width(), area.height());
  }
  const std::vector<QRgb> colours = Colours(bitmap);
  const std::int64_t w = bitmap.Width();
  const std::int64_t h = bitmap.Height();
  const std::int64_t left = center ? (area.width() - w) / 2 : 0;
  const std::int64_t top = center ? (area.height() - h) / 2 : 0;
  std::vector<QRgb> expected(static_cast<std::size_t>(area.width() * area.height()), kNone);
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      if (x >= left && x < left + w && y >= top && y < top + h) {
        expected[static_cast<std::size_t>(y * area.width() + x)] =
            colours[static_cast<std::size_t>((y - top) * w + (x - left))];
      }
    }
  }
  return expected;
}

// Paints the view and lets a stretched picture's scaling run to its end, as the event loop does
// slice by slice.
void LetScalingFinish(TImage& view) {
  QApplication::processEvents();
  view.repaint();
  QElapsedTimer waited;
  waited.start();
  while (view.Rescaling() && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_FALSE(view.Rescaling()) << "still scaling after a minute";
}

// Grabs the view and compares every pixel the picture covers with the reference.
void ExpectShows(TImage& view, const TBitmap& bitmap) {
  LetScalingFinish(view);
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

// A shown view with `picture` in `placement`.
std::unique_ptr<TImage> ShowPlaced(const TBitmap& picture, const TPlacement& placement) {
  auto view = ShowView();
  view->Picture().AssignBitmap(picture);
  view->SetStretch(placement.stretch);
  view->SetCenter(placement.center);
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

// A picture far larger than the view in one direction, shown in one placement.
struct TFarLargerCase {
  QSize size;
  TPlacement placement;
};

class PictureFarLargerThanTheView : public testing::TestWithParam<TFarLargerCase> {};

TEST_P(PictureFarLargerThanTheView, ShowsTheRightPixels) {
  const QSize size = GetParam().size;
  const TPlacement& placement = GetParam().placement;
  const TBitmap picture = MarkedStrip(size.width(), size.height());
  const auto view = ShowPlaced(picture, placement);
  ExpectShows(*view, picture);
  if (placement.center && !placement.stretch) {
    // The mark lands in the middle of the view.
    const QImage grab = view->grab().toImage();
    const QSize area = grab.size();
    const QPoint middle =
        size.width() > size.height()
            ? QPoint((area.width() - size.width()) / 2 + size.width() / 2, area.height() / 2)
            : QPoint(area.width() / 2, (area.height() - size.height()) / 2 + size.height() / 2);
    EXPECT_LE(std::abs(middle.x() - area.width() / 2) + std::abs(middle.y() - area.height() / 2),
              1);
    EXPECT_EQ(grab.pixel(middle), qRgb(255, 255, 255));
  }
}

std::vector<TFarLargerCase> FarLargerCases() {
  std::vector<TFarLargerCase> cases;
  // The last is wider than one strip of the reduction.
  for (const QSize size : {QSize(70000, 5), QSize(5, 70000), QSize(66000, 401)}) {
    for (const TPlacement& placement : kPlacements) {
      cases.push_back({size, placement});
    }
  }
  return cases;
}

// A test name from a size and a kind of case, such as "70000x5_stretched_and_centred".
std::string CaseName(QSize size, const char* kind) {
  std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "_";
  for (const char* c = kind; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
      name += *c;
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(ImagePixels, PictureFarLargerThanTheView,
                         testing::ValuesIn(FarLargerCases()),
                         [](const testing::TestParamInfo<TFarLargerCase>& test) {
                           return CaseName(test.param.size, test.param.placement.name);
                         });

// A picture in a layout Qt has no format for, smaller than the view or larger than it both
// ways, in every placement.
struct TFormatCase {
  THashedLayout layout;
  QSize size;
};

class FormatQtCannotWrap : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatQtCannotWrap, ShowsItsPixelsInEveryPlacement) {
  const QSize size = GetParam().size;
  const TBitmap picture = MakeHashed(GetParam().layout, size.width(), size.height());
  for (const TPlacement& placement : kPlacements) {
    SCOPED_TRACE(placement.name);
    ExpectShows(*ShowPlaced(picture, placement), picture);
  }
}

std::vector<TFormatCase> FormatCases() {
  std::vector<TFormatCase> cases;
  for (const THashedLayout layout : {THashedLayout::k4Bit, THashedLayout::kCustom12,
                                     THashedLayout::k32BitJunk, THashedLayout::k1Bit}) {
    for (const QSize size : {QSize(37, 23), QSize(701, 457)}) {
      cases.push_back({layout, size});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ImagePixels, FormatQtCannotWrap, testing::ValuesIn(FormatCases()),
                         [](const testing::TestParamInfo<TFormatCase>& test) {
                           return CaseName(test.param.size, LayoutName(test.param.layout));
                         });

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
  // Four pixels enlarged to the view: exactly four blocks with nothing in between, each screen
  // pixel the picture pixel under its centre. Across an odd number of device pixels (as at
  // scale 1.25) the middle pixel's centre lies on the edge between two: it takes the right or
  // lower one, as Qt gives a pixel whose centre an edge runs through.
  const TBitmap quad = MakeColourful(2, 2);
  view->Picture().AssignBitmap(quad);
  QApplication::processEvents();
  const QImage grab = view->grab().toImage();
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QRgb want = ColourAt(quad, (2 * x + 1) / area.width(), (2 * y + 1) / area.height());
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
  LetScalingFinish(*view);
  const QImage grab = view->grab().toImage();
  const QRgb face = view->palette().color(QPalette::Window).rgb();
  const QRgb want = qRgb((255 + qRed(face)) / 2, qGreen(face) / 2, qBlue(face) / 2);
  EXPECT_TRUE(Near(grab.pixel(area.width() / 2, area.height() / 2), want, 2))
      << std::hex << grab.pixel(area.width() / 2, area.height() / 2) << " for " << want;
}

// At every step of a resize the whole area shows a stretched picture, nothing of what lies
// behind it, and once the steps end, the picture scaled exactly for the last size.
TEST(ImagePixels, ResizingAStretchedPictureShowsItOverTheWholeAreaAtEveryStep) {
  const TBitmap picture = MakeHashed(THashedLayout::k4Bit, 3001, 2001);
  const auto view = ShowView();
  view->SetStretch(true);
  view->Picture().AssignBitmap(picture);
  ExpectShows(*view, picture);
  for (int step = 1; step <= 5; ++step) {
    view->resize(300 + 20 * step, 200 + 10 * step);
    QApplication::processEvents();
    const QImage grab = view->grab().toImage();
    EXPECT_EQ(DrawnBounds(grab, view->palette().color(QPalette::Window).rgb()), grab.rect());
  }
  ExpectShows(*view, picture);
}

// The widest side a bitmap may have, 2^31 - 1 pixels in one row of 1-bit indices (zero pages
// but for a mark of eight pixels in its middle).
constexpr std::int32_t kWidest = 0x7FFFFFFF;
constexpr std::int32_t kWidestMark = kWidest / 2 / 8 * 8;

TBitmap WidestPicture() {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf1bit);
  const TPaletteEntry palette[] = {{255, 255, 255}, {200, 0, 0}};
  picture.SetPalette(palette);
  picture.SetSize(kWidest, 1);
  picture.ScanLine(0)[kWidestMark / 8] = 0xFF;
  return picture;
}

// Centred, the mark lands in the middle of the view.
TEST(ImagePixels, ASideOfTwoToTheThirtyOneMinusOneShowsCentred) {
  const auto view = ShowView();
  view->SetCenter(true);
  view->Picture().AssignBitmap(WidestPicture());
  QApplication::processEvents();
  const QImage grab = view->grab().toImage();
  const QRect rect = view->PictureRect();
  EXPECT_EQ(rect.width(), kWidest);
  const int markAt = static_cast<int>(rect.x() + std::int64_t{kWidestMark});
  EXPECT_LE(std::abs(markAt - grab.width() / 2), 8);  // the mark starts on a whole byte
  for (int x = markAt - 1; x <= markAt + 8; ++x) {
    const bool marked = x >= markAt && x < markAt + 8;
    EXPECT_EQ(grab.pixel(x, rect.y()), marked ? qRgb(200, 0, 0) : qRgb(255, 255, 255)) << x;
  }
}

// Stretched, each screen pixel averages about 3.6 million picture pixels.
TEST(ImagePixels, ASideOfTwoToTheThirtyOneMinusOneShowsStretched) {
  const auto view = ShowView();
  view->SetCenter(true);
  view->SetStretch(true);
  view->Picture().AssignBitmap(WidestPicture());
  LetScalingFinish(*view);
  const QImage grab = view->grab().toImage();
  EXPECT_EQ(grab.pixel(grab.width() / 2, grab.height() / 2), qRgb(255, 255, 255));
}

}  // namespace
