#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include "bitmap/RowConversion.h"
#include "controls/WaitCursor.h"
#include "view/Picture.h"
#include "view/PictureAccessible.h"

class QElapsedTimer;
class TRescale;

// Shows a picture: stretched to fill the view without keeping its proportions when Stretch is
// on (Stretch wins over Center); otherwise at its own size, one picture pixel per device
// pixel, centred when Center is on and in the top-left corner when not. The view paints
// nothing else, so what lies behind it shows wherever the picture does not cover it or is
// transparent. Painting costs what the view shows: only the visible part of the picture is
// converted, and a stretched picture is scaled once per size of the view. A scaling that takes
// longer than a slice of the event loop goes on in slices, between which the window answers
// events, under the wait cursor; meanwhile the last result shows, stretched to the new size
// (a likeness of the picture where there is none yet), and a new size or picture starts it
// over. A command's mirror or quarter turn of a picture larger than the view moves what was
// scaled of it, with the picture scaled to the view's size turned, readied in idle slices,
// for a turn. For assistive technology it is an image described by its picture.
class TImage : public QWidget, public TAccessiblePicture {
  Q_OBJECT
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
  Q_PROPERTY(bool Center READ Center WRITE SetCenter)

 public:
  explicit TImage(QWidget* parent = nullptr);

  TPicture& Picture() noexcept { return picture_; }
  const TPicture& Picture() const noexcept { return picture_; }

  bool Stretch() const noexcept { return stretch_; }
  void SetStretch(bool stretch);
  bool Center() const noexcept { return center_; }
  void SetCenter(bool center);

  // Where the picture lands, in device pixels of the view.
  QRect PictureRect() const;

  QString PictureDescription() const override;
  QRect ShownPictureRect() const override;

  // Whether a stretched picture is being scaled for the view's size, in slices: until it is
  // done, what shows is the last result or a likeness.
  bool Rescaling() const noexcept { return rescale_ != nullptr; }
  // Whether the picture is being scaled to the turned size for a quarter turn to come, in idle
  // slices.
  bool ScalingAhead() const noexcept { return turnedRescale_ != nullptr; }

  ~TImage() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PictureChanged(TPictureChange change);
  // Whether the stretched picture at `area` and at its turned size follows the picture's
  // mirrors and quarter turns, pixel for pixel.
  bool FollowsTransforms(const QSize& area) const;
  // What shows stretched after `change`, moved from what shows now: the images for the view's
  // size and for its turned size, or null ones where they cannot be had.
  void Followed(TPictureChange change, QImage& shown, QImage& turned) const;
  // From the view's pixels to its window's device pixels.
  QTransform WindowTransform() const;
  // The size of the view in device pixels of its window.
  QSize DeviceSize() const;
  // Where the picture lands in a view of `area` device pixels.
  QRect PictureRectIn(const QSize& area) const;
  // Painting in device pixels of the view, `area` of them; `dirty` is what needs painting.
  void PaintOwnSize(QPainter& painter, const QSize& area, const QRect& dirty);
  void PaintStretched(QPainter& painter, const QSize& area);
  void StartRescale(QSize size);
  void RescaleSlice();
  bool Slice(TRescale& rescale);
  void Measured(double work, const QElapsedTimer& clock);
  void StopRescale();
  void StartTurnedRescale();
  void TurnedRescaleSlice();

  TPicture picture_;
  std::optional<TRowConverter> converter_;
  // The part of the picture the view showed last at its own size, converted, and where it lies
  // in the picture: repaints of what it holds only draw it again.
  QImage shownPart_;
  QRect shownPartRect_;
  // What the stretched view shows: the picture scaled to the size it was scaled to (or a
  // likeness, where stretchedExact_ is false), drawn scaled once more while the view has
  // another size.
  QImage stretchedImage_;
  bool stretchedExact_ = false;
  // The picture scaled to stretchedImage_'s size turned (width and height swapped), exact, or
  // null: what shows after a quarter turn. Scaled in slices once the exact result is shown.
  QImage stretchedTurned_;
  std::unique_ptr<TRescale> turnedRescale_;
  QTimer turnedSlice_;
  // The scaling for the view's size in progress, a slice each time the timer fires, under the
  // wait cursor; and how many units of its work a millisecond takes, as last measured.
  std::unique_ptr<TRescale> rescale_;
  QTimer slice_;
  std::optional<TWaitCursor> waiting_;
  double workPerMs_;
  bool stretch_ = false;
  bool center_ = false;
};
