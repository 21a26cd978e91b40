/*
 * Checks how a title is derived from a program's path, and how DispatchEvent turns whatever a
 * handler throws into a modal error box.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include <QApplication>

#include "bitmap/Exceptions.h"
#include "controls/EventDispatch.h"
#include "support/GuiHelpers.h"

namespace {

// The directory goes first, then everything from the first dot, and the first character keeps its
// case: build/Flip.Side.bin gives Flip, and .hidden gives an empty title.
TEST(DefaultTitle, IsTheFileNameCutAtTheFirstDotWithTheRestInLowerCase) {
  const struct {
    const char* path;
    const char* title;
  } kCases[] = {
      {"/usr/bin/flipside", "flipside"},
      {"/opt/Flipside/FLIPSIDE", "Flipside"},
      {"build/Flip.Side.bin", "Flip"},
      {"/home/me/.hidden", ""},
      {"ÉCRAN", "Écran"},
      {"plain", "plain"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DefaultTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
  }
}

// The cases fit comparing the last character's code with the full stop's, 46: k (107) gets a full
// stop, while ! (33) and the comma (44) do not. An empty message has no last character to compare.
TEST(DispatchEvent, AnExceptionLeavingAHandlerEndsInTheErrorDisplay) {
  const struct {
    const char* name;
    std::function<void()> handler;
    const char* shown;
  } kCases[] = {
      {"a full stop is kept", [] { throw Exception("Bitmap pixelformat is unknown."); },
       "Bitmap pixelformat is unknown."},
      {"a letter gets one", [] { throw Exception("Disk full"); }, "Disk full."},
      {"so does a character after the full stop", [] { throw Exception("a/b"); }, "a/b."},
      {"characters before the full stop get none", [] { throw Exception("Really!"); }, "Really!"},
      {"a comma gets none", [] { throw Exception("and,"); }, "and,"},
      {"an empty message stays empty", [] { throw Exception(""); }, ""},
      {"any standard exception", [] { throw std::runtime_error("broken"); }, "broken."},
      {"memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"anything else thrown", [] { throw 42; }, "Unknown error."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto shown = std::make_shared<TShownMessage>();
    // Armed before the dispatch, because the box is modal and holds DispatchEvent until something
    // answers it.
    const auto answered = AnswerNextMessage(shown);
    DispatchEvent(c.handler);
    // Without an answered box the record holds nothing worth comparing, so the case stops here.
    ASSERT_TRUE(answered->Ran());
    EXPECT_EQ(shown->text, QString::fromUtf8(c.shown));
    EXPECT_EQ(shown->caption, ApplicationTitle());
    EXPECT_EQ(shown->icon, QMessageBox::Critical);
    EXPECT_EQ(shown->buttons, QStringList{QStringLiteral("OK")});
  }
}

TEST(DispatchEvent, AHandlerThatReturnsShowsNothing) {
  bool ran = false;
  DispatchEvent([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
