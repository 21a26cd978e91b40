#include "view/Image.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent), workPerMs_(kFirstWorkPerMs) {
  picture_.SetOnChange([this] { PictureChanged(); });
  slice_.setSingleShot(true);
  slice_.setInterval(0);
  connect(&slice_, &QTimer::timeout, this, &TImage::RescaleSlice);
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

void TImage::PictureChanged() {
  StopRescale();
  stretchedImage_ = QImage();
  stretchedExact_ = false;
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

QSize TImage::DeviceSize() const {
  const qreal ratio = devicePixelRatioF();
  return {static_cast<int>(std::lround(width() * ratio)),
          static_cast<int>(std::lround(height() * ratio))};
}

QRect TImage::PictureRect() const {
  const QSize area = DeviceSize();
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
  const QRect device = PictureRect();
  const qreal ratio = devicePixelRatioF();
  return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                device.height() / ratio)
      .toAlignedRect();
}

void TImage::paintEvent(QPaintEvent* event) {
  // Called by Qt: nothing may leave. A picture that cannot be drawn, for want of memory even
  // for a view-sized buffer, leaves the area as it was.
  try {
    if (!converter_) {
      return;
    }
    QPainter painter(this);
    if (stretch_) {
      PaintStretched(painter);
    } else {
      PaintOwnSize(painter, event->rect());
    }
  } catch (...) {
  }
}

void TImage::PaintOwnSize(QPainter& painter, const QRect& dirty) {
  const qreal ratio = devicePixelRatioF();
  const QRect dirtyDevice =
      QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio, dirty.height() * ratio)
          .toAlignedRect();
  // Only what lies inside the view and the dirty area; the picture's own rectangle may reach
  // far beyond both, which no painter coordinate ever sees.
  const QRect target = PictureRect();
  const QRect inView = target & QRect(QPoint(0, 0), DeviceSize());
  const QRect visible = inView & dirtyDevice;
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
  // Device pixels to the painter's logical ones; at a ratio of 1 this is the plain blit.
  const QRectF logical(visible.x() / ratio, visible.y() / ratio, visible.width() / ratio,
                       visible.height() / ratio);
  painter.drawImage(logical, shownPart_, QRectF(needed.translated(-shownPartRect_.topLeft())));
}

void TImage::PaintStretched(QPainter& painter) {
  const QSize area = DeviceSize();
  if (area.isEmpty()) {
    return;
  }
  if (!(stretchedExact_ && stretchedImage_.size() == area) &&
      !(rescale_ && rescale_->Size() == area)) {
    StartRescale(area);
  }
  if (!stretchedImage_.isNull()) {
    painter.drawImage(QRectF(rect()), stretchedImage_, QRectF(stretchedImage_.rect()));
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
    const double work = workPerMs_ * kSliceMs;
    QElapsedTimer clock;
    clock.start();
    if (!rescale_->Step(static_cast<std::uint64_t>(work))) {
      Measured(work, clock);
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
}
