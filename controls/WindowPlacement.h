#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// How a screen's pixels become device pixels: Qt scales a position about the screen's top-left
// corner and a size on its own, rounding each to whole device pixels.
struct TScreenScale {
  qreal ratio = 1;
  QPoint origin;
};

// Where a window's frame goes within a screen's available area: where it is, when it lies
// within the area; otherwise moved by as little as it takes and, only where it does not fit
// anywhere, shrunk to fit, but never below `minimum`. A frame that cannot fit even at its
// minimum starts at the area's top-left corner, so that its title bar stays reachable. The
// frame's border (`margins`, around the client area) and the area are known only in pixels,
// rounded from device pixels: at a fractional ratio the frame is fitted so that its device
// pixels lie within the area's whatever device pixels the rounded figures stand for.
QRect FitFrame(const QRect& frame, const QMargins& margins, const QSize& minimum, const QRect& area,
               const TScreenScale& scale = {});

// Places a top-level window whose frame is, or is to be, at `frame`: there, moved and only
// where it must shrunk into the available area of the screen under the frame's centre. A maximised,
// minimised or full-screen window is left to the window system.
void FitIntoScreen(QWidget& window, const QRect& frame);

// Fits the window once more at its first exposure, when the frame a window manager puts
// around it is known; the window must exist.
void FitIntoScreenWhenExposed(QWidget& window);
