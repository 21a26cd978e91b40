// The platform's standard keys for opening and for quitting or closing: Load's open the
// chooser as a click does, the others close the window; inside the chooser none reaches the
// window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QTest>

#include "controls/Button.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

// Shortcuts answer to keys in the active window, hence the wait. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
std::unique_ptr<TMainForm> ShowActiveMainForm() {
  auto form = ShowMainForm();
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  return form;
}

// A standard key may have several bindings on a platform, or none; they are joined in the order
// given.
QList<QKeySequence> Sequences(std::initializer_list<QKeySequence::StandardKey> keys) {
  QList<QKeySequence> sequences;
  for (const QKeySequence::StandardKey key : keys) {
    sequences << QKeySequence::keyBindings(key);
  }
  return sequences;
}

TEST(MainFormShortcuts, TheOpenKeysLoadAsAClickOnLoadDoes) {
  const QList<QKeySequence> open = Sequences({QKeySequence::Open});
  // With no bindings the loop below would check nothing and still pass.
  ASSERT_FALSE(open.isEmpty());
  QTemporaryDir dir;
  const QString path = WriteFile(dir, QStringLiteral("seven.bmp"), Paletted8BitFileBytes(7, 5));
  for (const QKeySequence& sequence : open) {
    SCOPED_TRACE(sequence.toString().toStdString());
    const auto form = ShowActiveMainForm();
    // Armed before the keys are sent, since the chooser holds up the call that sends them.
    const auto picked = WhenModalOpens([path](QWidget* modal) { OpenInFileDialog(modal, path); });
    QTest::keySequence(form.get(), sequence);
    EXPECT_TRUE(picked->Ran());
    EXPECT_EQ(form->Image1->Picture().Bitmap().Width(), 7);
    EXPECT_EQ(form->Image1->Picture().Bitmap().Height(), 5);
  }
}

TEST(MainFormShortcuts, TheQuitAndCloseKeysCloseTheWindow) {
  const QList<QKeySequence> closing = Sequences({QKeySequence::Quit, QKeySequence::Close});
  // Either key may lack a binding on some platform; it is enough that one of them has some.
  ASSERT_FALSE(closing.isEmpty());
  for (const QKeySequence& sequence : closing) {
    SCOPED_TRACE(sequence.toString().toStdString());
    // A new window for each sequence, as the previous one has been closed.
    const auto form = ShowActiveMainForm();
    int closed = 0;
    QObject::connect(form.get(), &TForm::Closed, [&closed] { ++closed; });
    QTest::keySequence(form.get(), sequence);
    // A count rather than a flag, so a window that reports closing twice fails as well.
    EXPECT_EQ(closed, 1);  // what ends the program's event loop
    EXPECT_FALSE(form->isVisible());
  }
}

TEST(MainFormShortcuts, KeysInTheOpenChooserDoNotReachTheWindow) {
  const auto form = ShowActiveMainForm();
  int closed = 0;
  QObject::connect(form.get(), &TForm::Closed, [&closed] { ++closed; });
  const QList<QKeySequence> sequences =
      Sequences({QKeySequence::Open, QKeySequence::Quit, QKeySequence::Close});
  const auto inChooser = WhenModalOpens([&sequences](QWidget* chooser) {
    // Makes the chooser the active window, so the keys are judged as if typed while the user is in
    // it.
    QApplication::setActiveWindow(chooser);
    for (const QKeySequence& sequence : sequences) {
      SCOPED_TRACE(sequence.toString().toStdString());
      QTest::keySequence(chooser, sequence);
      // No second chooser (the watchdog fails one left unanswered), the first stays.
      EXPECT_EQ(QApplication::activeModalWidget(), chooser);
      EXPECT_TRUE(chooser->isVisible());
    }
    // The click below returns once the chooser is gone, so it has to be dismissed here.
    CancelFileDialog(chooser);
  });
  form->btnLoad->click();
  // If the handler never ran, no key was sent and the checks below would prove nothing.
  ASSERT_TRUE(inChooser->Ran());
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
