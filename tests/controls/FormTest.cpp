/*
 * Exercises how a form built in code is tied to its handlers. Every form class here sets
 * properties on itself or its child controls and ends its constructor with Loaded, which matches
 * handler names against the class's kHandlers table, binds events and standard keys, and throws
 * Exception for a description it cannot honour. The tests then drive the controls by program,
 * mouse and keyboard and compare what the handlers recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "bitmap/Exceptions.h"
#include "controls/Application.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/Form.h"
#include "controls/Shortcut.h"
#include "support/GuiHelpers.h"

namespace {

// A form described in code the way a form description does it: children with event
// properties naming handlers.
class TTestForm : public TForm {
 public:
  // The handler name is a parameter so that a test can pass one the table lacks. All properties
  // are set before Loaded, which acts on them; OnCreate has already run when the constructor
  // returns.
  explicit TTestForm(const char* buttonHandler) {
    button = new TButton(this);
    button->setObjectName(QStringLiteral("button"));
    button->setProperty("OnClick", QString::fromLatin1(buttonHandler));
    checkBox = new TCheckBox(this);
    checkBox->setProperty("OnClick", QStringLiteral("CheckBoxClick"));
    setProperty("OnCreate", QStringLiteral("FormCreate"));
    setProperty("OnDestroy", QStringLiteral("FormDestroy"));
    setProperty("Position", QPoint(30, 40));
    Loaded(*this, kHandlers);
  }

  // The handlers store the sender too, so a test can tell which object raised an event and not
  // just that one was raised.
  void FormCreate(QObject* sender) { events.push_back({"create", sender}); }
  void FormDestroy(QObject* sender) { events.push_back({"destroy", sender}); }
  void ButtonClick(QObject* sender) { events.push_back({"click", sender}); }
  void CheckBoxClick(QObject* sender) { events.push_back({"check", sender}); }

  TButton* button;
  TCheckBox* checkBox;
  std::vector<std::pair<std::string, QObject*>> events;

 private:
  // Connects the names used in the properties to member functions. A handler named by a property
  // but left out here makes Loaded throw.
  static constexpr THandler<TTestForm> kHandlers[] = {
      {"FormCreate", &TTestForm::FormCreate},
      {"FormDestroy", &TTestForm::FormDestroy},
      {"ButtonClick", &TTestForm::ButtonClick},
      {"CheckBoxClick", &TTestForm::CheckBoxClick},
  };
};

using TEvents = std::vector<std::pair<std::string, QObject*>>;

TEST(TForm, BindsTheDescribedEventsToTheNamedHandlers) {
  TTestForm form("ButtonClick");
  EXPECT_EQ(form.events, (TEvents{{"create", &form}}));
  EXPECT_EQ(form.pos(), QPoint(30, 40));
  form.button->click();
  form.checkBox->setChecked(true);  // by program
  form.checkBox->click();           // by mouse: cleared again
  form.DoDestroy();
  form.DoDestroy();  // once only
  // There are two check entries because setChecked raises OnClick just as the click after it does.
  EXPECT_EQ(form.events, (TEvents{{"create", &form},
                                  {"click", form.button},
                                  {"check", form.checkBox},
                                  {"check", form.checkBox},
                                  {"destroy", &form}}));
}

// Binding happens inside the constructor, so the exception leaves no form behind; the children
// already made are deleted with the TForm base.
TEST(TForm, AHandlerNameTheFormLacksIsRefused) {
  EXPECT_THROW(TTestForm("NoSuchHandler"), Exception);
}

// A description that binds OnClick to a control without that event.
class TClickOnPanelForm : public TForm {
 public:
  // PanelClick is in the table, so the name lookup cannot be what fails: the refusal comes from a
  // plain QWidget having no click event.
  TClickOnPanelForm() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setProperty("OnClick", QStringLiteral("PanelClick"));
    Loaded(*this, kHandlers);
  }

  void PanelClick(QObject*) {}

 private:
  static constexpr THandler<TClickOnPanelForm> kHandlers[] = {
      {"PanelClick", &TClickOnPanelForm::PanelClick},
  };
};

TEST(TForm, AnOnClickOnAControlWithoutOneIsRefused) {
  // Caught by hand instead of with EXPECT_THROW so that the message can be compared; it starts
  // with the object name set above.
  try {
    TClickOnPanelForm form;
    ADD_FAILURE() << "the form was built";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "panel has no OnClick event");
  }
}

TEST(TForm, ClosingItSaysSo) {
  TTestForm form("ButtonClick");
  form.show();
  bool closed = false;
  QObject::connect(&form, &TForm::Closed, [&] { closed = true; });
  form.close();
  EXPECT_TRUE(closed);
}

// A form whose description binds standard keys: Open presses its button, Close closes it.
bool shortcutFormDestroyed = false;

class TShortcutForm : public TForm {
 public:
  // The tool tip and the accessible description are given without the key, which the binding adds
  // in brackets. The button names one key as a string, the form two as a list.
  TShortcutForm() {
    button = new TButton(this);
    button->setObjectName(QStringLiteral("button"));
    button->setToolTip(QStringLiteral("Open a file"));
    button->setAccessibleDescription(QStringLiteral("Open a file for reading"));
    button->setProperty("OnClick", QStringLiteral("ButtonClick"));
    button->setProperty("Shortcut", QStringLiteral("Open"));
    setProperty("OnDestroy", QStringLiteral("FormDestroy"));
    setProperty("Shortcut", QStringList{QStringLiteral("Quit"), QStringLiteral("Close")});
    Loaded(*this, kHandlers);
  }

  void ButtonClick(QObject*) { ++clicks; }
  // The flag lies outside the form so that it can still be read once the form is gone.
  void FormDestroy(QObject*) { shortcutFormDestroyed = true; }

  TButton* button;
  int clicks = 0;

 private:
  static constexpr THandler<TShortcutForm> kHandlers[] = {
      {"ButtonClick", &TShortcutForm::ButtonClick},
      {"FormDestroy", &TShortcutForm::FormDestroy},
  };
};

TEST(TForm, StandardKeysPressTheirControlAndCloseTheForm) {
  TShortcutForm form;
  form.show();
  // Shortcuts fire only in the active window, so keys sent any earlier could be lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const QString open = NamedSequences({QKeySequence::Open});
  EXPECT_EQ(form.button->toolTip(), QStringLiteral("Open a file (%1)").arg(open));
  EXPECT_EQ(form.button->accessibleDescription(),
            QStringLiteral("Open a file for reading (%1)").arg(open));
  // A platform may have several key sequences for Open. Each is sent once and must press the
  // button once, so the clicks equal the number of bindings.
  for (const QKeySequence& sequence : QKeySequence::keyBindings(QKeySequence::Open)) {
    QTest::keySequence(&form, sequence);
  }
  EXPECT_EQ(form.clicks, QKeySequence::keyBindings(QKeySequence::Open).size());
  // Replacing the current description must not lose the one the form was given:
  // StandingDescription still returns it, key included.
  form.button->setAccessibleDescription(QStringLiteral("Opened"));
  EXPECT_EQ(StandingDescription(*form.button),
            QStringLiteral("Open a file for reading (%1)").arg(open));
}

// Closed by its key, the main form ends the application's run, and the forms go as at every
// end: OnDestroy runs.
TEST(TForm, ACloseKeyEndsTheRunThroughOnDestroy) {
  // The cast is unchecked: this test needs the test program to run under a TApplication.
  auto& application = static_cast<TApplication&>(*QApplication::instance());
  TShortcutForm* form = nullptr;
  application.CreateForm(form);
  // An earlier form of this class may have left the flag set.
  shortcutFormDestroyed = false;
  // Run does not return until the application ends, so the key press is queued first and fires
  // once the event loop is running. The pointer is captured by value, hence after CreateForm has
  // filled it in.
  QTimer::singleShot(0, form, [form] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keySequence(form, QKeySequence::keyBindings(QKeySequence::Close).front());
  });
  EXPECT_EQ(application.Shutdown(application.Run()), 0);
  EXPECT_TRUE(shortcutFormDestroyed);
}

// A form that names a key no platform has, or binds one to a control it cannot press.
class TWrongShortcutForm : public TForm {
 public:
  // The form adopts the control before Loaded can throw, so the control is deleted even when the
  // constructor fails.
  TWrongShortcutForm(QWidget* control, const char* key) {
    control->setParent(this);
    control->setObjectName(QStringLiteral("control"));
    control->setProperty("Shortcut", QString::fromLatin1(key));
    Loaded(*this, kHandlers);
  }

 private:
  // An array cannot be empty, so it holds one entry that no property of this form names.
  static constexpr THandler<TWrongShortcutForm> kHandlers[] = {{"None", nullptr}};
};

TEST(TForm, AShortcutThatCannotBeBoundIsRefused) {
  const struct {
    const char* name;
    // A function rather than a widget, so that each control is created only when a form is about
    // to adopt it.
    std::function<QWidget*()> control;
    const char* key;
    const char* message;
  } kCases[] = {
      {"no standard key", [] { return new TButton; }, "OpenSesame",
       "control.Shortcut: no standard key OpenSesame"},
      {"nothing to press", [] { return new QWidget; }, "Open",
       "control.Shortcut: only a button or a check box is pressed by one"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      TWrongShortcutForm form(c.control(), c.key);
      ADD_FAILURE() << "the form was built";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(TForm, EnterPressesAFocusedButtonAndSpaceTogglesACheckBox) {
  TTestForm form("ButtonClick");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const auto press = [](QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    control->setFocus();
    QTest::keyClick(control, key, modifiers);
  };
  // Keypad Enter arrives as another key and carries KeypadModifier, so a press cannot be
  // recognised by the absence of modifiers alone; Ctrl+Enter must still do nothing.
  const struct {
    const char* name;
    QWidget* control;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* event;  // the one event it gives, or none
  } kCases[] = {
      {"Enter on the button", form.button, Qt::Key_Return, Qt::NoModifier, "click"},
      {"keypad Enter on the button", form.button, Qt::Key_Enter, Qt::KeypadModifier, "click"},
      {"Space on the button", form.button, Qt::Key_Space, Qt::NoModifier, "click"},
      {"Ctrl+Enter on the button", form.button, Qt::Key_Return, Qt::ControlModifier, nullptr},
      {"Space on the check box", form.checkBox, Qt::Key_Space, Qt::NoModifier, "check"},
      {"Enter on the check box", form.checkBox, Qt::Key_Return, Qt::NoModifier, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Drops the create entry and the previous row's events, so that an unexpected extra event
    // fails the row that caused it.
    form.events.clear();
    press(c.control, c.key, c.modifiers);
    const TEvents expected = c.event != nullptr ? TEvents{{c.event, c.control}} : TEvents{};
    EXPECT_EQ(form.events, expected);
  }
  EXPECT_TRUE(form.checkBox->isChecked());  // by the one Space, not by Enter

  // Enter held down presses once, not once per repeat.
  form.events.clear();
  form.button->setFocus();
  // The first press is a real one and the next two are auto-repeats: three key events, one click.
  // They are sent by hand because keyClick would release the key after each press.
  for (const bool repeat : {false, true, true}) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(form.button, &down);
  }
  // The comparison waits until the key is up, so that a click raised by the release would be
  // counted as well.
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form.button, &up);
  EXPECT_EQ(form.events, (TEvents{{"click", form.button}}));
}

}  // namespace
