/*
 * Keeps a partly filled image together with the scaler that fills it, so that repeated steps
 * finish one scaling.
 */
#include "view/Rescale.h"

#include <cstddef>

#include "view/QtImage.h"

namespace {

QImage NewImage(QSize size) {
  return NewQImage(size, QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TRescale::TRescale(const TBitmap& bitmap, const TRowConverter& converter, QSize size)
    : image_(NewImage(size)), scaler_(bitmap, converter, size.width(), size.height()) {}

bool TRescale::Step(std::uint64_t work) {
  // Once done, further calls return true without touching the image.
  if (!done_) {
    done_ = scaler_.ScaleOn(image_.bits(), static_cast<std::size_t>(image_.bytesPerLine()), work) ==
            scaler_.Height();
  }
  return done_;
}

QImage TRescale::Likeness() const {
  // Drawn into an image of its own, so the rows already scaled in image_ stay.
  QImage likeness = NewImage(image_.size());
  scaler_.SampleRows(0, scaler_.Height(), likeness.bits(),
                     static_cast<std::size_t>(likeness.bytesPerLine()));
  return likeness;
}
