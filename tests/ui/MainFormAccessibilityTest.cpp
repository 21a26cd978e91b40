/*
 * Checks what assistive technology is told about the main form: roles, names and descriptions,
 * read through Qt's accessibility interfaces, and the events sent when the picture changes. The
 * tests drive a real form by clicking its buttons. Since a click that opens a dialog does not
 * return until the dialog closes, the action that answers it is set up before the click. An event
 * recorder is created only after the preparing steps, so that its counts cover just the step under
 * test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

#include "controls/Announcement.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/Shortcut.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

// A missing interface is recorded as a failure but still returned as null, so callers that go on
// to use it need their own ASSERT.
QAccessibleInterface* Accessible(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  EXPECT_NE(accessible, nullptr) << widget->objectName().toStdString();
  return accessible;
}

// The form's announcement, or null while it has announced nothing.
TAnnouncement* AnnouncementOf(const TMainForm& form) {
  return form.findChild<TAnnouncement*>(QString(), Qt::FindDirectChildrenOnly);
}

// What the form announced last; empty while it has announced nothing.
QString Announced(const TMainForm& form) {
  const TAnnouncement* announcement = AnnouncementOf(form);
  return announcement != nullptr ? announcement->accessibleName() : QString();
}

// The expected keys are built from the platform's own sequences for Quit and Close, so the test
// does not depend on how one platform writes them.
TEST(MainFormAccessibility, TheWindowIsAWindowNamedByItsCaption) {
  const auto form = ShowMainForm();
  QAccessibleInterface* window = Accessible(form.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Main Form"));
  // The window has no button to close it but its frame's: its description names the keys.
  EXPECT_EQ(window->text(QAccessible::Description),
            NamedSequences({QKeySequence::Quit, QKeySequence::Close}) +
                QStringLiteral(" closes the window"));
}

// The expected descriptions say more than the captions: "Vert. Flip" alone does not tell which
// sides change places.
TEST(MainFormAccessibility, EachControlIsFoundByRoleAndByTheCaptionItShows) {
  const auto form = ShowMainForm();
  const struct {
    QAbstractButton* control;
    QAccessible::Role role;
    QString description;
  } kControls[] = {
      {form->btnLoad, QAccessible::Button,
       QStringLiteral("Load a Windows bitmap (BMP) file (%1)")
           .arg(NamedSequences({QKeySequence::Open}))},
      {form->btnFlipV, QAccessible::Button, QStringLiteral("Vertical flip: mirror left to right")},
      {form->btnFlipH, QAccessible::Button,
       QStringLiteral("Horizontal flip: mirror top to bottom")},
      {form->btnRotate, QAccessible::Button,
       QStringLiteral("Turn a quarter turn counter-clockwise")},
      {form->chbStretch, QAccessible::CheckBox,
       QStringLiteral("Stretch the picture to fill the window")},
      {form->chbCenter, QAccessible::CheckBox, QStringLiteral("Center the picture in the window")},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    QAccessibleInterface* accessible = Accessible(c.control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    // A voice-control user says what the control shows.
    EXPECT_TRUE(accessible->text(QAccessible::Name).contains(c.control->text()))
        << accessible->text(QAccessible::Name).toStdString();
    EXPECT_EQ(accessible->text(QAccessible::Description), c.description);
    // The same text has to come from the control's standing description as from its accessibility
    // interface.
    EXPECT_EQ(StandingDescription(*c.control), c.description);
    EXPECT_FALSE(accessible->state().invisible);
  }
}

// The picture is described to the image's listeners, and announced wherever the focus is, as
// a screen reader presents only changes to what has the focus.
TEST(MainFormAccessibility, ThePictureIsDescribedAndAnnouncedAfterEachLoadAndCommand) {
  QTemporaryDir dir;
  // The sides differ, so that a quarter turn shows in the description as 127 and 64 changing
  // places.
  const QString path = WriteFile(dir, QStringLiteral("wide.bmp"), Paletted8BitFileBytes(127, 64));
  const auto form = ShowMainForm();
  QAccessibleInterface* picture = Accessible(form->Image1);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->imageInterface(), nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Picture"));
  EXPECT_EQ(picture->text(QAccessible::Description), QStringLiteral("No picture"));

  // Starts after the form is shown and its first description read, so the counts below begin at
  // zero with the load.
  const TAccessibleEventRecorder events;
  const auto picked = WhenModalOpens([path](QWidget* modal) { OpenInFileDialog(modal, path); });
  form->btnLoad->click();
  ASSERT_TRUE(picked->Ran());
  // The first step has no button, as the load has already run; it only checks the result. The flip
  // after the first turn leaves the size, and so the text, as it was, yet has to be reported like
  // the others.
  const struct {
    const char* step;
    QAbstractButton* button;
    const char* description;
  } kSteps[] = {
      {"after the load", nullptr, "127 \u00D7 64 pixels, 8-bit paletted"},
      {"after Rotate", form->btnRotate, "64 \u00D7 127 pixels, 8-bit paletted"},
      {"after Vert. Flip", form->btnFlipV, "64 \u00D7 127 pixels, 8-bit paletted"},
      {"after Rotate again", form->btnRotate, "127 \u00D7 64 pixels, 8-bit paletted"},
  };
  int announced = 0;
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.step);
    if (step.button != nullptr) {
      step.button->click();
    }
    EXPECT_EQ(picture->text(QAccessible::Description), QString::fromUtf8(step.description));
    EXPECT_EQ(picture->imageInterface()->imageDescription(), QString::fromUtf8(step.description));
    // The running count goes up by one before it is compared, so a step that sends no event fails,
    // and so does one that sends two.
    EXPECT_EQ(events.Count(form->Image1, QAccessible::DescriptionChanged), ++announced);
    EXPECT_EQ(Announced(*form), QString::fromUtf8(step.description));
    // The announcement is told by an ObjectShow event, once per step, in pace with the description
    // changes.
    EXPECT_EQ(events.Count(AnnouncementOf(*form), QAccessible::ObjectShow), announced);
  }
  // A mirrored picture reads as before, and the announcement says that the command ran.
  form->btnFlipH->click();
  // Only the announcement is counted here: it is the fifth, after one load and three commands.
  EXPECT_EQ(events.Count(AnnouncementOf(*form), QAccessible::ObjectShow), ++announced);
}

// Without a picture the command still gives an answer, so that a user who cannot see the empty
// window learns why nothing happened.
TEST(MainFormAccessibility, ACommandBeforeAnyLoadSaysThatThereIsNoPicture) {
  const auto form = ShowMainForm();
  form->btnRotate->click();
  EXPECT_EQ(Announced(*form), QStringLiteral("No picture"));
}

// The first load gives the form an announcement to keep. The refused icon file must then neither
// replace its text nor show it again.
TEST(MainFormAccessibility, AFailedLoadSaysOnlyItsMessage) {
  QTemporaryDir dir;
  const QString picture = WriteFile(dir, QStringLiteral("a.bmp"), Paletted8BitFileBytes(5, 3));
  const QString icon = WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes());
  const auto form = ShowMainForm();
  const auto picked =
      WhenModalOpens([picture](QWidget* modal) { OpenInFileDialog(modal, picture); });
  form->btnLoad->click();
  ASSERT_TRUE(picked->Ran());
  // Created after the good load, whose own announcement would otherwise be counted.
  const TAccessibleEventRecorder events;
  auto shown = std::make_shared<TShownMessage>();
  // Shared, because the action for the message is created inside the chooser's action and has to
  // outlive it until the message box has been answered.
  auto answered = std::make_shared<std::unique_ptr<TModalAction>>();
  const auto refused = WhenModalOpens([icon, shown, answered](QWidget* modal) {
    *answered = AnswerNextMessage(shown);
    OpenInFileDialog(modal, icon);
  });
  form->btnLoad->click();
  ASSERT_TRUE(refused->Ran());
  // Tests the pointer first: it stays null if the chooser's action never set up the answer.
  ASSERT_TRUE(*answered && (*answered)->Ran());
  EXPECT_EQ(shown->text, QStringLiteral("You can only load Bitmaps (*.BMP) files"));
  EXPECT_EQ(events.Count(AnnouncementOf(*form), QAccessible::ObjectShow), 0);
  EXPECT_EQ(Announced(*form), QString::fromUtf8("5 \u00D7 3 pixels, 8-bit paletted"));
}

TEST(MainFormAccessibility, AFailedCommandAnnouncesNothing) {
  const auto form = ShowMainForm();
  TBitmap custom;
  // The four masks are red, green, blue and alpha, the last one empty. A bitmap in this custom
  // layout makes the command fail.
  custom.SetCustomFormat(32, {0xFF0000, 0xFF00, 0xFF, 0});
  custom.SetSize(6, 4);
  form->Image1->Picture().AssignBitmap(custom);
  // Created after the bitmap is assigned, so that a description change from the assignment is not
  // taken for one from the command.
  const TAccessibleEventRecorder events;
  auto shown = std::make_shared<TShownMessage>();
  const auto answered = AnswerNextMessage(shown);
  form->btnRotate->click();
  ASSERT_TRUE(answered->Ran());
  EXPECT_EQ(events.Count(form->Image1, QAccessible::DescriptionChanged), 0);
  // Assigning the bitmap directly is no load and announces nothing, so the text is still empty
  // after the failed command.
  EXPECT_EQ(Announced(*form), QString());
  EXPECT_EQ(Accessible(form->Image1)->text(QAccessible::Description),
            QStringLiteral("6 \u00D7 4 pixels, 32-bit custom layout"));
}

}  // namespace
