#pragma once

#include <functional>
#include <utility>

#include "bitmap/Bitmap.h"

// What an image view shows: one bitmap, empty until something is assigned. Every change goes
// through AssignBitmap, so the view hears of each one and converts the picture only then.
class TPicture {
 public:
  // The picture's bitmap; an empty bitmap while the picture holds nothing.
  const TBitmap& Bitmap() const noexcept { return bitmap_; }

  // The picture gets the source's image. The two share storage until one of them is written.
  void AssignBitmap(const TBitmap& source) {
    bitmap_.Assign(source);
    if (onChange_) {
      onChange_();
    }
  }

  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  TBitmap bitmap_;
  std::function<void()> onChange_;
};
