#include "view/Image.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>

#include "view/PictureDescription.h"
#include "view/QtImage.h"
#include "view/Rescale.h"

namespace {

// A slice of rescaling takes about this long, so that the window answers within a few of them.
constexpr double kSliceMs = 20;
// The speed of a first slice, before any is measured, in units of the scaler's work (about a
// byte read) a millisecond: the slowest layout's in an optimised build, so that a picture of a
// few megabytes shows scaled at once. A slower build only makes its first slices longer.
constexpr double kFirstWorkPerMs = 1 << 20;
// A slice's work grows at most this much over the last one measured, against a measurement
// that a quiet moment made too fast; shorter work says little about the rate.
constexpr double kMostGrowth = 4;
constexpr double kShortestMeasuredMs = 2;

// The device pixels a rectangle covers under `toDevice` (a move and a scale): those whose
// centres lie inside it, an edge through a centre giving the pixel to the right or below. Qt
// clips a widget's painting to these, so that neighbours share no pixel and leave none out.
QRect CoveredPixels(const QTransform& toDevice, const QRect& rect) {
  const QPoint first = toDevice.map(QPointF(rect.topLeft())).toPoint();
  const QPoint end =
      toDevice.map(QPointF(rect.x() + rect.width(), rect.y() + rect.height())).toPoint();
  return {first, end - QPoint(1, 1)};
}

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent), workPerMs_(kFirstWorkPerMs) {
  picture_.SetOnChange([this](TPictureChange change) { PictureChanged(change); });
  slice_.setSingleShot(true);
  slice_.setInterval(0);
  connect(&slice_, &QTimer::timeout, this, &TImage::RescaleSlice);
  turnedSlice_.setSingleShot(true);
  turnedSlice_.setInterval(0);
  connect(&turnedSlice_, &QTimer::timeout, this, &TImage::TurnedRescaleSlice);
}

TImage::~TImage() = default;

void TImage::SetStretch(bool stretch) {
  if (stretch != stretch_) {
    stretch_ = stretch;
    StopRescale();
    update();
  }
}

void TImage::SetCenter(bool center) {
  if (center != center_) {
    center_ = center;
    update();
  }
}

void TImage::PictureChanged(TPictureChange change) {
  QImage shown;
  QImage turned;
  Followed(change, shown, turned);
  StopRescale();
  stretchedImage_ = shown;
  stretchedExact_ = !shown.isNull();
  stretchedTurned_ = turned;
  // Another picture may take another time a byte.
  workPerMs_ = kFirstWorkPerMs;
  shownPart_ = QImage();
  shownPartRect_ = QRect();
  const TBitmap& bitmap = picture_.Bitmap();
  converter_.reset();
  if (!bitmap.Empty()) {
    converter_.emplace(bitmap);
  }
  update();
  AnnouncePictureChange(this);
}

// Where the picture is at least as large as the view both ways, each screen pixel is the
// average of the picture pixels it covers, by area: a mirror or a quarter turn of the picture
// moves those averages and changes none of them. The test is the same for the picture and for
// its quarter turn.
bool TImage::FollowsTransforms(const QSize& area) const {
  const std::int32_t side = std::max(area.width(), area.height());
  return picture_.Bitmap().Width() >= side && picture_.Bitmap().Height() >= side;
}

void TImage::Followed(TPictureChange change, QImage& shown, QImage& turned) const {
  if (change == TPictureChange::kNew || !stretchedExact_ ||
      !FollowsTransforms(stretchedImage_.size())) {
    return;
  }
  const bool haveTurned = stretchedTurned_.size() == stretchedImage_.size().transposed();
  // A null image where Qt has no memory for the copy: the view scales the picture anew.
  switch (change) {
    case TPictureChange::kFlipLeftRight:
    case TPictureChange::kFlipTopBottom: {
      const bool leftRight = change == TPictureChange::kFlipLeftRight;
      shown = stretchedImage_.mirrored(leftRight, !leftRight);
      if (haveTurned) {
        turned = stretchedTurned_.mirrored(leftRight, !leftRight);
      }
      break;
    }
    case TPictureChange::kRotateCounterClockwise:
      if (haveTurned) {
        const QTransform counterClockwise = QTransform().rotate(-90);
        shown = stretchedTurned_.transformed(counterClockwise);
        turned = stretchedImage_.transformed(counterClockwise);
      }
      break;
    case TPictureChange::kNew:
      break;
  }
}

QTransform TImage::WindowTransform() const {
  const QPoint offset = mapTo(window(), QPoint(0, 0));
  const qreal ratio = devicePixelRatioF();
  return QTransform::fromTranslate(offset.x(), offset.y()) * QTransform::fromScale(ratio, ratio);
}

QSize TImage::DeviceSize() const {
  return CoveredPixels(WindowTransform(), rect()).size();
}

QRect TImage::PictureRect() const {
  return PictureRectIn(DeviceSize());
}

QRect TImage::PictureRectIn(const QSize& area) const {
  if (stretch_) {
    return {QPoint(0, 0), area};
  }
  const QSize own(picture_.Bitmap().Width(), picture_.Bitmap().Height());
  if (center_) {
    // Integer division truncating towards zero, also when the picture is the larger.
    return {QPoint((area.width() - own.width()) / 2, (area.height() - own.height()) / 2), own};
  }
  return {QPoint(0, 0), own};
}

QString TImage::PictureDescription() const {
  return DescribePicture(picture_.Bitmap());
}

QRect TImage::ShownPictureRect() const {
  const QTransform toWindow = WindowTransform();
  const QRect inWindow = PictureRect().translated(CoveredPixels(toWindow, rect()).topLeft());
  return toWindow.inverted().mapRect(QRectF(inWindow)).toAlignedRect();
}

void TImage::paintEvent(QPaintEvent* event) {
  // Called by Qt: nothing may leave. A picture that cannot be drawn, for want of memory even
  // for a view-sized buffer, leaves the area as it was.
  try {
    if (!converter_) {
      return;
    }
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
      return;  // Qt paints widgets moved and scaled only; turned, pixels have no match
    }
    // From here on one painter unit is one device pixel, counted from the view's first one, so
    // that every picture pixel lands on a whole device pixel and none is resampled.
    const QRect area = CoveredPixels(toDevice, rect());
    painter.setWorldTransform(QTransform::fromTranslate(area.x(), area.y()) * toDevice.inverted());
    if (stretch_) {
      PaintStretched(painter, area.size());
    } else {
      PaintOwnSize(painter, area.size(),
                   CoveredPixels(toDevice, event->rect()).translated(-area.topLeft()));
    }
  } catch (...) {
  }
}

void TImage::PaintOwnSize(QPainter& painter, const QSize& area, const QRect& dirty) {
  // Only what lies inside the view and the dirty area; the picture's own rectangle may reach
  // far beyond both, which no painter coordinate ever sees.
  const QRect target = PictureRectIn(area);
  const QRect inView = target & QRect(QPoint(0, 0), area);
  const QRect visible = inView & dirty;
  if (visible.isEmpty()) {
    return;
  }
  const QRect needed = visible.translated(-target.topLeft());
  if (!shownPartRect_.contains(needed)) {
    shownPart_ = QImage();
    shownPartRect_ = QRect();
    const QRect part = inView.translated(-target.topLeft());
    shownPart_ = PartToQImage(picture_.Bitmap(), *converter_, part);
    shownPartRect_ = part;
  }
  painter.drawImage(visible.topLeft(), shownPart_, needed.translated(-shownPartRect_.topLeft()));
}

void TImage::PaintStretched(QPainter& painter, const QSize& area) {
  if (area.isEmpty()) {
    return;
  }
  if (!(stretchedExact_ && stretchedImage_.size() == area) &&
      !(rescale_ && rescale_->Size() == area)) {
    StartRescale(area);
  }
  if (!stretchedImage_.isNull()) {
    painter.drawImage(QRect(QPoint(0, 0), area), stretchedImage_);
  }
  if (stretchedExact_ && !rescale_ && stretchedImage_.size() == area) {
    StartTurnedRescale();
  }
}

void TImage::hideEvent(QHideEvent* event) {
  StopRescale();
  QWidget::hideEvent(event);
}

// A scaling for the view's size, in place of any other: done at once where it fits a slice,
// else started, with a likeness to show until it is done where nothing was shown before.
void TImage::StartRescale(QSize size) {
  StopRescale();
  stretchedTurned_ = QImage();
  auto rescale = std::make_unique<TRescale>(picture_.Bitmap(), *converter_, size);
  const double work = static_cast<double>(rescale->Work());
  if (work <= workPerMs_ * kSliceMs) {
    QElapsedTimer clock;
    clock.start();
    rescale->Step(~std::uint64_t{0});
    Measured(work, clock);
    stretchedImage_ = rescale->Image();
    stretchedExact_ = true;
    return;
  }
  if (stretchedImage_.isNull()) {
    stretchedImage_ = rescale->Likeness();
    stretchedExact_ = false;
  }
  rescale_ = std::move(rescale);
  waiting_.emplace();
  slice_.start();
}

void TImage::RescaleSlice() {
  if (!rescale_) {
    return;
  }
  if (rescale_->Size() != DeviceSize()) {
    // Resized since: the next paint starts over for the new size.
    StopRescale();
    update();
    return;
  }
  try {
    if (!Slice(*rescale_)) {
      slice_.start();
      return;
    }
    stretchedImage_ = rescale_->Image();
    stretchedExact_ = true;
  } catch (...) {
    // Out of memory for the scaler's rows: the last result stays.
  }
  StopRescale();
  update();
}

// A slice of `rescale`'s work, its rate learnt; whether the rescale is complete.
bool TImage::Slice(TRescale& rescale) {
  const double work = workPerMs_ * kSliceMs;
  QElapsedTimer clock;
  clock.start();
  if (rescale.Step(static_cast<std::uint64_t>(work))) {
    return true;
  }
  Measured(work, clock);
  return false;
}

// The rate of `work` units done since `clock` started, where that is long enough to measure.
void TImage::Measured(double work, const QElapsedTimer& clock) {
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (ms >= kShortestMeasuredMs) {
    workPerMs_ = std::min(work / ms, workPerMs_ * kMostGrowth);
  }
}

void TImage::StopRescale() {
  slice_.stop();
  rescale_.reset();
  waiting_.reset();
  turnedSlice_.stop();
  turnedRescale_.reset();
}

// The picture scaled to the turned size, for a quarter turn to come: idle work, so in slices
// from the start and without the wait cursor.
void TImage::StartTurnedRescale() {
  const QSize turned = stretchedImage_.size().transposed();
  if (turnedRescale_ || stretchedTurned_.size() == turned || !FollowsTransforms(turned)) {
    return;
  }
  if (turned == stretchedImage_.size()) {
    stretchedTurned_ = stretchedImage_;  // a square view: the same scaling
    return;
  }
  try {
    turnedRescale_ = std::make_unique<TRescale>(picture_.Bitmap(), *converter_, turned);
  } catch (...) {
    return;  // out of memory: a turn scales its result as a new picture would
  }
  turnedSlice_.start();
}

void TImage::TurnedRescaleSlice() {
  if (!turnedRescale_) {
    return;
  }
  try {
    if (!Slice(*turnedRescale_)) {
      turnedSlice_.start();
      return;
    }
    stretchedTurned_ = turnedRescale_->Image();
  } catch (...) {
    // Out of memory for the scaler's rows: a turn scales its result anew.
  }
  turnedRescale_.reset();
}
