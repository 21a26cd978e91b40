#include "controls/WindowPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

struct TSpan {
  int start;
  int length;
};

TSpan FitSpan(TSpan window, int minimum, TSpan area) {
  if (window.length > area.length) {
    window.length = std::max(area.length, minimum);
  }
  const int areaEnd = area.start + area.length;
  window.start = std::max(std::min(window.start, areaEnd - window.length), area.start);
  return window;
}

// Watches a window's platform window for its first exposure, then fits the window and goes.
class TExposureFit : public QObject {
 public:
  TExposureFit(QWidget& window, QWindow& handle) : QObject(&handle), window_(&window) {
    handle.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* handle = qobject_cast<QWindow*>(watched);
    if (handle != nullptr && event->type() == QEvent::Expose && handle->isExposed()) {
      handle->removeEventFilter(this);
      if (window_ != nullptr) {
        FitIntoScreen(*window_, window_->frameGeometry());
      }
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

QRect FitFrame(const QRect& frame, const QSize& minimum, const QRect& area) {
  const TSpan x = FitSpan({frame.x(), frame.width()}, minimum.width(), {area.x(), area.width()});
  const TSpan y = FitSpan({frame.y(), frame.height()}, minimum.height(), {area.y(), area.height()});
  return {x.start, y.start, x.length, y.length};
}

void FitIntoScreen(QWidget& window, const QRect& frame) {
  constexpr Qt::WindowStates kLeftToTheSystem =
      Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  if ((window.windowState() & kLeftToTheSystem) != 0) {
    return;
  }
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) {
    screen = window.screen();
  }
  if (screen == nullptr) {
    return;
  }
  const QSize border = frame.size() - window.size();
  const QRect fitted = FitFrame(frame, window.minimumSize() + border, screen->availableGeometry());
  if (fitted.size() != frame.size()) {
    window.resize(fitted.size() - border);
  }
  if (fitted.topLeft() != frame.topLeft()) {
    window.move(fitted.topLeft());
  }
}

void FitIntoScreenWhenExposed(QWidget& window) {
  if (QWindow* handle = window.windowHandle()) {
    new TExposureFit(window, *handle);  // owned by the platform window, gone after its work
  }
}
