/*
 * Checks the main form's geometry, captions, tab order, painting and placement on the screen. One
 * table of designed positions serves several tests: the opening layout is compared with all of it,
 * and resized windows with the rows for Panel1, whose controls keep their places inside the strip.
 * The expected rectangles for other sizes are worked out from the strip's width of 88 and a bevel
 * of one pixel. Placement tests take the screen's area from the running platform, so that they
 * hold on screens of different sizes and scale factors.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "chooser/OpenPictureDialog.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/Panel.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

// The geometry is relative to the named parent, not to the window, so the strip's controls keep
// their values when the strip moves.
struct TPlacement {
  const char* name;
  const char* className;
  const char* parent;
  QRect geometry;
};

// The form description's layout at the designed client size of 688 x 453.
const TPlacement kDesigned[] = {
    {"Panel1", "TPanel", "MainForm", {600, 0, 88, 453}},
    {"Panel2", "TPanel", "MainForm", {0, 0, 600, 453}},
    {"btnLoad", "TButton", "Panel1", {8, 16, 75, 25}},
    {"btnFlipV", "TButton", "Panel1", {8, 96, 75, 25}},
    {"btnFlipH", "TButton", "Panel1", {8, 128, 75, 25}},
    {"btnRotate", "TButton", "Panel1", {8, 160, 75, 25}},
    {"Image1", "TImage", "Panel2", {1, 1, 598, 451}},
    {"chbStretch", "TCheckBox", "Panel1", {8, 400, 73, 17}},
    {"chbCenter", "TCheckBox", "Panel1", {8, 416, 73, 17}},
};

TEST(MainFormLayout, OpensAtItsDesignedPlaceAndSize) {
  const auto form = ShowMainForm();
  EXPECT_EQ(form->objectName(), QStringLiteral("MainForm"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Main Form"));
  EXPECT_EQ(form->pos(), QPoint(192, 107));
  EXPECT_EQ(form->size(), QSize(688, 453));
  for (const auto& placement : kDesigned) {
    SCOPED_TRACE(placement.name);
    // The search goes through all levels, so the parent is checked separately below.
    const auto* widget = form->findChild<QWidget*>(QString::fromLatin1(placement.name));
    ASSERT_NE(widget, nullptr);
    // Compares the exact class, where a cast would also accept a derived one.
    EXPECT_STREQ(widget->metaObject()->className(), placement.className);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(placement.parent));
    EXPECT_EQ(widget->geometry(), placement.geometry);
    EXPECT_TRUE(widget->isVisible());
  }
  ASSERT_NE(form->OpenPictureDialog1, nullptr);
  EXPECT_EQ(form->OpenPictureDialog1->DefaultExt(), QStringLiteral("BMP"));
  // The dialog is owned by the form and so is destroyed with it.
  EXPECT_EQ(form->OpenPictureDialog1->parent(), form.get());
}

TEST(MainFormLayout, FieldsAreTheDescriptionsObjects) {
  const auto form = ShowMainForm();
  const struct {
    const char* name;
    const QObject* field;
  } kFields[] = {
      {"Panel1", form->Panel1},       {"Panel2", form->Panel2},
      {"btnLoad", form->btnLoad},     {"btnFlipV", form->btnFlipV},
      {"btnFlipH", form->btnFlipH},   {"btnRotate", form->btnRotate},
      {"Image1", form->Image1},       {"chbStretch", form->chbStretch},
      {"chbCenter", form->chbCenter}, {"OpenPictureDialog1", form->OpenPictureDialog1},
  };
  for (const auto& field : kFields) {
    SCOPED_TRACE(field.name);
    // Compares addresses: the field and the object found by name must be one and the same, not two
    // with equal properties.
    EXPECT_EQ(form->findChild<QObject*>(QString::fromLatin1(field.name)), field.field);
  }
}

// The check boxes and the image's own properties are checked separately, since they could start
// out of step with each other.
TEST(MainFormLayout, CaptionsAndStartingState) {
  const auto form = ShowMainForm();
  EXPECT_EQ(form->btnLoad->text(), QStringLiteral("Load"));
  EXPECT_EQ(form->btnFlipV->text(), QStringLiteral("Vert. Flip"));
  EXPECT_EQ(form->btnFlipH->text(), QStringLiteral("Horz. Flip"));
  EXPECT_EQ(form->btnRotate->text(), QStringLiteral("Rotate"));
  EXPECT_EQ(form->chbStretch->text(), QStringLiteral("Stretch"));
  EXPECT_EQ(form->chbCenter->text(), QStringLiteral("Center"));
  EXPECT_EQ(form->Panel1->Caption(), QString());
  EXPECT_EQ(form->Panel2->Caption(), QStringLiteral("Panel2"));
  EXPECT_FALSE(form->chbStretch->isChecked());
  EXPECT_FALSE(form->chbCenter->isChecked());
  EXPECT_FALSE(form->Image1->Stretch());
  EXPECT_FALSE(form->Image1->Center());
  EXPECT_TRUE(form->Image1->Picture().Bitmap().Empty());
}

// Only the picture area takes up a change in width. At 900 x 600 the strip starts at 900 - 88 =
// 812, Panel2 is 812 wide, and Image1, inside a bevel of one pixel on each side, is 810 x 598.
TEST(MainFormLayout, ResizingKeepsTheCommandStripAtTheRightEdge) {
  const auto form = ShowMainForm();
  // The second size uses the smallest height the form allows, 434; the last returns to the
  // designed size, to show that earlier resizing leaves nothing behind.
  for (const QSize size : {QSize(900, 600), QSize(400, 434), QSize(688, 453)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    form->resize(size);
    // Lets the layout follow the new size before the geometry is read.
    QApplication::processEvents();
    const int stripLeft = size.width() - 88;
    EXPECT_EQ(form->Panel1->geometry(), QRect(stripLeft, 0, 88, size.height()));
    EXPECT_EQ(form->Panel2->geometry(), QRect(0, 0, stripLeft, size.height()));
    EXPECT_EQ(form->Image1->geometry(), QRect(1, 1, stripLeft - 2, size.height() - 2));
    for (const auto& placement : kDesigned) {
      if (QLatin1String(placement.parent) == QLatin1String("Panel1")) {
        SCOPED_TRACE(placement.name);
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(placement.name))->geometry(),
                  placement.geometry);
      }
    }
  }
}

// Each control of the strip lies whole inside the strip's bevel and on its screen.
void ExpectStripControlsVisible(const TMainForm& form) {
  // Leaves out the bevel's one pixel on each side: in a strip 88 wide, columns 1 to 86 remain.
  const QRect inside = form.Panel1->rect().adjusted(1, 1, -1, -1);
  const QRect screen = form.screen()->availableGeometry();
  for (const QWidget* control : form.Panel1->findChildren<QWidget*>()) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(inside.contains(control->geometry()));
    // A control's position is relative to its parent, so it is mapped to screen coordinates before
    // it is compared with the screen's area.
    EXPECT_TRUE(screen.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));
  }
}

// The height is that of the lowest check box, 416 + 17 = 433, plus one pixel of bevel; the width
// is twice the strip's 88.
TEST(MainFormLayout, TheWindowGetsNoSmallerThanTheStripNeeds) {
  const auto form = ShowMainForm();
  // The check boxes' bottom edge, inside the bevel; the strip beside a picture area as wide.
  EXPECT_EQ(form->minimumSize(), QSize(176, 434));
  // Far below the minimum in both directions, so both have to be raised, to 176 and 434.
  form->resize(90, 2);
  QApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(176, 434));
  // The strip takes the right half, starting at 176 - 88 = 88, at its full width.
  EXPECT_EQ(form->Panel1->geometry(), QRect(88, 0, 88, 434));
  for (const auto& placement : kDesigned) {
    if (QLatin1String(placement.parent) == QLatin1String("Panel1")) {
      SCOPED_TRACE(placement.name);
      EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(placement.name))->geometry(),
                placement.geometry);
    }
  }
  ExpectStripControlsVisible(*form);
}

// Also run on a screen of 1600 x 1200 device pixels at two device pixels per pixel, where the
// designed place puts the strip off the screen's right edge.
TEST(MainFormPlacement, TheWholeWindowLiesWithinTheScreensAvailableArea) {
  const auto form = ShowMainForm();
  const QRect area = form->screen()->availableGeometry();
  const QRect frame = form->frameGeometry();
  // What the window's frame adds around the client area; zero where the platform draws no frame.
  const QSize border = frame.size() - form->size();
  EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << " x " << frame.height();
  // Room for the designed size: only moved, and only where the designed place does not fit.
  ASSERT_TRUE(area.width() >= 688 + border.width() && area.height() >= 453 + border.height());
  EXPECT_EQ(form->size(), QSize(688, 453));
  // The position counts for the frame and the size for the client area, so the designed rectangle
  // joins the designed place with the frame's size. On an 800 x 600 area with no border, it would
  // end at 192 + 688 = 880, so the window moves left to 800 - 688 = 112 and stays at 107 from the
  // top, as 107 + 453 = 560 fits.
  const QRect designed(QPoint(192, 107), frame.size());
  if (area.contains(designed)) {
    EXPECT_EQ(form->pos(), designed.topLeft());
  } else {
    // Moved up to the far edges; at a ratio above 1 the area's figures stand for a device pixel
    // less than they may mean, which may cost a pixel more.
    const QPoint expected(std::min(192, area.right() + 1 - frame.width()),
                          std::min(107, area.bottom() + 1 - frame.height()));
    // The allowance covers both directions together, as the Manhattan length adds the horizontal
    // and the vertical distance.
    const int slack = form->devicePixelRatioF() > 1 ? 1 : 0;
    EXPECT_LE((form->pos() - expected).manhattanLength(), slack)
        << "at " << form->pos().x() << "," << form->pos().y();
  }
  ExpectStripControlsVisible(*form);
}

// Also run at fractional scale factors and on smaller screens at every factor, where the window
// does not fit at its designed place or size: its frame's device pixels lie within the
// available area's, although both are known to it only in pixels rounded from them.
TEST(MainFormPlacement, TheFramesDevicePixelsLieWithinTheAvailableArea) {
  const auto form = ShowMainForm();
  // Lets pending moves and resizes take effect before the frame is measured.
  QApplication::processEvents();
  ExpectFrameWithinAvailableArea(*form);
}

TEST(MainFormLayout, TabGoesThroughTheCommandsInOrder) {
  const auto form = ShowMainForm();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The focus is on Load without the test putting it there, so this also checks where a keyboard
  // user starts.
  EXPECT_EQ(QApplication::focusWidget(), form->btnLoad);
  // Ends with Load again: after the last check box, Tab wraps round, and neither the panels nor
  // the image take a stop.
  const QWidget* const kOrder[] = {form->btnFlipV,   form->btnFlipH,  form->btnRotate,
                                   form->chbStretch, form->chbCenter, form->btnLoad};
  for (const QWidget* expected : kOrder) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << QApplication::focusWidget()->objectName().toStdString();
  }
}

// A raised bevel is light at the left and top and dark at the right and bottom.
TEST(MainFormLayout, PanelsHaveARaisedBevelAndPanel2ShowsItsCaption) {
  const auto form = ShowMainForm();
  for (TPanel* panel : {form->Panel1, form->Panel2}) {
    SCOPED_TRACE(panel->objectName().toStdString());
    const QImage grab = panel->grab().toImage();
    const QPalette palette = panel->palette();
    const int right = grab.width() - 1;
    const int bottom = grab.height() - 1;
    // The edges are sampled near their middle, away from the corners where light and dark meet.
    EXPECT_EQ(grab.pixel(0, bottom / 2), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(grab.pixel(right / 2, 0), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(grab.pixel(right, bottom / 2), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(grab.pixel(right / 2, bottom), palette.color(QPalette::Dark).rgb());
    // One pixel in from the corner the plain face colour begins, so the bevel is just one pixel
    // wide.
    EXPECT_EQ(grab.pixel(1, 1), palette.color(QPalette::Window).rgb());
  }
  // Nothing loaded: the caption shows through the image view, in Panel2's centre only.
  const QImage grab = form->grab().toImage();
  const QRgb face = form->palette().color(QPalette::Window).rgb();
  // Counts the pixels in an area that are not the window's face colour, that is, those something
  // has been drawn on.
  const auto differs = [&](const QRect& area) {
    int count = 0;
    for (const QRgb colour : Colours(grab, area)) {
      count += colour != face ? 1 : 0;
    }
    return count;
  };
  // The area surrounds Panel2's centre at about (300, 226). More than ten differing pixels are
  // enough to show text, whatever font the platform draws it in.
  EXPECT_GT(differs(QRect(250, 210, 100, 30)), 10);
  // Starts at (2, 2), clear of the bevel, so that any differing pixel here would have to come from
  // the caption or the image.
  EXPECT_EQ(differs(QRect(2, 2, 200, 150)), 0);
}

// Tooltips are checked for the listed commands with their exact text, while the accessible names
// are only required not to be empty.
TEST(MainFormLayout, CommandsHaveTooltipsAndEveryControlAnAccessibleName) {
  const auto form = ShowMainForm();
  const struct {
    const QWidget* control;
    QString toolTip;
  } kTips[] = {
      // Load names its shortcut, as the platform writes it.
      {form->btnLoad, QStringLiteral("Load a Windows bitmap (BMP) file (%1)")
                          .arg(NamedSequences({QKeySequence::Open}))},
      {form->btnFlipV, QStringLiteral("Mirror left to right")},
      {form->btnFlipH, QStringLiteral("Mirror top to bottom")},
      {form->btnRotate, QStringLiteral("Turn a quarter turn counter-clockwise")},
      {form->chbStretch, QStringLiteral("Stretch the picture to fill the window")},
      {form->chbCenter, QStringLiteral("Center the picture in the window")},
  };
  for (const auto& tip : kTips) {
    SCOPED_TRACE(tip.control->objectName().toStdString());
    EXPECT_EQ(tip.control->toolTip(), tip.toolTip);
  }
  // Goes through all widgets below the form, panels and image included, so a control added later
  // is checked without being listed here.
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    SCOPED_TRACE(widget->objectName().toStdString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // Stops the test at a widget without an interface, as the next line uses it.
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
  }
}

}  // namespace
