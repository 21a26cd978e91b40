/*
 * Checks where the main form draws Image1's picture under the stretch and centre check boxes, and
 * what shows around or through it. A placement test opens a form, assigns a bitmap, sets the
 * boxes, then compares a grab with a rectangle or colours worked out from the sizes. Measurements
 * are in device pixels, so a widget's size is multiplied by its pixel ratio before it is compared
 * with a grab or with PictureRect.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/CheckBox.h"
#include "controls/Panel.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

QImage GrabImage(TMainForm& form) {
  // Pending layout and paint events run first, so the grab reflects the clicks and resizes made
  // just before.
  QApplication::processEvents();
  return form.Image1->grab().toImage();
}

// Where Image1 shows something other than Panel2 behind it, in device pixels.
QRect Drawn(TMainForm& form) {
  return DrawnBounds(GrabImage(form), form.Panel2->palette().color(QPalette::Window).rgb());
}

// Image1's area in device pixels.
QSize DeviceArea(const TMainForm& form) {
  return form.Image1->size() * form.Image1->devicePixelRatioF();
}

// Where a picture lands in device pixels of an area of size `area`: at its own size in the
// top-left corner, at its own size in the middle, or filling the area.
QRect AtTopLeft(QSize, QSize picture) {
  // The area goes unused; the parameter is there so that all three functions fit the `expected`
  // pointer in the case table.
  return QRect(QPoint(0, 0), picture);
}

QRect Centred(QSize area, QSize picture) {
  // Integer division drops the half towards zero, also when the picture is larger: 1501 wide in an
  // area of 300 gives -1201 / 2 = -600, where rounding down would give -601.
  return QRect((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2,
               picture.width(), picture.height());
}

QRect Filling(QSize area, QSize) {
  return QRect(QPoint(0, 0), area);
}

TEST(ImagePlacement, ThePictureLandsWhereStretchAndCenterSay) {
  const struct {
    const char* name;
    bool stretch;
    bool center;
    QSize picture;
    QRect (*expected)(QSize area, QSize picture);
  } kCases[] = {
      {"own size in the top-left corner", false, false, {10, 8}, AtTopLeft},
      {"centred", false, true, {10, 8}, Centred},
      {"centred, odd leftovers round towards zero", false, true, {11, 9}, Centred},
      {"centred when larger than the area", false, true, {1501, 1201}, Centred},
      {"stretched", true, false, {10, 8}, Filling},
      {"stretch wins over centre", true, true, {10, 8}, Filling},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new form for each case keeps check box states from carrying over.
    const auto form = ShowMainForm();
    form->Image1->Picture().AssignBitmap(
        MakeSolid(c.picture.width(), c.picture.height(), qRgb(200, 30, 40)));
    form->chbStretch->setChecked(c.stretch);
    form->chbCenter->setChecked(c.center);
    const QSize area = DeviceArea(*form);
    const QRect expected = c.expected(area, c.picture);
    EXPECT_EQ(form->Image1->PictureRect(), expected);
    // PictureRect may reach beyond the area, but a grab cannot, so the expected rectangle is
    // clipped here only.
    EXPECT_EQ(Drawn(*form), expected & QRect(QPoint(0, 0), area));
  }
}

TEST(ImagePlacement, ClearingStretchWithCenterCheckedCentres) {
  const auto form = ShowMainForm();
  form->Image1->Picture().AssignBitmap(MakeSolid(20, 10, qRgb(0, 0, 255)));
  form->chbStretch->click();
  form->chbCenter->click();
  // Both boxes are checked now and stretch wins; the next click clears stretch and leaves centre
  // in force.
  EXPECT_EQ(Drawn(*form), QRect(QPoint(0, 0), DeviceArea(*form)));
  form->chbStretch->click();
  const QSize area = DeviceArea(*form);
  EXPECT_EQ(Drawn(*form), QRect((area.width() - 20) / 2, (area.height() - 10) / 2, 20, 10));
}

TEST(ImagePlacement, AStretchedPictureKeepsNoProportionsAndFollowsResizing) {
  const auto form = ShowMainForm();
  // Four quadrants of their own colours.
  const TBitmap picture = MakeColourful(2, 2);
  form->Image1->Picture().AssignBitmap(picture);
  form->chbStretch->click();
  // One wide and one tall window: a square picture that kept its proportions could not fill both.
  for (const QSize windowSize : {QSize(688, 453), QSize(500, 700)}) {
    form->resize(windowSize);
    const QImage grab = GrabImage(*form);
    const QSize area = DeviceArea(*form);
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height()).toStdString());
    ASSERT_EQ(grab.size(), area);
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
      // The quadrant's centre, far from the seams: 400 pixels across give 100 and 300.
      const QPoint middle((2 * corner.x() + 1) * area.width() / 4,
                          (2 * corner.y() + 1) * area.height() / 4);
      EXPECT_TRUE(Near(grab.pixel(middle), ColourAt(picture, corner.x(), corner.y()), 8))
          << "quadrant " << corner.x() << "," << corner.y();
    }
  }
}

TEST(ImagePlacement, OwnSizeIsOnePicturePixelPerDevicePixel) {
  const auto form = ShowMainForm();
  const TBitmap picture = MakeColourful(31, 17);
  form->Image1->Picture().AssignBitmap(picture);
  EXPECT_EQ(Drawn(*form), QRect(0, 0, 31, 17));
  EXPECT_EQ(Colours(GrabImage(*form), QRect(0, 0, 31, 17)), Colours(picture));
}

TEST(ImagePlacement, Panel2ShowsWhereThePictureIsTransparentOrAbsent) {
  const auto form = ShowMainForm();
  // Left half clear, right half opaque.
  TBitmap picture = MakeSolid(40, 20, qRgba(10, 200, 10, 255), true);
  for (std::int32_t y = 0; y < 20; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (std::int32_t x = 0; x < 20; ++x) {
      // Byte 3 of a pixel is its alpha. The green stays in the other bytes, so it would show if
      // alpha were ignored.
      row[x * 4 + 3] = 0;
    }
  }
  form->Image1->Picture().AssignBitmap(picture);
  form->chbCenter->click();
  QApplication::processEvents();
  const QImage panel = form->Panel2->grab().toImage();
  const qreal ratio = panel.devicePixelRatio();
  // PictureRect counts from Image1's corner, the grab from Panel2's, one logical pixel further
  // out: two device pixels at ratio 2.
  const QRect rect = form->Image1->PictureRect().translated(QPoint(1, 1) * ratio);
  const QRgb face = form->Panel2->palette().color(QPalette::Window).rgb();
  EXPECT_EQ(panel.pixel(rect.left() + 5, rect.top() + 5), face);
  EXPECT_EQ(panel.pixel(rect.right() - 5, rect.top() + 5), qRgb(10, 200, 10));
  EXPECT_EQ(panel.pixel(rect.left() - 3, rect.top() - 3), face);
}

TEST(ImagePlacement, ALoadedPictureCoversPanel2sCaption) {
  const auto form = ShowMainForm();
  const QSize area = DeviceArea(*form);
  form->Image1->Picture().AssignBitmap(MakeSolid(area.width(), area.height(), qRgb(255, 255, 255)));
  QApplication::processEvents();
  const QImage panel = form->Panel2->grab().toImage();
  const QRect inside(QPoint(1, 1) * panel.devicePixelRatio(), area);
  // An 80 x 20 block around the middle of the area, where caption text would show through.
  for (const QRgb colour : Colours(panel, QRect(inside.center() - QPoint(40, 10), QSize(80, 20)))) {
    ASSERT_EQ(colour, qRgb(255, 255, 255));
  }
}

// The placement tests run a second time with QT_SCALE_FACTOR=2; this one makes sure that run
// really has two device pixels per pixel.
TEST(HighDpi, RunsAtTheRatioAsked) {
  const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
  const auto form = ShowMainForm();
  // Without the variable the ratio must be exactly 1.
  EXPECT_DOUBLE_EQ(form->Image1->devicePixelRatioF(), factor.isEmpty() ? 1.0 : factor.toDouble());
}

}  // namespace
