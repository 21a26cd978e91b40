/*
 * Builds the wording of a picture from its size and, where known, its pixel format. The bitmap
 * overload passes its properties to the one taking separate values, so both word a picture alike;
 * the QImage overload shares just the size wording.
 */
#include "view/PictureDescription.h"

namespace {

QString SizeInPixels(int width, int height) {
  return QStringLiteral("%1 \u00D7 %2 pixels").arg(width).arg(height);
}

// The one wording of each pixel format for a listener.
QString FormatWording(TPixelFormat format, bool alpha, int bitsPerPixel) {
  // Alpha matters for the 32-bit format alone, and the bit count for the custom one: 12 bits there
  // give "12-bit custom layout".
  switch (format) {
    case TPixelFormat::pfDevice:
      return QStringLiteral("display format");
    case TPixelFormat::pf1bit:
      return QStringLiteral("1-bit paletted");
    case TPixelFormat::pf4bit:
      return QStringLiteral("4-bit paletted");
    case TPixelFormat::pf8bit:
      return QStringLiteral("8-bit paletted");
    case TPixelFormat::pf15bit:
      return QStringLiteral("15-bit colour");
    case TPixelFormat::pf16bit:
      return QStringLiteral("16-bit colour");
    case TPixelFormat::pf24bit:
      return QStringLiteral("24-bit colour");
    case TPixelFormat::pf32bit:
      return alpha ? QStringLiteral("32-bit colour with transparency")
                   : QStringLiteral("32-bit colour");
    case TPixelFormat::pfCustom:
      return QStringLiteral("%1-bit custom layout").arg(bitsPerPixel);
  }
  // Reached by a value that matches none of the cases, so a string is returned even then.
  return QStringLiteral("unknown format");
}

}  // namespace

QString DescribePicture(const TBitmap& bitmap) {
  return DescribePicture(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(),
                         bitmap.AlphaChannel(), bitmap.BitsPerPixel());
}

QString DescribePicture(std::int32_t width, std::int32_t height, TPixelFormat format, bool alpha,
                        int bitsPerPixel) {
  // One zero side is enough: 0 by 64 gives "No picture", whatever the format.
  if (width == 0 || height == 0) {
    return QStringLiteral("No picture");
  }
  return SizeInPixels(width, height) + QStringLiteral(", ") +
         FormatWording(format, alpha, bitsPerPixel);
}

QString DescribePicture(const QImage& image) {
  if (image.isNull()) {
    return QStringLiteral("No picture");
  }
  return SizeInPixels(image.width(), image.height());
}
