/*
 * Holds a picture through one shared storage pointer and copies the storage only when a bitmap
 * that shares it is about to be written. Reads go straight to the storage, and a null pointer
 * reads as an empty 0 x 0 picture. Changes to size, format or custom layout build the new pixel
 * block in Reallocate before the bitmap takes it over, so a refused size leaves the old picture in
 * place. Changes to palette, alpha or single rows go through Own(), which first makes the storage
 * private.
 */
#include "bitmap/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap/BitmapStorage.h"
#include "bitmap/Exceptions.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStride.h"

namespace {

// Stands in for a null image_ where a reader needs storage to look at, so that reading allocates
// nothing per bitmap. It is shared by all of them and must stay unwritten.
const TBitmapStorage& EmptyImage() {
  static const TBitmapStorage empty;
  return empty;
}

// Spreads 2^depth levels evenly from black to white: depth 1 gives 0 and 255, depth 4 gives steps
// of 17 (255 / 15). The depth must be at least 1, or the division is by zero.
std::vector<TPaletteEntry> GreyRamp(int depth) {
  const int count = 1 << depth;
  std::vector<TPaletteEntry> ramp(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 255 / (count - 1));
    ramp[static_cast<std::size_t>(i)] = {level, level, level};
  }
  return ramp;
}

// An image with the layout of `from` (format, masks, palette, alpha) and no pixels.
std::shared_ptr<TBitmapStorage> NewImageLike(const TBitmapStorage& from) {
  auto image = std::make_shared<TBitmapStorage>();
  image->format = from.format;
  image->customBits = from.customBits;
  image->masks = from.masks;
  image->palette = from.palette;
  image->alpha = from.alpha;
  return image;
}

// Zero is allowed in either direction. Negative values must stop here, because the later casts to
// size_t would turn them into huge sizes.
void CheckSize(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) {
    throw EInvalidGraphicOperation("Invalid bitmap size " + std::to_string(width) + " x " +
                                   std::to_string(height));
  }
}

// New storage for width x height pixels of the image's format; nothing in the image changes.
TPixelBuffer AllocatePixels(const TBitmapStorage& image, std::int32_t width, std::int32_t height,
                            TPixelFill fill, std::size_t& stride) {
  const std::uint64_t rowStride =
      RowStrideFor(width, StorageBitsPerPixel(image.format, image.customBits));
  // The stride is worked out in 64 bits, so a row too long for size_t is caught here instead of
  // being cut short by the cast.
  if (rowStride > SIZE_MAX) {
    throw EOutOfMemory();
  }
  stride = static_cast<std::size_t>(rowStride);
  std::size_t total = 0;
  // A wrapped product would give a small buffer that the row offsets run past.
  if (__builtin_mul_overflow(stride, static_cast<std::size_t>(height), &total)) {
    throw EOutOfMemory();
  }
  return TPixelBuffer(total, fill);
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::TBitmap(std::shared_ptr<TBitmapStorage> image) : image_(std::move(image)) {}
TBitmap::TBitmap(TBitmap&& other) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&& other) noexcept = default;
TBitmap::~TBitmap() = default;

std::int32_t TBitmap::Width() const noexcept {
  return image_ ? image_->width : 0;
}
std::int32_t TBitmap::Height() const noexcept {
  return image_ ? image_->height : 0;
}

// With no image this is pfDevice, so setting pfDevice on a new bitmap returns early and allocates
// nothing.
TPixelFormat TBitmap::PixelFormat() const noexcept {
  return image_ ? image_->format : TPixelFormat::pfDevice;
}

const TColorMasks& TBitmap::CustomMasks() const noexcept {
  return (image_ ? *image_ : EmptyImage()).masks;
}

int TBitmap::BitsPerPixel() const noexcept {
  const TBitmapStorage& image = image_ ? *image_ : EmptyImage();
  return StorageBitsPerPixel(image.format, image.customBits);
}

// Rounds the bits up to whole bytes: 65537 one-bit pixels give (65537 + 7) / 8 = 8193 bytes.
std::size_t TBitmap::RowBytes() const noexcept {
  return (static_cast<std::size_t>(Width()) * static_cast<std::size_t>(BitsPerPixel()) + 7) / 8;
}

std::size_t TBitmap::RowStride() const noexcept {
  return image_ ? image_->stride : 0;
}

std::span<const TPaletteEntry> TBitmap::Palette() const noexcept {
  if (!image_) {
    return {};
  }
  return image_->palette;
}

bool TBitmap::AlphaChannel() const noexcept {
  return image_ && image_->alpha;
}

// Every write to the storage goes through here. A null image gets fresh storage, a shared one is
// copied and the other owners keep the old. Pointers and references taken earlier may therefore
// still refer to the old storage.
TBitmapStorage& TBitmap::Own() {
  if (!image_) {
    image_ = std::make_shared<TBitmapStorage>();
  } else if (image_.use_count() > 1) {
    const TBitmapStorage& source = *image_;
    auto copy = NewImageLike(source);
    copy->width = source.width;
    copy->height = source.height;
    copy->stride = source.stride;
    // kAny is enough because the copy below fills the whole block, padding included.
    copy->pixels = TPixelBuffer(source.pixels.Size(), TPixelFill::kAny);
    if (source.pixels.Size() > 0) {
      std::memcpy(copy->pixels.Data(), source.pixels.Data(), source.pixels.Size());
    }
    image_ = std::move(copy);
  }
  return *image_;
}

void TBitmap::Reallocate(std::int32_t width, std::int32_t height, bool keepPixels,
                         TPixelFill fill) {
  CheckSize(width, height);
  const TBitmapStorage& current = image_ ? *image_ : EmptyImage();
  std::size_t stride = 0;
  TPixelBuffer pixels = AllocatePixels(current, width, height, fill, stride);
  if (keepPixels && current.pixels.Size() > 0) {
    const std::size_t rowBytes = std::min(stride, current.stride);
    const std::int32_t rows = std::min(height, current.height);
    // Row by row, since the old and new strides may differ.
    for (std::int32_t r = 0; r < rows; ++r) {
      std::memcpy(pixels.Data() + static_cast<std::size_t>(r) * stride,
                  current.pixels.Data() + static_cast<std::size_t>(r) * current.stride, rowBytes);
    }
  }
  // Storage is in hand; from here on nothing can fail. A shared image is left to its other
  // owners rather than copied only to be thrown away.
  if (image_ && image_.use_count() > 1) {
    // The fresh image has a single owner, so Own() below finds no pixels to copy.
    image_ = NewImageLike(current);
  }
  TBitmapStorage& image = Own();
  image.width = width;
  image.height = height;
  image.stride = stride;
  image.pixels = std::move(pixels);
}

void TBitmap::SetWidth(std::int32_t width) {
  SetSize(width, Height());
}
void TBitmap::SetHeight(std::int32_t height) {
  SetSize(Width(), height);
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height, TPixelFill fill) {
  if (width == Width() && height == Height()) {
    CheckSize(width, height);
    return;
  }
  // Pixels outside the old area are not written by the copy, so kAny would leave arbitrary bytes
  // in them.
  Reallocate(width, height, true, fill == TPixelFill::kAny ? TPixelFill::kZero : fill);
}

// An existing palette is kept whatever its length, even when the new format has another depth; the
// ramp is only for an empty one.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == PixelFormat()) {
    return;
  }
  TBitmap changed = BlankOfSize(0, 0);
  TBitmapStorage& image = changed.Own();
  image.format = format;
  if (IsPaletted(format) && image.palette.empty()) {
    image.palette = GreyRamp(FactsOf(format).paletteDepth);
  }
  // Must follow the format change, because the stride comes from the new format: a row of 688
  // pixels takes 88 bytes as pf1bit and 2064 as pf24bit.
  changed.Reallocate(Width(), Height(), false);
  *this = std::move(changed);
}

// Unlike SetPixelFormat this has no early return, so setting the same layout again also clears the
// pixels.
void TBitmap::SetCustomFormat(int bitsPerPixel, const TColorMasks& masks) {
  if (bitsPerPixel < 1 || bitsPerPixel > 64) {
    throw EInvalidGraphicOperation("Invalid custom pixel size " + std::to_string(bitsPerPixel));
  }
  TBitmap changed = BlankOfSize(0, 0);
  TBitmapStorage& image = changed.Own();
  image.format = TPixelFormat::pfCustom;
  image.customBits = bitsPerPixel;
  image.masks = masks;
  changed.Reallocate(Width(), Height(), false);
  *this = std::move(changed);
}

void TBitmap::SetPalette(std::span<const TPaletteEntry> palette) {
  const std::size_t count = std::min<std::size_t>(palette.size(), 256);
  Own().palette.assign(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(count));
}

void TBitmap::SetAlphaChannel(bool alpha) {
  // Skipping an unchanged value avoids copying a shared image for nothing.
  if (alpha != AlphaChannel()) {
    Own().alpha = alpha;
  }
}

// Sharing is checked only during this call. If the bitmap is copied afterwards, writes through the
// old pointer show in the copy too, so fetch the row again.
std::uint8_t* TBitmap::ScanLine(std::int32_t row) {
  static_cast<void>(ConstScanLine(row));  // range check before any unsharing
  TBitmapStorage& image = Own();
  return image.pixels.Data() + static_cast<std::size_t>(row) * image.stride;
}

const std::uint8_t* TBitmap::ConstScanLine(std::int32_t row) const {
  // A null image has height 0, so every index throws before image_ is dereferenced.
  if (row < 0 || row >= Height()) {
    throw EInvalidGraphicOperation("Scan line index " + std::to_string(row) +
                                   " out of range: the bitmap has " + std::to_string(Height()) +
                                   " rows");
  }
  return image_->pixels.Data() + static_cast<std::size_t>(row) * image_->stride;
}

void TBitmap::Assign(const TBitmap& source) {
  image_ = source.image_;
}

TBitmap TBitmap::BlankOfSize(std::int32_t width, std::int32_t height, TPixelFill fill) const {
  TBitmap blank(NewImageLike(image_ ? *image_ : EmptyImage()));
  // 0 x 0 skips the allocation, which lets the format setters change the layout first and allocate
  // afterwards.
  if (width != 0 || height != 0) {
    blank.Reallocate(width, height, false, fill);
  }
  return blank;
}

bool TBitmap::SharesImageWith(const TBitmap& other) const noexcept {
  // Two bitmaps without an image hold equal null pointers but do not count as sharing.
  return image_ != nullptr && image_ == other.image_;
}

bool TBitmap::ImageShared() const noexcept {
  return image_ && image_.use_count() > 1;
}

bool TBitmap::PrepareForTransform(std::chrono::nanoseconds budget) const {
  if (!image_ || image_->pixels.Size() == 0) {
    return true;
  }
  const std::uint64_t turnedStride =
      RowStrideFor(image_->height, StorageBitsPerPixel(image_->format, image_->customBits));
  std::size_t turned = 0;
  if (turnedStride > SIZE_MAX ||
      __builtin_mul_overflow(static_cast<std::size_t>(turnedStride),
                             static_cast<std::size_t>(image_->width), &turned)) {
    // The turned picture could not be allocated anyway; true ends a caller's loop that waits for
    // completion.
    return true;
  }
  // The larger size serves both results: 688 x 453 at 1 bit takes 88 * 453 = 39864 bytes, its
  // quarter turn 60 * 688 = 41280, so 41280 is asked for.
  return image_->pixels.PrepareForNext(std::max(image_->pixels.Size(), turned), budget);
}
