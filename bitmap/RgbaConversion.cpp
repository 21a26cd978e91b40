#include "bitmap/RgbaConversion.h"

#include <cstring>

#include "bitmap/ColorMasks.h"
#include "bitmap/Exceptions.h"
#include "bitmap/LittleEndian.h"

namespace {

TColorMasks FixedMasks(TPixelFormat format, bool alpha) {
  switch (format) {
    case TPixelFormat::pf15bit:
      return {0x7C00, 0x03E0, 0x001F, 0};
    case TPixelFormat::pf16bit:
      return {0xF800, 0x07E0, 0x001F, 0};
    default:  // 24 and 32 bits, and the display's own layout: blue, green, red, then X or A
      return {0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0u};
  }
}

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
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
      ConvertPaletted(bitmap, image.pixels.data());
      break;
    case TPixelFormat::pfCustom:
      ConvertMasked(bitmap, bitmap.CustomMasks(), image.pixels.data());
      break;
    default:
      ConvertMasked(bitmap, FixedMasks(bitmap.PixelFormat(), bitmap.AlphaChannel()),
                    image.pixels.data());
      break;
  }
  return image;
}
