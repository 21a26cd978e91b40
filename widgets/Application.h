#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QString>

class TForm;

// The title a program has when it sets none: its file's name without the folder, cut at the
// first ".", every letter after the first in lower case.
QString DefaultTitle(const QString& programPath);

// Runs an event handler for the window system. An exception leaving the handler ends in the
// application's error display, and the caller goes on; none ever reaches Qt's frames.
void DispatchEvent(const std::function<void()>& handler) noexcept;

// The argument count and vector that QApplication keeps references to, living as long as it
// does: the program's name only.
struct TProgramArguments {
  explicit TProgramArguments(char* programName)
      : argv{programName != nullptr ? programName : fallbackName, nullptr} {}
  int argc = 1;
  char fallbackName[9] = "flipside";
  char* argv[2];
};

// The application object: brings up the window system, owns the forms, runs the event loop
// until the main form (the first one created) is closed, and shows the errors that no handler
// catches. Only the program's name is passed on to Qt: the program takes no arguments.
class TApplication : private TProgramArguments, public QApplication {
 public:
  // programName is argv[0], or null when the program was started without one.
  explicit TApplication(char* programName);
  ~TApplication() override;

  // Makes a form owned by the application and stores it in `reference`; the first form made
  // is the main form.
  template <class TNewForm>
  void CreateForm(TNewForm*& reference) {
    auto form = std::make_unique<TNewForm>();
    reference = form.get();
    AddForm(std::move(form));
  }

  TForm* MainForm() const noexcept;

  // Shows the main form and handles events until it is closed; returns the exit status.
  int Run();

  // The caption of the error display: the default title of the running program.
  static QString Title();

  // The error display: the exception's message, with a full stop appended when its last
  // character sorts after "."; the title as caption; the error icon and one OK button.
  static void ShowException(const std::exception& error);

 private:
  void AddForm(std::unique_ptr<TForm> form);

  std::vector<std::unique_ptr<TForm>> forms_;
};
