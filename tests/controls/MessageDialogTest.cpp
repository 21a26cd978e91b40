/*
 * Raises message boxes through MessageDlg and through an exception thrown inside DispatchEvent,
 * then checks which widget owns each box and how its frame behaves. Raising a box blocks the
 * caller until the box is gone, so each test arms AnswerNextMessage or WhenModalOpens first. The
 * test reads the shared TShownMessage only after Ran() confirms that the armed step met a box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>
#include <functional>

#include "bitmap/Exceptions.h"
#include "controls/EventDispatch.h"
#include "controls/MessageDialog.h"
#include "support/GuiHelpers.h"

namespace {

TEST(MessageBoxParent, TheBoxBelongsToTheModalDialogOrTheActiveWindow) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Main"));
  window.show();
  QApplication::setActiveWindow(&window);
  // Activation can arrive late; without this wait the box could open before the window counts as
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  {
    SCOPED_TRACE("a load message");
    auto shown = std::make_shared<TShownMessage>();
    const auto answered = AnswerNextMessage(shown);
    MessageDlg(QStringLiteral("You can only load Bitmaps (*.BMP) files"), TMsgDlgType::mtError);
    ASSERT_TRUE(answered->Ran());
    EXPECT_EQ(shown->parent, &window);
    EXPECT_TRUE(shown->centredOnScreen);
  }
  {
    SCOPED_TRACE("the error display");
    auto shown = std::make_shared<TShownMessage>();
    const auto answered = AnswerNextMessage(shown);
    DispatchEvent([] { throw Exception("Bitmap pixelformat is unknown."); });
    ASSERT_TRUE(answered->Ran());
    EXPECT_EQ(shown->parent, &window);
  }
  {
    SCOPED_TRACE("over a modal dialog");
    // A child of window, yet on the stack: declared later, it is destroyed first and so leaves
    // window's children before window deletes them.
    QDialog dialog(&window);
    auto shown = std::make_shared<TShownMessage>();
    const auto inDialog = WhenModalOpens([shown, &dialog](QWidget*) {
      const auto answered = AnswerNextMessage(shown);
      MessageDlg(QStringLiteral("Nested"), TMsgDlgType::mtWarning);
      // EXPECT, since a failed ASSERT would return from the lambda before reject(), the call that
      // ends dialog.exec().
      EXPECT_TRUE(answered->Ran());
      dialog.reject();
    });
    dialog.exec();
    ASSERT_TRUE(inDialog->Ran());
    EXPECT_EQ(shown->parent, &dialog);
  }
}

// A box has a title and a close button, nothing to minimise or maximise it; where the window
// system minimises it anyway, it closes, so that the window it blocked takes input again.
TEST(MessageBoxFrame, TheBoxCanBeClosedButNotMinimisedOrMaximised) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    const char* name;
    std::function<void()> show;
  } kBoxes[] = {
      {"a message", [] { MessageDlg(QStringLiteral("Disk full."), TMsgDlgType::mtError); }},
      {"the error display",
       [] { DispatchEvent([] { throw Exception("Bitmap pixelformat is unknown."); }); }},
  };
  for (const auto& box : kBoxes) {
    SCOPED_TRACE(box.name);
    auto shown = std::make_shared<TShownMessage>();
    const auto answered = AnswerNextMessage(shown);
    box.show();
    ASSERT_TRUE(answered->Ran());
    ExpectDialogFrame(shown->flags);

    // Noted inside the callback, because the box is gone once show() returns.
    bool wasShown = false;
    const auto minimised = WhenModalOpens([&wasShown](QWidget* modal) {
      wasShown = modal->isVisible();
      // No answer is armed for this second box, so minimising it is what must end it.
      modal->windowHandle()->setWindowState(Qt::WindowMinimized);
    });
    box.show();  // returns once the box is gone; the watchdog would fail an unanswered one
    ASSERT_TRUE(minimised->Ran());
    EXPECT_TRUE(wasShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(MessageBoxParent, WithNoWindowActiveTheBoxBelongsToTheOneShown) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Undoes any activation by show(), so that the parent must be found without an active window.
  QApplication::setActiveWindow(nullptr);
  auto shown = std::make_shared<TShownMessage>();
  const auto answered = AnswerNextMessage(shown);
  MessageDlg(QStringLiteral("Disk full."), TMsgDlgType::mtError);
  ASSERT_TRUE(answered->Ran());
  EXPECT_EQ(shown->parent, &window);
}

}  // namespace
