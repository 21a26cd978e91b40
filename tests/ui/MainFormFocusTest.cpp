#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <functional>

#include "controls/Announcement.h"
#include "controls/Button.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"

namespace {

// Types the path into the chooser's name field and presses Enter there, as a keyboard user
// does.
void EnterInFileDialog(QWidget* modal, const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  ASSERT_NE(dialog, nullptr);
  TypeFileName(*dialog, path);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The platform here has no window manager to give the window its focus back when a dialog
// closes: the program asks for it.
TEST(MainFormFocus, AfterTheChooserTheFocusIsBackOnLoad) {
  QTemporaryDir dir;
  const QString picture = WriteFile(dir, QStringLiteral("a.bmp"), Paletted8BitFileBytes(4, 3));
  const QString icon = WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes());
  const struct {
    const char* name;
    std::function<void(QWidget* modal)> answer;
    bool message;
    bool announced;
  } kCases[] = {
      {"Enter on a picture", [&](QWidget* modal) { EnterInFileDialog(modal, picture); }, false,
       true},
      {"Cancel", [](QWidget* modal) { CancelFileDialog(modal); }, false, false},
      {"Enter on an icon, then OK on the error box",
       [&](QWidget* modal) { EnterInFileDialog(modal, icon); }, true, false},
  };
  const auto form = ShowMainForm();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(form.get());
    form->btnLoad->setFocus();
    ASSERT_TRUE(form->btnLoad->hasFocus());
    // Only what is told once the chooser is open.
    auto events = std::make_shared<std::unique_ptr<TAccessibleEventRecorder>>();
    auto shown = std::make_shared<TShownMessage>();
    auto answered = std::make_shared<std::unique_ptr<TModalAction>>();
    const auto chosen = WhenModalOpens([&c, events, shown, answered](QWidget* modal) {
      *events = std::make_unique<TAccessibleEventRecorder>();
      if (c.message) {
        *answered = AnswerNextMessage(shown);
      }
      c.answer(modal);
    });
    QTest::keyClick(form->btnLoad, Qt::Key_Return);
    ASSERT_TRUE(chosen->Ran());
    EXPECT_EQ(*answered && (*answered)->Ran(), c.message);
    answered->reset();
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    EXPECT_EQ(QApplication::focusWidget(), form->btnLoad);
    ASSERT_NE(*events, nullptr);
    // What a screen reader follows; the load's result comes after it, which would otherwise
    // cut it short.
    const int focused = (*events)->LastIndex(form->btnLoad, QAccessible::Focus);
    EXPECT_GE(focused, 0);
    const auto* announcement =
        form->findChild<TAnnouncement*>(QString(), Qt::FindDirectChildrenOnly);
    const int announced = (*events)->LastIndex(announcement, QAccessible::ObjectShow);
    EXPECT_EQ(announced >= 0, c.announced);
    if (c.announced) {
      EXPECT_GT(announced, focused);
    }
    events->reset();
  }
}

}  // namespace
