#include "view/Image.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QPaintEvent>
#include <QPainter>

#include "controls/WaitCursor.h"
#include "view/PictureDescription.h"
#include "view/QtImage.h"

namespace {

// Pictures up to this many pixels are scaled at once after a resize, as that takes a few
// milliseconds; larger ones wait until the resizing pauses for kResizePause.
constexpr std::int64_t kQuickScalePixels = std::int64_t{4} << 20;
constexpr int kResizePause = 80;  // ms

// From this many pixels in the picture or in the view, scaling takes long enough to be seen.
constexpr std::int64_t kLongScalePixels = std::int64_t{1} << 22;

std::int64_t Pixels(const QSize& size) {
  return std::int64_t{size.width()} * size.height();
}

// The picture scaled to `size`, under the wait cursor where that takes long enough to be seen.
QImage ScaleShowingWork(const TBitmap& bitmap, const TRowConverter& converter, QSize size) {
  std::optional<TWaitCursor> waiting;
  if (std::max(std::int64_t{bitmap.Width()} * bitmap.Height(), Pixels(size)) >= kLongScalePixels) {
    waiting.emplace();
  }
  return ScaledToQImage(bitmap, converter, size);
}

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

TImage::TImage(QWidget* parent) : QWidget(parent) {
  picture_.SetOnChange([this] { PictureChanged(); });
  rescale_.setSingleShot(true);
  rescale_.setInterval(kResizePause);
  connect(&rescale_, &QTimer::timeout, this, &TImage::Rescale);
}

void TImage::SetStretch(bool stretch) {
  if (stretch != stretch_) {
    stretch_ = stretch;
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
  stretchedImage_ = QImage();
  shownPart_ = QImage();
  shownPartRect_ = QRect();
  rescale_.stop();
  const TBitmap& bitmap = picture_.Bitmap();
  converter_.reset();
  if (!bitmap.Empty()) {
    converter_.emplace(bitmap);
  }
  update();
  AnnouncePictureChange(this);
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
  if (stretchedImage_.size() != area) {
    const TBitmap& bitmap = picture_.Bitmap();
    const std::int64_t pixels = std::int64_t{bitmap.Width()} * bitmap.Height();
    if (stretchedImage_.isNull() || pixels <= kQuickScalePixels) {
      rescale_.stop();
      stretchedImage_ = QImage();
      stretchedImage_ = ScaleShowingWork(bitmap, *converter_, area);
    } else {
      rescale_.start();  // the last result, scaled, until the resizing pauses
    }
  }
  painter.drawImage(QRect(QPoint(0, 0), area), stretchedImage_);
}

void TImage::Rescale() {
  if (!stretch_ || !converter_ || stretchedImage_.size() == DeviceSize()) {
    return;
  }
  try {
    stretchedImage_ = QImage();
    stretchedImage_ = ScaleShowingWork(picture_.Bitmap(), *converter_, DeviceSize());
  } catch (...) {
  }
  update();
}
