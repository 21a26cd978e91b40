#include "widgets/Image.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QPaintEvent>
#include <QPainter>

#include "widgets/ImageAccessible.h"
#include "widgets/QtImage.h"
#include "widgets/WaitCursor.h"

namespace {

// From this many pixels in the picture or in the view, smooth scaling takes long enough to be
// seen.
constexpr qint64 kLongScalePixels = qint64{1} << 22;

qint64 Pixels(const QSize& size) {
  return qint64{size.width()} * size.height();
}

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {
  picture_.SetOnChange([this] { PictureChanged(); });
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
  // The old image goes first, so that its storage is free before the new one is converted.
  screenImage_ = QImage();
  stretchedImage_ = QImage();
  update();
  screenImage_ = ToQImage(picture_.Bitmap());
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
  const QSize own = screenImage_.size();
  if (center_) {
    // Integer division truncating towards zero, also when the picture is the larger.
    return {QPoint((area.width() - own.width()) / 2, (area.height() - own.height()) / 2), own};
  }
  return {QPoint(0, 0), own};
}

const QImage& TImage::StretchedImage(const QSize& size) {
  if (stretchedImage_.size() != size) {
    std::optional<TWaitCursor> waiting;
    if (std::max(Pixels(screenImage_.size()), Pixels(size)) >= kLongScalePixels) {
      waiting.emplace();
    }
    stretchedImage_ = QImage();
    stretchedImage_ = screenImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return stretchedImage_;
}

void TImage::paintEvent(QPaintEvent*) {
  if (screenImage_.isNull()) {
    return;
  }
  const QRect target = PictureRect();
  if (target.isEmpty()) {
    return;
  }
  const QImage& image = stretch_ ? StretchedImage(target.size()) : screenImage_;
  if (image.isNull()) {
    return;  // no memory for the scaled copy: nothing to draw
  }
  // Device pixels to the painter's logical ones; at a ratio of 1 this is the plain blit.
  const qreal ratio = devicePixelRatioF();
  const QRectF logical(target.x() / ratio, target.y() / ratio, target.width() / ratio,
                       target.height() / ratio);
  QPainter painter(this);
  painter.drawImage(logical, image, QRectF(image.rect()));
}
