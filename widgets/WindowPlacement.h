#pragma once

#include <QRect>
#include <QSize>

// Where a window's frame goes within a screen's available area: where it is, when it lies
// within the area; otherwise moved by as little as it takes and, only where it is larger than
// the area, shrunk to the area's size, but never below `minimum`. A frame that cannot fit even
// at its minimum starts at the area's top-left corner, so that its title bar stays reachable.
QRect FitFrame(const QRect& frame, const QSize& minimum, const QRect& area);
