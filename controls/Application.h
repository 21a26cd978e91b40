#pragma once

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QString>

#include "controls/EventDispatch.h"

class TForm;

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

  // Ends what Run began: the forms go, newest first, each told before it goes (OnDestroy);
  // returns `status`. On Wayland the process ends here with `status` instead: Qt 6.4's Wayland
  // client can deadlock joining its event thread while the application object goes, and with
  // the forms gone nothing is left that the system does not take back.
  int Shutdown(int status);

  // The application title and the error display (see EventDispatch.h).
  static QString Title() { return ApplicationTitle(); }
  static void ShowException(const std::exception& error) { ::ShowException(error); }

 private:
  void AddForm(std::unique_ptr<TForm> form);
  void DestroyForms();

  std::vector<std::unique_ptr<TForm>> forms_;
};
