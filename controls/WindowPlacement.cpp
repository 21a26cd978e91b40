#include "controls/WindowPlacement.h"

#include <algorithm>
#include <cmath>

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

// One direction of a screen: pixels to device pixels, as Qt rounds them.
struct TAxis {
  qreal ratio;
  int origin;

  int Position(int pixels) const { return origin + qRound((pixels - origin) * ratio); }
  int Length(int pixels) const { return qRound(pixels * ratio); }

  // The first position whose device position is `device` or beyond.
  int FirstAtOrBeyond(int device) const {
    int pixels = origin + static_cast<int>(std::floor((device - origin) / ratio));
    while (Position(pixels) < device) {
      ++pixels;
    }
    while (Position(pixels - 1) >= device) {
      --pixels;
    }
    return pixels;
  }

  // The longest length whose device length is `device` at most.
  int LongestWithin(int device) const {
    int pixels = static_cast<int>(std::floor(device / ratio));
    while (Length(pixels) > device) {
      --pixels;
    }
    while (Length(pixels + 1) <= device) {
      ++pixels;
    }
    return pixels;
  }

  // A figure Qt rounded from device pixels, `pixels` = round(device / ratio), stands for
  // device pixels from LeastDevice to MostDevice.
  int LeastDevice(int pixels) const { return static_cast<int>(std::ceil((pixels - 0.5) * ratio)); }
  int MostDevice(int pixels) const {
    return static_cast<int>(std::ceil((pixels + 0.5) * ratio)) - 1;
  }
};

// Fits the client area, `before` and `after` pixels of frame on either side, so that the
// frame's device pixels lie within the area's, such as they may be.
TSpan FitSpan(TSpan frame, int before, int after, int minimum, TSpan area, const TAxis& axis) {
  // The area's first device pixel at the latest and its end at the earliest; it never starts
  // before the screen does.
  int areaStart = axis.origin + axis.LeastDevice(area.start - axis.origin);
  if (area.start >= axis.origin) {
    areaStart = std::max(areaStart, axis.origin);
  }
  const int areaFirst = axis.origin + axis.MostDevice(area.start - axis.origin);
  const int areaEnd = areaStart + axis.LeastDevice(area.length);
  // Where the client area's device pixels may go.
  const int first = areaFirst + axis.MostDevice(before);
  const int end = areaEnd - axis.MostDevice(after);

  const int start = frame.start + before;
  const int length = frame.length - before - after;
  const auto endsWithin = [&](int at, int pixels) {
    return axis.Position(at) + axis.Length(pixels) <= end;
  };
  const int lowest = axis.FirstAtOrBeyond(first);
  if (axis.Position(start) >= first && endsWithin(start, length)) {
    return frame;
  }
  if (endsWithin(lowest, length)) {
    const int highest = axis.FirstAtOrBeyond(end - axis.Length(length) + 1) - 1;
    return {std::clamp(start, lowest, highest) - before, frame.length};
  }
  const int fitting = axis.LongestWithin(end - axis.Position(lowest));
  return {lowest - before, std::max(fitting + before + after, minimum)};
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

QRect FitFrame(const QRect& frame, const QMargins& margins, const QSize& minimum, const QRect& area,
               const TScreenScale& scale) {
  const TSpan x =
      FitSpan({frame.x(), frame.width()}, margins.left(), margins.right(), minimum.width(),
              {area.x(), area.width()}, {scale.ratio, scale.origin.x()});
  const TSpan y =
      FitSpan({frame.y(), frame.height()}, margins.top(), margins.bottom(), minimum.height(),
              {area.y(), area.height()}, {scale.ratio, scale.origin.y()});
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
  const QRect client = window.geometry();
  const QRect outer = window.frameGeometry();
  const QMargins margins(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
  const QSize border = frame.size() - window.size();
  const QRect fitted =
      FitFrame(frame, margins, window.minimumSize() + border, screen->availableGeometry(),
               {screen->devicePixelRatio(), screen->geometry().topLeft()});
  if (fitted == outer) {
    return;  // already where it is to be
  }
  if (margins.isNull()) {
    // No frame is known yet: where the window goes, its frame goes.
    if (fitted.size() != frame.size()) {
      window.resize(fitted.size() - border);
    }
    window.move(fitted.topLeft());
  } else {
    // Placed by its client area, which Qt turns into device pixels on every platform alike.
    window.setGeometry(fitted.marginsRemoved(margins));
  }
}

void FitIntoScreenWhenExposed(QWidget& window) {
  if (QWindow* handle = window.windowHandle()) {
    new TExposureFit(window, *handle);  // owned by the platform window, gone after its work
  }
}
