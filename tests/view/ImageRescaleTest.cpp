// A stretched picture that takes longer than a slice of the event loop to scale: the scaling
// goes on in slices between which the window answers, the last result (or a likeness) shows
// meanwhile under the wait cursor, and a new size, a new picture, a command or closing the
// window ends it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "imaging/ImgFlip.h"
#include "imaging/PictureScaler.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"
#include "view/QtImage.h"

namespace {

// A 1-bit picture of `side` x `side`: every 64th row hashed, the rest zero pages (white), so
// that scaling it reads every byte while the picture costs little memory.
TBitmap StripedPicture(std::int32_t side) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf1bit);
  const TPaletteEntry palette[] = {{255, 255, 255}, {20, 40, 160}};
  picture.SetPalette(palette);
  picture.SetSize(side, side);
  for (std::int32_t y = 0; y < side; y += 64) {
    std::uint8_t* row = picture.ScanLine(y);
    for (std::size_t i = 0; i < picture.RowBytes(); ++i) {
      row[i] = static_cast<std::uint8_t>((i * 2654435761u + static_cast<std::size_t>(y)) >> 9);
    }
  }
  return picture;
}

// The likeness the view shows of a new picture until its scaling is done.
QImage Likeness(const TImage& view, const TBitmap& picture) {
  const QSize size = view.size() * view.devicePixelRatioF();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  const TRowConverter converter(picture);
  TPictureScaler(picture, converter, size.width(), size.height())
      .SampleRows(0, size.height(), image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Runs the event loop until the view's scaling is done.
void LetScalingFinish(const TImage& view) {
  QElapsedTimer waited;
  waited.start();
  while (view.Rescaling() && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_FALSE(view.Rescaling()) << "still scaling after a minute";
}

bool WaitCursorShows() {
  return QGuiApplication::overrideCursor() != nullptr &&
         QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Counts the turns of the event loop that come while the view is scaling: a timer that fires
// whenever the loop gets to it, and one posted call.
class TLoopProbe {
 public:
  explicit TLoopProbe(const TImage& view) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this, &view] {
      if (view.Rescaling()) {
        ++ticks_;
      }
    });
    timer_.start();
    QMetaObject::invokeMethod(
        &timer_, [this, &view] { postedWhileScaling_ = view.Rescaling(); }, Qt::QueuedConnection);
  }

  int Ticks() const { return ticks_; }
  bool PostedWhileScaling() const { return postedWhileScaling_; }

 private:
  QTimer timer_;
  int ticks_ = 0;
  bool postedWhileScaling_ = false;
};

// Lets the scaling finish and expects the picture scaled exactly, the wait over.
void ExpectScaledInTheEnd(TImage& view, const TBitmap& picture) {
  LetScalingFinish(view);
  EXPECT_FALSE(WaitCursorShows());
  EXPECT_EQ(Shown(view), OnePass(view, picture));
}

TEST(ImageRescale, AResizeIsScaledInSlicesBetweenWhichTheWindowAnswers) {
  const TBitmap picture = StripedPicture(65537);
  const auto view = ShowStretched(picture);
  ExpectScaledInTheEnd(*view, picture);

  view->resize(341, 229);
  view->repaint();
  ASSERT_TRUE(view->Rescaling());
  EXPECT_TRUE(WaitCursorShows());
  // Meanwhile the last result shows, stretched over the whole area.
  const QImage meanwhile = Shown(*view);
  EXPECT_EQ(DrawnBounds(meanwhile, view->palette().color(QPalette::Window).rgb()),
            meanwhile.rect());
  const TLoopProbe probe(*view);
  ExpectScaledInTheEnd(*view, picture);
  EXPECT_TRUE(probe.PostedWhileScaling());
  EXPECT_GE(probe.Ticks(), 2);
}

// A new size in the middle of a scaling abandons it for one of the new size.
TEST(ImageRescale, ANewSizeStartsTheScalingOver) {
  const TBitmap picture = StripedPicture(65537);
  const auto view = ShowStretched(picture);
  for (int step = 1; step <= 3; ++step) {
    QApplication::processEvents();  // a slice or so
    view->resize(300 + 17 * step, 200 - 9 * step);
    view->repaint();
    ASSERT_TRUE(view->Rescaling());
  }
  ExpectScaledInTheEnd(*view, picture);
}

// With no result to show yet, a new picture shows as a likeness at once, and the exact picture
// once it is scaled; another picture in the middle starts the scaling over for that one.
TEST(ImageRescale, ANewPictureShowsALikenessUntilItIsScaled) {
  const TBitmap first = StripedPicture(65537);
  const auto view = ShowStretched(first);
  ASSERT_TRUE(view->Rescaling());
  EXPECT_EQ(Shown(*view), Likeness(*view, first));
  QApplication::processEvents();

  TBitmap second = StripedPicture(40000);
  FlipLeftRight(second);
  view->Picture().AssignBitmap(second);
  view->repaint();
  ASSERT_TRUE(view->Rescaling());
  EXPECT_EQ(Shown(*view), Likeness(*view, second));
  ExpectScaledInTheEnd(*view, second);
}

// In the window: a command clicked while the picture is being scaled runs between slices and
// the scaling starts over for its result; closing the window ends the scaling and the wait.
TEST(ImageRescale, ACommandOrClosingTheWindowDuringAScalingEndsIt) {
  const auto form = ShowMainForm();
  form->chbStretch->click();
  TImage& view = *form->Image1;
  view.Picture().AssignBitmap(StripedPicture(20000));
  view.repaint();
  ASSERT_TRUE(view.Rescaling());
  QTest::mouseClick(form->btnFlipH, Qt::LeftButton);
  view.repaint();
  TBitmap flipped = StripedPicture(20000);
  FlipTopBottom(flipped);
  ExpectScaledInTheEnd(view, flipped);

  view.Picture().AssignBitmap(StripedPicture(65537));
  view.repaint();
  QApplication::processEvents();
  ASSERT_TRUE(view.Rescaling());
  form->close();
  EXPECT_FALSE(view.Rescaling());
  EXPECT_FALSE(WaitCursorShows());
  QApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
