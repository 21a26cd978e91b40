#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"

// Raised for a pixel layout that has no fixed size in bytes (pfCustom).
class EInvalidPixelFormat : public Exception {
 public:
  EInvalidPixelFormat() : Exception("Bitmap pixelformat is unknown.") {}
};

// Bytes one pixel takes: 1 for the 1-, 4- and 8-bit formats, the display's depth in whole
// bytes for pfDevice. Raises EInvalidPixelFormat for pfCustom.
std::int32_t GetBytesPerPixel(const TBitmap& bitmap);

// In-place transforms. Each keeps the format and palette, and raises, if at all, before it
// changes anything: EInvalidPixelFormat for pfCustom, EOutOfMemory when memory runs out or
// the result would take more than kMaxPixelBytes (bitmap/PixelLimit.h), the limit every
// loaded picture keeps to.
void FlipTopBottom(TBitmap& bitmap);
void FlipLeftRight(TBitmap& bitmap);
// A W x H picture becomes H x W, turned a quarter turn counter-clockwise.
void RotateCounterClockwise(TBitmap& bitmap);

// Reverses the order of the rowBytes / pixelBytes pixels in row; bytes inside a pixel keep
// their order.
void ReverseRowPixels(std::uint8_t* row, std::int32_t rowBytes, std::int32_t pixelBytes);
