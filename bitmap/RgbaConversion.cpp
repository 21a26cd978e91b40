/*
 * Converts row by row: a TRowConverter turns each stored row into 0xAARRGGBB words in one reused
 * buffer, and the loop then splits every word into R, G, B, A bytes.
 */
#include "bitmap/RgbaConversion.h"

#include <cstring>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/RowConversion.h"

TRgbaPixels ToRgba32(const TBitmap& bitmap) {
  TRgbaPixels image;
  if (bitmap.Empty()) {
    return image;
  }
  std::size_t bytes = 0;
  // Checked before allocating, because a wrapped product would give a buffer too small for the
  // loop below. Overflow and a failed allocation reach the caller alike, as EOutOfMemory.
  if (__builtin_mul_overflow(static_cast<std::size_t>(bitmap.Width()) * 4,
                             static_cast<std::size_t>(bitmap.Height()), &bytes)) {
    throw EOutOfMemory();
  }
  try {
    image.pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  image.width = bitmap.Width();
  image.height = bitmap.Height();
  const TRowConverter converter(bitmap);
  const auto width = static_cast<std::size_t>(bitmap.Width());
  std::vector<std::uint32_t> colours(width);
  std::uint8_t* out = image.pixels.data();
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    converter.Convert(bitmap.ConstScanLine(y), 0, width, colours.data());
    for (const std::uint32_t argb : colours) {
      *out++ = static_cast<std::uint8_t>(argb >> 16);
      *out++ = static_cast<std::uint8_t>(argb >> 8);
      *out++ = static_cast<std::uint8_t>(argb);
      *out++ = static_cast<std::uint8_t>(argb >> 24);
    }
  }
  return image;
}
