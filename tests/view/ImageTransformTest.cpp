// A command's mirror or quarter turn of a stretched picture larger than the view shows its
// exact result at once, moved from what was scaled before (for a turn, the picture scaled to
// the turned size, readied in idle slices); anything else is scaled anew.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "imaging/ImgFlip.h"
#include "support/BitmapFixtures.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"
#include "view/QtImage.h"

namespace {

// Runs the event loop until the view has scaled what it shows and what a turn would show.
void LetScalingFinish(const TImage& view) {
  QElapsedTimer waited;
  waited.start();
  while ((view.Rescaling() || view.ScalingAhead()) && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_FALSE(view.Rescaling() || view.ScalingAhead()) << "still scaling after a minute";
}

struct TStep {
  void (*transform)(TBitmap&);
  TPictureChange change;
  const char* name;
};

constexpr TStep kSteps[] = {
    {RotateCounterClockwise, TPictureChange::kRotateCounterClockwise, "Rotate"},
    {FlipLeftRight, TPictureChange::kFlipLeftRight, "Vert. Flip"},
    {RotateCounterClockwise, TPictureChange::kRotateCounterClockwise, "Rotate"},
    {FlipTopBottom, TPictureChange::kFlipTopBottom, "Horz. Flip"},
    {RotateCounterClockwise, TPictureChange::kRotateCounterClockwise, "Rotate"},
    {RotateCounterClockwise, TPictureChange::kRotateCounterClockwise, "Rotate"},
};

// Once scaled, every command in a row shows its exact result with no scaling at all: each
// carries both the shown and the turned result along. The layouts are those the scaler
// reads each its own way; sizes with partly used bytes and odd ratios in both directions.
TEST(ImageTransform, CommandsOnALargerPictureShowTheExactResultAtOnce) {
  const THashedLayout layouts[] = {THashedLayout::k1Bit,  THashedLayout::k4Bit,
                                   THashedLayout::k8Bit,  THashedLayout::k16Bit,
                                   THashedLayout::k24Bit, THashedLayout::k32BitJunk};
  const QSize pictures[] = {{701, 523}, {2003, 331}, {301, 3001}};
  // A square view's turned size is its own.
  const QSize views[] = {{300, 211}, {240, 240}};
  for (const THashedLayout layout : layouts) {
    for (const QSize size : pictures) {
      for (const QSize area : views) {
        SCOPED_TRACE(std::string(LayoutName(layout)) + " " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()) + " in " + std::to_string(area.width()) + " x " +
                     std::to_string(area.height()));
        TBitmap picture = MakeHashed(layout, size.width(), size.height());
        const auto view = ShowStretched(picture, area);
        LetScalingFinish(*view);
        ASSERT_EQ(Shown(*view), OnePass(*view, picture));
        for (const TStep& step : kSteps) {
          SCOPED_TRACE(step.name);
          step.transform(picture);
          view->Picture().AssignBitmap(picture, step.change);
          EXPECT_EQ(Shown(*view), OnePass(*view, picture));
          EXPECT_FALSE(view->Rescaling());
        }
      }
    }
  }
}

// A picture smaller than the view one way is shown by repeating its pixels, which a mirror
// does not simply move; a turn before the turned size is scaled; a turn after a resize to the
// turned size, whose earlier turned result was for the old size; a new picture of the same
// size: each is scaled anew and ends exact.
TEST(ImageTransform, WhatCannotBeMovedIsScaledAnew) {
  TBitmap narrow = MakeHashed(THashedLayout::k24Bit, 250, 907);
  auto view = ShowStretched(narrow);
  LetScalingFinish(*view);
  for (const TStep& step : kSteps) {
    SCOPED_TRACE(step.name);
    step.transform(narrow);
    view->Picture().AssignBitmap(narrow, step.change);
    LetScalingFinish(*view);
    EXPECT_EQ(Shown(*view), OnePass(*view, narrow));
  }

  // Scaled for the view at once, in its first paint, which starts the scaling ahead.
  TBitmap large = MakeHashed(THashedLayout::k32BitJunk, 1001, 703);
  view = ShowStretched(large);
  ASSERT_FALSE(view->Rescaling());
  ASSERT_TRUE(view->ScalingAhead());
  RotateCounterClockwise(large);
  view->Picture().AssignBitmap(large, TPictureChange::kRotateCounterClockwise);
  EXPECT_FALSE(view->ScalingAhead());
  LetScalingFinish(*view);
  EXPECT_EQ(Shown(*view), OnePass(*view, large));

  view->resize(view->size().transposed());
  view->repaint();
  LetScalingFinish(*view);
  RotateCounterClockwise(large);
  view->Picture().AssignBitmap(large, TPictureChange::kRotateCounterClockwise);
  LetScalingFinish(*view);
  EXPECT_EQ(Shown(*view), OnePass(*view, large));

  TBitmap other = MakeHashed(THashedLayout::k8Bit, large.Width(), large.Height());
  view->Picture().AssignBitmap(other);
  LetScalingFinish(*view);
  EXPECT_EQ(Shown(*view), OnePass(*view, other));
}

// The window's buttons say what they did: a click on a stretched picture larger than the view
// shows its exact result with no scaling.
TEST(ImageTransform, TheWindowsCommandsShowTheirResultAtOnce) {
  const auto form = ShowMainForm();
  form->chbStretch->click();
  TImage& view = *form->Image1;
  TBitmap picture = MakeHashed(THashedLayout::k1Bit, 1601, 1203);
  view.Picture().AssignBitmap(picture);
  view.repaint();
  LetScalingFinish(view);
  const std::pair<TButton*, void (*)(TBitmap&)> clicks[] = {
      {form->btnRotate, RotateCounterClockwise},
      {form->btnFlipV, FlipLeftRight},
      {form->btnFlipH, FlipTopBottom},
      {form->btnRotate, RotateCounterClockwise}};
  for (const auto& [button, transform] : clicks) {
    SCOPED_TRACE(button->text().toStdString());
    QTest::mouseClick(button, Qt::LeftButton);
    transform(picture);
    EXPECT_FALSE(view.Rescaling());
    EXPECT_EQ(Shown(view), OnePass(view, picture));
  }
}

}  // namespace
