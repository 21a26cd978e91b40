#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where a window's frame goes within a screen's available area: where it is, when it lies
// within the area; otherwise moved by as little as it takes and, only where it is larger than
// the area, shrunk to the area's size, but never below `minimum`. A frame that cannot fit even
// at its minimum starts at the area's top-left corner, so that its title bar stays reachable.
QRect FitFrame(const QRect& frame, const QSize& minimum, const QRect& area);

// Moves, and only where it must shrinks, a top-level window whose frame is, or is to be, at
// `frame` into the available area of the screen under the frame's centre. A maximised,
// minimised or full-screen window is left to the window system.
void FitIntoScreen(QWidget& window, const QRect& frame);

// Fits the window once more at its first exposure, when the frame a window manager puts
// around it is known; the window must exist.
void FitIntoScreenWhenExposed(QWidget& window);
