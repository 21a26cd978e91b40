#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "bitmap/Bitmap.h"

// How a picture assigned came from the one before it: a new picture, or that one mirrored or
// turned by a command, which lets a view move what it has drawn of it instead of drawing anew.
enum class TPictureChange : std::uint8_t {
  kNew,
  kFlipLeftRight,
  kFlipTopBottom,
  kRotateCounterClockwise,
};

// What an image view shows: one bitmap, empty until something is assigned. Every change goes
// through AssignBitmap, so the view hears of each one and converts the picture only then.
class TPicture {
 public:
  // The picture's bitmap; an empty bitmap while the picture holds nothing.
  const TBitmap& Bitmap() const noexcept { return bitmap_; }

  // The picture gets the source's image. The two share storage until one of them is written.
  // `change` says how the source came from the picture before, where a command made it.
  void AssignBitmap(const TBitmap& source, TPictureChange change = TPictureChange::kNew) {
    bitmap_.Assign(source);
    if (onChange_) {
      onChange_(change);
    }
  }

  void SetOnChange(std::function<void(TPictureChange)> onChange) {
    onChange_ = std::move(onChange);
  }

 private:
  TBitmap bitmap_;
  std::function<void(TPictureChange)> onChange_;
};
