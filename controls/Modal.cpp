#include "controls/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A window manager answers within milliseconds; the bound is for one that keeps the focus
// elsewhere.
constexpr int kActivationWait = 1000;  // ms

// Waits until a window is activated, taking no input meanwhile.
class TActivationWait : public QObject {
 public:
  explicit TActivationWait(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, &loop_, &QEventLoop::quit);
  }

  ~TActivationWait() override { window_.removeEventFilter(this); }

  void Wait() {
    timeout_.start(kActivationWait);
    loop_.exec(QEventLoop::ExcludeUserInputEvents);
  }

 protected:
  // The window's focus is set in the same step as its activation, so it is in place when
  // the loop returns.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) {
      loop_.quit();
    }
    return false;
  }

 private:
  QWidget& window_;
  QEventLoop loop_;
  QTimer timeout_;
};

// Whether the program may ask for a window's activation. A Wayland compositor gives it back
// by itself and refuses to be asked, with a warning each time.
bool CanActivateWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

int ExecModal(QDialog& dialog) {
  const QPointer<QWidget> before = QApplication::activeWindow();
  const int result = dialog.exec();
  if (before != nullptr && before->isVisible() && !before->isActiveWindow()) {
    TActivationWait activated(*before);
    // A window manager gives the window its focus back by itself; without one, or on a
    // platform that leaves it to the program, nothing else would.
    if (CanActivateWindows()) {
      before->activateWindow();
    }
    if (!before->isActiveWindow()) {
      activated.Wait();
    }
  }
  return result;
}
