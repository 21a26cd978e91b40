#include <gtest/gtest.h>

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
    EXPECT_EQ(FitFrame(c.frame, minimum, c.area), c.expected);
  }
}

}  // namespace
