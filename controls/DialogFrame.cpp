/*
 * Sets the window flags and, on platforms other than xcb, adds a guard that rejects the dialog
 * when it is minimised. The guard waits for a Show event to find the platform window, then follows
 * that window's state changes.
 */
#include "controls/DialogFrame.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>

namespace {

// CustomizeWindowHint drops the default hints, leaving just those named here.
constexpr Qt::WindowFlags kDialogFrame =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Watches the dialog's platform window, once there is one, for being minimised.
class TMinimiseGuard : public QObject {
 public:
  explicit TMinimiseGuard(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The flag keeps later showings from connecting a second time, which would reject twice.
    if (watched == &dialog_ && event->type() == QEvent::Show && !watching_) {
      if (QWindow* window = dialog_.windowHandle()) {
        watching_ = true;
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
          if (state == Qt::WindowMinimized && dialog_.isVisible()) {
            dialog_.reject();
          }
        });
      }
    }
    // False lets the dialog handle the event itself.
    return false;
  }

 private:
  QDialog& dialog_;
  bool watching_ = false;
};

}  // namespace

void SetDialogFrame(QDialog& dialog) {
  dialog.setWindowFlags(kDialogFrame);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    new TMinimiseGuard(dialog);  // owned by the dialog
  }
}
