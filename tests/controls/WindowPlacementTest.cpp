#include <gtest/gtest.h>

#include <QtGlobal>
#include <cmath>
#include <string>

#include "controls/WindowPlacement.h"

namespace {

TEST(FitFrame, MovesBeforeItShrinksAndNeverBelowTheMinimum) {
  const QSize minimum(176, 434);
  const QRect screen(0, 0, 1600, 1200);
  const struct {
    const char* name;
    QRect frame;
    QRect area;
    QRect expected;
  } kCases[] = {
      {"fits: stays", {192, 107, 692, 457}, screen, {192, 107, 692, 457}},
      {"fits exactly at the far corner", {908, 743, 692, 457}, screen, {908, 743, 692, 457}},
      {"off the right edge: moved left",
       {192, 107, 692, 457},
       {0, 0, 800, 600},
       {108, 107, 692, 457}},
      {"off the bottom: moved up", {192, 800, 692, 457}, screen, {192, 743, 692, 457}},
      {"off both far edges: moved both ways",
       {192, 200, 692, 457},
       {0, 0, 800, 600},
       {108, 143, 692, 457}},
      {"left of the area: moved right", {-50, 10, 692, 457}, screen, {0, 10, 692, 457}},
      {"an area beside and below a panel",
       {192, 107, 692, 457},
       {1600, 30, 800, 570},
       {1600, 107, 692, 457}},
      {"wider than the area: shrunk to it",
       {192, 107, 692, 457},
       {0, 0, 640, 600},
       {0, 107, 640, 457}},
      {"taller than the area: shrunk to it",
       {192, 107, 692, 457},
       {0, 0, 800, 440},
       {108, 0, 692, 440}},
      {"the minimum wins over the area", {192, 107, 692, 457}, {0, 0, 150, 400}, {0, 0, 176, 434}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitFrame(c.frame, QMargins(2, 2, 2, 2), minimum, c.area), c.expected);
  }
}

// What Qt makes of device pixels, and of pixels, at a ratio: figures rounded half up.
int ToPixels(int device, qreal ratio) {
  return qRound(device / ratio);
}
int ToDevice(int pixels, qreal ratio) {
  return qRound(pixels * ratio);
}

// One direction of a rectangle in device pixels, its end just past its last pixel.
struct TDeviceSpan {
  int start;
  int end;
};

// Checks one direction of a fitted frame in device pixels: within the area where the window's
// least frame fits; otherwise from the area's start. A frame that had to go is no further
// from the area's edge than the rounding of its figures takes (under three pixels), and one
// that lay well inside stays.
void ExpectFitted(TDeviceSpan area, TDeviceSpan before, TDeviceSpan after, int leastLength,
                  qreal ratio) {
  const int slack = static_cast<int>(std::ceil(3 * ratio));
  if (leastLength <= area.end - area.start) {
    EXPECT_GE(after.start, area.start) << "starts before the area";
    EXPECT_LE(after.end, area.end) << "ends past the area";
  } else {
    EXPECT_GE(after.start, area.start);
    EXPECT_LE(after.start, area.start + slack) << "cannot fit, yet does not start at the area";
  }
  const int margin = static_cast<int>(std::ceil(2 * ratio));
  if (before.start >= area.start + margin && before.end <= area.end - margin) {
    EXPECT_EQ(after.start, before.start) << "moved although well inside";
    EXPECT_EQ(after.end, before.end) << "resized although well inside";
  } else if (after.start != before.start || after.end != before.end) {
    const bool atStart = after.start <= area.start + slack;
    const bool atEnd = after.end >= area.end - slack;
    EXPECT_TRUE(atStart || atEnd) << "moved further than it had to";
    if (after.end - after.start < before.end - before.start) {
      EXPECT_TRUE(atStart && (atEnd || after.end - after.start == leastLength))
          << "shrunk more than it had to";
    }
  }
}

// At every scale factor, on screens of odd and even sizes with and without panels, and with
// the frames of a window manager and of the offscreen platform, the device pixels of the
// fitted frame lie within those of the area: the area and the frame's border are figures Qt
// rounded from device pixels, and the window's place and size are rounded to them again.
TEST(FitFrame, TheFramesDevicePixelsLieWithinTheAreasAtEveryScale) {
  const QRect kAreas[] = {
      {0, 0, 1024, 600},  {0, 0, 1025, 601},   {0, 0, 1366, 768}, {0, 0, 1600, 1200},
      {0, 27, 1280, 773}, {57, 0, 1863, 1080},  // below a top panel, beside a dock
  };
  const QMargins kBorders[] = {{0, 0, 0, 0}, {1, 20, 1, 5}, {2, 2, 2, 2}, {4, 29, 4, 4}};
  const qreal kRatios[] = {1, 1.25, 1.5, 1.75, 2};
  const QSize client(688, 453);
  const QSize least(176, 434);
  for (const qreal ratio : kRatios) {
    for (const QRect& nativeArea : kAreas) {
      const QRect area(
          QPoint(ToPixels(nativeArea.x(), ratio), ToPixels(nativeArea.y(), ratio)),
          QSize(ToPixels(nativeArea.width(), ratio), ToPixels(nativeArea.height(), ratio)));
      for (const QMargins& nativeBorder : kBorders) {
        const QMargins border(
            ToPixels(nativeBorder.left(), ratio), ToPixels(nativeBorder.top(), ratio),
            ToPixels(nativeBorder.right(), ratio), ToPixels(nativeBorder.bottom(), ratio));
        // The designed place, past the far edges, before the near ones.
        const QPoint kPlaces[] = {
            {192, 107}, area.bottomRight() - QPoint(300, 200), area.topLeft() - QPoint(50, 30)};
        for (const QPoint place : kPlaces) {
          SCOPED_TRACE("ratio " + std::to_string(ratio) + ", area " +
                       std::to_string(nativeArea.x()) + "," + std::to_string(nativeArea.y()) + " " +
                       std::to_string(nativeArea.width()) + " x " +
                       std::to_string(nativeArea.height()) + ", title bar " +
                       std::to_string(nativeBorder.top()) + ", frame at " +
                       std::to_string(place.x()) + "," + std::to_string(place.y()));
          const QRect frame(place, client.grownBy(border));
          const QRect fitted =
              FitFrame(frame, border, least.grownBy(border), area, {ratio, QPoint(0, 0)});
          // Qt places a window by its client area; the border is the window manager's.
          const auto across = [&](const QRect& outer) {
            const QRect inner = outer.marginsRemoved(border);
            const int start = ToDevice(inner.x(), ratio);
            return TDeviceSpan{start - nativeBorder.left(),
                               start + ToDevice(inner.width(), ratio) + nativeBorder.right()};
          };
          const auto down = [&](const QRect& outer) {
            const QRect inner = outer.marginsRemoved(border);
            const int start = ToDevice(inner.y(), ratio);
            return TDeviceSpan{start - nativeBorder.top(),
                               start + ToDevice(inner.height(), ratio) + nativeBorder.bottom()};
          };
          {
            SCOPED_TRACE("across");
            ExpectFitted(
                {nativeArea.left(), nativeArea.left() + nativeArea.width()}, across(frame),
                across(fitted),
                ToDevice(least.width(), ratio) + nativeBorder.left() + nativeBorder.right(), ratio);
          }
          {
            SCOPED_TRACE("down");
            ExpectFitted(
                {nativeArea.top(), nativeArea.top() + nativeArea.height()}, down(frame),
                down(fitted),
                ToDevice(least.height(), ratio) + nativeBorder.top() + nativeBorder.bottom(),
                ratio);
          }
        }
      }
    }
  }
}

}  // namespace
