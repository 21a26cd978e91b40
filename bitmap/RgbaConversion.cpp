#include "bitmap/RgbaConversion.h"

#include <cstring>

#include "bitmap/ColorMasks.h"
#include "bitmap/Exceptions.h"
#include "bitmap/LittleEndian.h"
#include "bitmap/PixelFormat.h"

namespace {

// Bits of the pixel at x in a row of `bits`-wide pixels: little-endian bytes for whole-byte
// pixels, most significant bits first for pixels that share bytes.
std::uint64_t ReadPixel(const std::uint8_t* row, std::size_t x, int bits) {
  if (bits % 8 == 0) {
    return LoadLittleEndian(row + x * static_cast<std::size_t>(bits / 8), bits / 8);
  }
  std::uint64_t value = 0;
  const std::size_t first = x * static_cast<std::size_t>(bits);
  for (std::size_t bit = first; bit < first + static_cast<std::size_t>(bits); ++bit) {
    value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return value;
}

void ConvertPaletted(const TBitmap& bitmap, std::uint8_t* out) {
  const auto palette = bitmap.Palette();
  const int bits = bitmap.BitsPerPixel();
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ConstScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, out += 4) {
      const std::uint64_t index = ReadPixel(row, static_cast<std::size_t>(x), bits);
      const TPaletteEntry entry = index < palette.size() ? palette[index] : TPaletteEntry{};
      out[0] = entry.red;
      out[1] = entry.green;
      out[2] = entry.blue;
      out[3] = 255;
    }
  }
}

void ConvertMasked(const TBitmap& bitmap, const TColorMasks& masks, std::uint8_t* out) {
  const TMaskChannels channels(masks);
  const int bits = bitmap.BitsPerPixel();
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ConstScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x, out += 4) {
      const std::uint64_t pixel = ReadPixel(row, static_cast<std::size_t>(x), bits);
      out[0] = channels.red.Scale(pixel);
      out[1] = channels.green.Scale(pixel);
      out[2] = channels.blue.Scale(pixel);
      out[3] = channels.alpha.Scale(pixel);
    }
  }
}

}  // namespace

TRgbaPixels ToRgba32(const TBitmap& bitmap) {
  TRgbaPixels image;
  if (bitmap.Empty()) {
    return image;
  }
  std::size_t bytes = 0;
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
  const TPixelFormat format = bitmap.PixelFormat();
  if (IsPaletted(format)) {
    ConvertPaletted(bitmap, image.pixels.data());
  } else if (FactsOf(format).size == TPixelSize::kBitmap) {
    ConvertMasked(bitmap, bitmap.CustomMasks(), image.pixels.data());
  } else {
    ConvertMasked(bitmap, FixedMasks(format, bitmap.AlphaChannel()), image.pixels.data());
  }
  return image;
}
