/*
 * Checks the flip and rotate commands from the button to the screen: the pixels of the form's
 * picture, what the image control paints, error messages, keyboard use and the wait cursor. A test
 * puts a small picture straight into Image1, without the file chooser, runs a command and compares
 * the result with colours computed from a bitmap it kept. Failing commands are provoked with a
 * custom 32-bit layout, and the action that answers the message box is set up before the command
 * runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/Application.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "imaging/ImgFlip.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

// What Image1 shows in the picture's area, read back from the screen.
std::vector<QRgb> ShownColours(TMainForm& form) {
  // Handles pending events first, so that a change of size or layout has taken effect before the
  // control is grabbed.
  QApplication::processEvents();
  // The area starts at the control's top left corner, so this fits a picture that is neither
  // centred nor stretched.
  const TBitmap& bitmap = form.Image1->Picture().Bitmap();
  return Colours(form.Image1->grab().toImage(), QRect(0, 0, bitmap.Width(), bitmap.Height()));
}

// The picture after a command, pixel by pixel from the colours before: where each new pixel
// comes from.
using TSource = QPoint (*)(int x, int y, int width, int height);

using TShapes = std::vector<Qt::CursorShape>;

// Each case maps a pixel of the result back to its source. For the turn of a 5 x 3 picture, the
// new (0, 0) comes from (5 - 1 - 0, 0) = (4, 0), and the new (2, 4) from (5 - 1 - 4, 2) = (0, 2).
TEST(MainFormCommands, EachButtonMovesThePixelsItsWay) {
  const struct {
    const char* name;
    TButton* TMainForm::*button;
    bool swapsSize;
    TSource source;
  } kCases[] = {
      {"Vert. Flip mirrors left to right", &TMainForm::btnFlipV, false,
       [](int x, int y, int width, int) { return QPoint(width - 1 - x, y); }},
      {"Horz. Flip mirrors top to bottom", &TMainForm::btnFlipH, false,
       [](int x, int y, int, int height) { return QPoint(x, height - 1 - y); }},
      // A quarter turn counter-clockwise: the old right-hand column becomes the top row.
      {"Rotate turns counter-clockwise", &TMainForm::btnRotate, true,
       [](int x, int y, int width, int) { return QPoint(width - 1 - y, x); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto form = ShowMainForm();
    // Kept for the comparison: the command must change the form's picture without touching this
    // bitmap's pixels.
    const TBitmap before = MakeColourful(5, 3);
    form->Image1->Picture().AssignBitmap(before);
    (form.get()->*c.button)->click();

    const TBitmap& after = form->Image1->Picture().Bitmap();
    // Asserted rather than expected, as the loops below take their bounds from the result and
    // would ask for source pixels outside the old picture if the size were wrong.
    ASSERT_EQ(after.Width(), c.swapsSize ? 3 : 5);
    ASSERT_EQ(after.Height(), c.swapsSize ? 5 : 3);
    EXPECT_EQ(after.PixelFormat(), TPixelFormat::pf24bit);
    std::vector<QRgb> expected;
    for (int y = 0; y < after.Height(); ++y) {
      for (int x = 0; x < after.Width(); ++x) {
        // The source function gets the old picture's size, not the new one, which differs after a
        // turn.
        const QPoint from = c.source(x, y, before.Width(), before.Height());
        expected.push_back(ColourAt(before, from.x(), from.y()));
      }
    }
    EXPECT_EQ(Colours(after), expected);
    // The bitmap can be right while the control still shows the old one, so the painted colours
    // are compared as well.
    EXPECT_EQ(ShownColours(*form), expected);
  }
}

TEST(MainFormCommands, RotateTurnsA640By480PictureInto480By640) {
  const auto form = ShowMainForm();
  const TBitmap before = MakeColourful(640, 480);
  form->Image1->Picture().AssignBitmap(before);
  form->btnRotate->click();
  const TBitmap& after = form->Image1->Picture().Bitmap();
  EXPECT_EQ(after.Width(), 480);
  EXPECT_EQ(after.Height(), 640);
  // Two opposite corners fix the direction: the top right pixel goes to the top left, and the
  // bottom left one to the bottom right, since 640 - 1 - 639 = 0. A clockwise turn would swap
  // them.
  EXPECT_EQ(ColourAt(after, 0, 0), ColourAt(before, 639, 0));
  EXPECT_EQ(ColourAt(after, 479, 639), ColourAt(before, 0, 479));
}

// Two mirrorings, or four quarter turns, cancel out. Comparing all colours matters for the turns,
// as two of them already bring back the size of 7 x 4 but leave the picture upside down.
TEST(MainFormCommands, RepeatingACommandRestoresThePicture) {
  const struct {
    const char* name;
    TButton* TMainForm::*button;
    int times;
  } kCases[] = {
      {"Vert. Flip twice", &TMainForm::btnFlipV, 2},
      {"Horz. Flip twice", &TMainForm::btnFlipH, 2},
      {"Rotate four times", &TMainForm::btnRotate, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto form = ShowMainForm();
    const TBitmap before = MakeColourful(7, 4);
    form->Image1->Picture().AssignBitmap(before);
    for (int i = 0; i < c.times; ++i) {
      (form.get()->*c.button)->click();
    }
    const TBitmap& after = form->Image1->Picture().Bitmap();
    EXPECT_EQ(after.Width(), 7);
    EXPECT_EQ(after.Height(), 4);
    EXPECT_EQ(Colours(after), Colours(before));
    EXPECT_EQ(ShownColours(*form), Colours(before));
  }
}

// An empty picture is no error for a command: it stays empty and no dialog is left open.
TEST(MainFormCommands, CommandsBeforeAnyLoadLeaveThePictureEmptyWithoutAMessage) {
  const auto form = ShowMainForm();
  for (TButton* button : {form->btnFlipV, form->btnFlipH, form->btnRotate}) {
    SCOPED_TRACE(button->text().toStdString());
    button->click();
    EXPECT_TRUE(form->Image1->Picture().Bitmap().Empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(MainFormCommands, AnErrorInACommandIsShownAndLeavesTheWindowWorking) {
  for (TButton* TMainForm::*button :
       {&TMainForm::btnFlipV, &TMainForm::btnFlipH, &TMainForm::btnRotate}) {
    const auto form = ShowMainForm();
    SCOPED_TRACE((form.get()->*button)->text().toStdString());
    TBitmap custom;
    // Valid masks for red, green and blue with no alpha, so the picture can be shown, but the
    // commands refuse its layout.
    custom.SetCustomFormat(32, {0xFF0000, 0xFF00, 0xFF, 0});
    custom.SetSize(6, 4);
    form->Image1->Picture().AssignBitmap(custom);
    // Taken before the command, to tell afterwards that the failure did not disturb what is on
    // screen.
    const std::vector<QRgb> shownBefore = ShownColours(*form);

    auto shown = std::make_shared<TShownMessage>();
    const auto answered = AnswerNextMessage(shown);
    (form.get()->*button)->click();
    ASSERT_TRUE(answered->Ran());
    EXPECT_EQ(shown->text, QStringLiteral("Bitmap pixelformat is unknown."));
    EXPECT_EQ(shown->caption, TApplication::Title());
    EXPECT_EQ(shown->icon, QMessageBox::Critical);
    EXPECT_EQ(shown->buttons, QStringList{QStringLiteral("OK")});
    // The message belongs to the form, so it is modal to that window.
    EXPECT_EQ(shown->parent, form.get());

    // Stronger than equal colours: the form must still hold the very image it was given, not a
    // copy or a half-finished result.
    EXPECT_TRUE(form->Image1->Picture().Bitmap().SharesImageWith(custom));
    EXPECT_EQ(ShownColours(*form), shownBefore);

    // The loop goes on: the next command works.
    form->chbStretch->click();
    EXPECT_TRUE(form->Image1->Stretch());
    const TBitmap plain = MakeColourful(2, 1);
    form->Image1->Picture().AssignBitmap(plain);
    form->btnFlipV->click();
    // In a picture two pixels wide, mirroring brings the right pixel (1, 0) to the left.
    EXPECT_EQ(ColourAt(form->Image1->Picture().Bitmap(), 0, 0), ColourAt(plain, 1, 0));
  }
}

TEST(MainFormCommands, EnterOnAFocusedButtonRunsItsCommand) {
  const auto form = ShowMainForm();
  form->activateWindow();
  // Key events here go to the focus widget, which is null until the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const TBitmap picture = MakeColourful(5, 3);
  form->Image1->Picture().AssignBitmap(picture);
  // As a user gets there: Tab from "Load" to "Horz. Flip", then Enter.
  ASSERT_EQ(QApplication::focusWidget(), form->btnLoad);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form->btnFlipH);
  QTest::keyClick(form->btnFlipH, Qt::Key_Return);
  // The mirrored top left pixel comes from the last of three rows, (0, 2).
  EXPECT_EQ(ColourAt(form->Image1->Picture().Bitmap(), 0, 0), ColourAt(picture, 0, 2));

  const struct {
    TButton* button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QPoint sourceOfTopLeft;  // after the command, in the picture before it
  } kCases[] = {
      {form->btnFlipV, Qt::Key_Return, Qt::NoModifier, {4, 0}},
      {form->btnFlipH, Qt::Key_Enter, Qt::KeypadModifier, {0, 2}},
      {form->btnRotate, Qt::Key_Return, Qt::NoModifier, {4, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.button->text().toStdString());
    // Starts each case from the same picture, as the source points are given in the original and
    // not in the last command's result.
    form->Image1->Picture().AssignBitmap(picture);
    c.button->setFocus();
    QTest::keyClick(c.button, c.key, c.modifiers);
    EXPECT_EQ(ColourAt(form->Image1->Picture().Bitmap(), 0, 0),
              ColourAt(picture, c.sourceOfTopLeft.x(), c.sourceOfTopLeft.y()));
  }

  form->btnLoad->setFocus();
  // Set up before the key press, which does not return until the chooser has closed.
  const auto chooser = WhenModalOpens([](QWidget* modal) { CancelFileDialog(modal); });
  QTest::keyClick(form->btnLoad, Qt::Key_Return);
  EXPECT_TRUE(chooser->Ran());
}

TEST(MainFormCommands, TheWaitCursorShowsWhileACommandRunsAndGoesAfterIt) {
  for (TButton* TMainForm::*button :
       {&TMainForm::btnFlipV, &TMainForm::btnFlipH, &TMainForm::btnRotate}) {
    const auto form = ShowMainForm();
    SCOPED_TRACE((form.get()->*button)->text().toStdString());
    form->Image1->Picture().AssignBitmap(MakeColourful(5, 3));
    // Notes the cursor at the moment the picture changes, as it is already gone again when the
    // click returns.
    const auto shapes = RecordCursorOnPictureChange(*form);
    (form.get()->*button)->click();
    // Exactly one entry: the picture changed once, while the wait cursor was up.
    EXPECT_EQ(*shapes, TShapes{Qt::WaitCursor});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A command that raises: gone before the error shows.
    TBitmap custom;
    custom.SetCustomFormat(32, {0xFF0000, 0xFF00, 0xFF, 0});
    custom.SetSize(6, 4);
    form->Image1->Picture().AssignBitmap(custom);
    // Drops whatever the assignment above recorded, leaving only the command's own changes.
    shapes->clear();
    auto shown = std::make_shared<TShownMessage>();
    const auto answered = AnswerNextMessage(shown);
    (form.get()->*button)->click();
    ASSERT_TRUE(answered->Ran());
    // Recorded while the message was open: a wait cursor left over it would suggest that the
    // program was still busy.
    EXPECT_FALSE(shown->overrideCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Empty, because a command that raises never gets as far as changing the picture.
    EXPECT_EQ(*shapes, TShapes{});
  }
}

}  // namespace
