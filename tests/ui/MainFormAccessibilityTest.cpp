#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

QAccessibleInterface* Accessible(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  EXPECT_NE(accessible, nullptr) << widget->objectName().toStdString();
  return accessible;
}

TEST(MainFormAccessibility, TheWindowIsAWindowNamedByItsCaption) {
  const auto form = ShowMainForm();
  QAccessibleInterface* window = Accessible(form.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Main Form"));
}

TEST(MainFormAccessibility, EachControlIsFoundByRoleAndByTheCaptionItShows) {
  const auto form = ShowMainForm();
  const struct {
    QAbstractButton* control;
    QAccessible::Role role;
    const char* description;
  } kControls[] = {
      {form->btnLoad, QAccessible::Button, "Load a Windows bitmap (BMP) file"},
      {form->btnFlipV, QAccessible::Button, "Vertical flip: mirror left to right"},
      {form->btnFlipH, QAccessible::Button, "Horizontal flip: mirror top to bottom"},
      {form->btnRotate, QAccessible::Button, "Turn a quarter turn counter-clockwise"},
      {form->chbStretch, QAccessible::CheckBox, "Stretch the picture to fill the window"},
      {form->chbCenter, QAccessible::CheckBox, "Center the picture in the window"},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    QAccessibleInterface* accessible = Accessible(c.control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    // A voice-control user says what the control shows.
    EXPECT_TRUE(accessible->text(QAccessible::Name).contains(c.control->text()))
        << accessible->text(QAccessible::Name).toStdString();
    EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromUtf8(c.description));
    EXPECT_FALSE(accessible->state().invisible);
  }
}

TEST(MainFormAccessibility, ThePictureIsDescribedAfterEachLoadAndCommand) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, QStringLiteral("wide.bmp"), Paletted8BitFileBytes(127, 64));
  const auto form = ShowMainForm();
  QAccessibleInterface* picture = Accessible(form->Image1);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->imageInterface(), nullptr);
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Picture"));
  EXPECT_EQ(picture->text(QAccessible::Description), QStringLiteral("No picture"));

  const TAccessibleEventRecorder events;
  const auto picked = WhenModalOpens([path](QWidget* modal) { OpenInFileDialog(modal, path); });
  form->btnLoad->click();
  ASSERT_TRUE(picked->Ran());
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
    EXPECT_EQ(events.Count(form->Image1, QAccessible::DescriptionChanged), ++announced);
  }
}

TEST(MainFormAccessibility, AFailedCommandAnnouncesNothing) {
  const auto form = ShowMainForm();
  TBitmap custom;
  custom.SetCustomFormat(32, {0xFF0000, 0xFF00, 0xFF, 0});
  custom.SetSize(6, 4);
  form->Image1->Picture().AssignBitmap(custom);
  const TAccessibleEventRecorder events;
  auto shown = std::make_shared<TShownMessage>();
  const auto answered = AnswerNextMessage(shown);
  form->btnRotate->click();
  ASSERT_TRUE(answered->Ran());
  EXPECT_EQ(events.Count(form->Image1, QAccessible::DescriptionChanged), 0);
  EXPECT_EQ(Accessible(form->Image1)->text(QAccessible::Description),
            QStringLiteral("6 \u00D7 4 pixels, 32-bit custom layout"));
}

}  // namespace
