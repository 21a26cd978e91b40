// At its own size and centred, the picture shows one picture pixel per device pixel in the
// window at every scale factor: each row and column exactly once, where the placement puts it.
// The program runs at the factor its CTest entry sets (QT_SCALE_FACTOR), so every factor of
// the table is an entry of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <string>

#include "controls/CheckBox.h"
#include "controls/Panel.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

// The device pixels a widget covers in its window: those whose centres lie inside it, an edge
// through a centre giving the pixel to the right or below, as Qt clips a widget's painting.
QRect DeviceCover(const QWidget& widget, const QRect& rect) {
  const qreal ratio = widget.devicePixelRatioF();
  const QRect inWindow = rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
  const auto edge = [ratio](int logical) {
    return static_cast<int>(std::floor(logical * ratio + 0.5));
  };
  return QRect(QPoint(edge(inWindow.left()), edge(inWindow.top())),
               QPoint(edge(inWindow.left() + inWindow.width()) - 1,
                      edge(inWindow.top() + inWindow.height()) - 1));
}

std::string Describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + " x " + std::to_string(rect.height());
}

// Checks a device-resolution image of the window: inside the view, the picture lies exactly at
// `placed` (window device pixels); on the ring of pixels around what it shows, no pixel carries
// the colour of the picture pixel it borders or of the one that would lie there, so no row or
// column shows twice and none spills out of the view.
void ExpectPictureAt(const QImage& window, const QRect& view, const QRect& placed,
                     const TBitmap& picture) {
  const std::vector<QRgb> colours = Colours(picture);
  const auto code = [&](int x, int y) {
    return colours[static_cast<std::size_t>(y - placed.y()) * picture.Width() +
                   static_cast<std::size_t>(x - placed.x())];
  };
  const QRect shown = placed & view;
  const QImage image = window.convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = shown.top(); y <= shown.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = shown.left(); x <= shown.right(); ++x) {
      if ((row[x] | 0xFF000000U) != code(x, y) && ++wrong <= 3) {
        ADD_FAILURE() << "device pixel " << x << "," << y << " does not show picture pixel "
                      << x - placed.x() << "," << y - placed.y();
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  const QRect ring = shown.adjusted(-1, -1, 1, 1) & image.rect();
  const auto checkRing = [&](int x, int y) {
    const int insideX = std::clamp(x, shown.left(), shown.right());
    const int insideY = std::clamp(y, shown.top(), shown.bottom());
    const QRgb colour = image.pixel(x, y) | 0xFF000000U;
    const bool beyond = placed.contains(x, y) && colour == code(x, y);
    if ((colour == code(insideX, insideY) || beyond) && ++wrong <= 3) {
      ADD_FAILURE() << "device pixel " << x << "," << y << " around the picture shows it";
    }
  };
  for (int x = ring.left(); x <= ring.right(); ++x) {
    for (const int y : {ring.top(), ring.bottom()}) {
      if (!shown.contains(x, y)) {
        checkRing(x, y);
      }
    }
  }
  for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
    for (const int x : {ring.left(), ring.right()}) {
      if (!shown.contains(x, y)) {
        checkRing(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct TPicturePlacement {
  const char* name;
  bool center;
};

TEST(ImageDevicePixels, EveryPictureRowAndColumnShowsOnceAtItsOwnSizeAndCentred) {
  const auto form = ShowMainForm();
  form->Panel2->SetCaption(QString());  // a plain face around the picture
  const qreal ratio = form->devicePixelRatioF();
  SCOPED_TRACE("at a scale factor of " + std::to_string(ratio));
  const TPicturePlacement kPlacements[] = {{"own size", false}, {"centred", true}};
  // Smaller than the view with odd and even sides, and larger than it both ways.
  const QSize kPictures[] = {{37, 23}, {40, 24}, {1301, 1001}};
  for (const TPicturePlacement& placement : kPlacements) {
    form->chbCenter->setChecked(placement.center);
    for (const QSize pictureSize : kPictures) {
      const TBitmap picture = MakeColourful(pictureSize.width(), pictureSize.height());
      form->Image1->Picture().AssignBitmap(picture);
      // Six client sizes in a row: odd and even device sizes of the view at every factor, and
      // every fraction a view's device edges can fall on.
      for (int step = 0; step < 6; ++step) {
        form->resize(688 + step, 453 + step);
        QApplication::processEvents();
        const QRect view = DeviceCover(*form->Image1, form->Image1->rect());
        // Integer division truncating towards zero, also when the picture is the larger.
        const QPoint offset = placement.center ? QPoint((view.width() - pictureSize.width()) / 2,
                                                        (view.height() - pictureSize.height()) / 2)
                                               : QPoint(0, 0);
        const QRect placed(view.topLeft() + offset, pictureSize);
        SCOPED_TRACE(std::string(placement.name) + ", picture " + Describe(placed) + ", view " +
                     Describe(view));
        EXPECT_EQ(form->Image1->PictureRect(), placed.translated(-view.topLeft()));
        const QImage window = form->grab().toImage();
        ASSERT_EQ(window.devicePixelRatio(), ratio);
        ExpectPictureAt(window, view, placed, picture);
      }
    }
  }
}

// A repaint of part of the view draws exactly what a whole repaint draws there, whatever
// fractions of a device pixel the part's edges fall on.
TEST(ImageDevicePixels, ARepaintOfPartOfTheViewDrawsWhatTheWholeOneDraws) {
  const auto form = ShowMainForm();
  form->resize(691, 456);
  form->chbCenter->setChecked(true);
  form->Image1->Picture().AssignBitmap(MakeColourful(301, 201));
  QApplication::processEvents();
  const QImage whole = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPixmap partial(whole.size());
  partial.setDevicePixelRatio(whole.devicePixelRatio());
  for (int start = 0; start < 4; ++start) {
    for (int length = 1; length <= 4; ++length) {
      const QRect part(145 + start, 125 + start, 100 + length, 60 + length);
      SCOPED_TRACE("part " + Describe(part));
      partial.fill(QColor(255, 0, 255));
      const QRect inForm = part.translated(form->Image1->mapTo(form.get(), QPoint(0, 0)));
      form->render(&partial, inForm.topLeft(), QRegion(inForm));
      const QImage drawn = partial.toImage().convertToFormat(QImage::Format_RGB32);
      const QRect device = DeviceCover(*form->Image1, part);
      int wrong = 0;
      for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
          if (drawn.pixel(x, y) != whole.pixel(x, y) && ++wrong <= 3) {
            ADD_FAILURE() << "device pixel " << x << "," << y;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
