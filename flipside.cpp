// Flipside: loads a Windows bitmap, shows it, mirrors and rotates it.

#include <QIcon>

#include "controls/Application.h"
#include "ui/main.h"

int main(int argc, char** argv) {
  TApplication application(argc > 0 ? argv[0] : nullptr);
  // The desktop entry's name ties the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.flipside.Flipside"));
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/48.png"));
  icon.addFile(QStringLiteral(":/icons/256.png"));
  QApplication::setWindowIcon(icon);
  application.CreateForm(MainForm);
  return application.Shutdown(application.Run());
}
