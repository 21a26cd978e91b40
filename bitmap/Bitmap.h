#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/Color.h"
#include "bitmap/ColorMasks.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/PixelFormat.h"

struct TBitmapStorage;

// An in-memory picture. Rows are stored top row first, each padded to a multiple of 4 bytes;
// 1- and 4-bit rows hold the leftmost pixel in the most significant bits. Copies share their
// image until one of them writes (copy on write), so a change to one never shows in another.
class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap& other) = default;
  TBitmap& operator=(const TBitmap& other) = default;
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  std::int32_t Width() const noexcept;
  std::int32_t Height() const noexcept;
  bool Empty() const noexcept { return Width() == 0 || Height() == 0; }

  // Resizing keeps the format, the palette and the pixels of the area both sizes share; new
  // pixels are zero (with TPixelFill::kZeroForWriting in memory of their own at once, for a
  // caller about to write them). A negative size raises EInvalidGraphicOperation, a size whose
  // storage cannot be had raises EOutOfMemory; either way the bitmap is unchanged.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  void SetSize(std::int32_t width, std::int32_t height, TPixelFill fill = TPixelFill::kZero);

  TPixelFormat PixelFormat() const noexcept;
  // Changing the format clears the pixels. A paletted format with no palette yet gets a grey
  // ramp of its depth.
  void SetPixelFormat(TPixelFormat format);

  // A pfCustom layout: bits per pixel (1 to 64) and where each channel sits.
  void SetCustomFormat(int bitsPerPixel, const TColorMasks& masks);
  const TColorMasks& CustomMasks() const noexcept;

  // Bits one pixel takes in storage, for every format.
  int BitsPerPixel() const noexcept;
  // Bytes of pixel data in one row, without the alignment bytes.
  std::size_t RowBytes() const noexcept;
  // Bytes from one row to the next.
  std::size_t RowStride() const noexcept;

  std::span<const TPaletteEntry> Palette() const noexcept;
  // At most 256 entries are kept.
  void SetPalette(std::span<const TPaletteEntry> palette);

  // Whether the fourth byte of a pf32bit pixel is (straight) alpha rather than unused.
  bool AlphaChannel() const noexcept;
  void SetAlphaChannel(bool alpha);

  // Row r's bytes, after making the image private. r outside 0 .. Height()-1 raises
  // EInvalidGraphicOperation.
  std::uint8_t* ScanLine(std::int32_t row);
  // Row r's bytes for reading only; never unshares.
  const std::uint8_t* ConstScanLine(std::int32_t row) const;

  // The destination gets this image: size, format, palette, masks, alpha and pixels.
  void Assign(const TBitmap& source);

  // A bitmap of this one's format, palette, masks and alpha setting, with zero pixels; with
  // TPixelFill::kAny its rows hold anything, for a caller that writes every byte of them.
  TBitmap BlankOfSize(std::int32_t width, std::int32_t height,
                      TPixelFill fill = TPixelFill::kZero) const;

  bool SharesImageWith(const TBitmap& other) const noexcept;
  // Whether another bitmap shares this one's image, so that a first write would copy it.
  bool ImageShared() const noexcept;

  // Idle work before a transform: readies storage for a picture of this one's size or its
  // quarter turn's (a transform's result), so that it meets no fresh memory, and moves this
  // picture onto huge pages; a piece per call, for about `budget` at most. True once done, or
  // where there is nothing to do (see TPixelBuffer::PrepareForNext).
  bool PrepareForTransform(std::chrono::nanoseconds budget) const;

 private:
  explicit TBitmap(std::shared_ptr<TBitmapStorage> image);
  TBitmapStorage& Own();
  void Reallocate(std::int32_t width, std::int32_t height, bool keepPixels,
                  TPixelFill fill = TPixelFill::kZero);

  std::shared_ptr<TBitmapStorage> image_;
};
