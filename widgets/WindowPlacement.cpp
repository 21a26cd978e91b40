/*
 * Fits a frame into an area by handling each axis separately with FitSpan.
 */
#include "widgets/WindowPlacement.h"

#include <algorithm>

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
  // The area's start is applied last, so it wins: length 1200 in an area of 1000 from 0 gives
  // -200, then 0.
  window.start = std::max(std::min(window.start, areaEnd - window.length), area.start);
  return window;
}

}  // namespace

QRect FitFrame(const QRect& frame, const QSize& minimum, const QRect& area) {
  const TSpan x = FitSpan({frame.x(), frame.width()}, minimum.width(), {area.x(), area.width()});
  const TSpan y = FitSpan({frame.y(), frame.height()}, minimum.height(), {area.y(), area.height()});
  return {x.start, y.start, x.length, y.length};
}
