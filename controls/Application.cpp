#include "controls/Application.h"

#include <cstdio>
#include <cstdlib>

#include <QSettings>

#include "controls/Form.h"
#include "controls/FormAccessible.h"

TApplication::TApplication(char* programName)
    : TProgramArguments(programName), QApplication(argc, argv) {
  // The program keeps no settings, but Qt's file dialog would keep its folder history in a
  // settings file of its own; Qt's settings live where no file can ever be made.
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, QStringLiteral("/dev/null/flipside"));
    }
  }
  // The main form's closing ends the program, whatever other windows are open.
  setQuitOnLastWindowClosed(false);
  InstallFormAccessibility();
}

TApplication::~TApplication() {
  DestroyForms();
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    forms_.back()->DoDestroy();
    forms_.pop_back();
  }
}

int TApplication::Shutdown(int status) {
  DestroyForms();
  if (platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  forms_.push_back(std::move(form));
}

TForm* TApplication::MainForm() const noexcept {
  return forms_.empty() ? nullptr : forms_.front().get();
}

int TApplication::Run() {
  TForm* mainForm = MainForm();
  if (mainForm == nullptr) {
    return 0;
  }
  connect(mainForm, &TForm::Closed, this, &QCoreApplication::quit);
  mainForm->show();
  return exec();
}
