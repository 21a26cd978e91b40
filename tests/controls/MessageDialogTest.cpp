#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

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
    QDialog dialog(&window);
    auto shown = std::make_shared<TShownMessage>();
    const auto inDialog = WhenModalOpens([shown, &dialog](QWidget*) {
      const auto answered = AnswerNextMessage(shown);
      MessageDlg(QStringLiteral("Nested"), TMsgDlgType::mtWarning);
      EXPECT_TRUE(answered->Ran());
      dialog.reject();
    });
    dialog.exec();
    ASSERT_TRUE(inDialog->Ran());
    EXPECT_EQ(shown->parent, &dialog);
  }
}

TEST(MessageBoxParent, WithNoWindowActiveTheBoxBelongsToTheOneShown) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(nullptr);
  auto shown = std::make_shared<TShownMessage>();
  const auto answered = AnswerNextMessage(shown);
  MessageDlg(QStringLiteral("Disk full."), TMsgDlgType::mtError);
  ASSERT_TRUE(answered->Ran());
  EXPECT_EQ(shown->parent, &window);
}

}  // namespace
