#pragma once

#include <cstdint>

#include <QImage>
#include <QSize>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"
#include "imaging/PictureScaler.h"

// The whole picture scaled to one size of the stretched view, worked on in steps of bounded
// length, so that the window can answer events between them: each step goes on where the one
// before stopped, and the image is complete once a step says so.
class TRescale {
 public:
  // The bitmap and the converter must outlive the rescale. No memory for the image or the
  // scaler raises EOutOfMemory.
  TRescale(const TBitmap& bitmap, const TRowConverter& converter, QSize size);

  QSize Size() const { return image_.size(); }
  // The units of TPictureScaler::Work() the whole takes.
  std::uint64_t Work() const noexcept { return scaler_.Work(); }

  // Works on for about `work` units; whether the image is now complete.
  bool Step(std::uint64_t work);
  // The scaled picture, once done.
  const QImage& Image() const noexcept { return image_; }

  // A likeness of the picture at this size at once, for the view to show until the image is
  // done: each screen pixel the picture pixel under its centre.
  QImage Likeness() const;

 private:
  QImage image_;
  TPictureScaler scaler_;
  bool done_ = false;
};
