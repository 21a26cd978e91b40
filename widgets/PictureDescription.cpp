/*
 * Puts a picture into one line of words. Both overloads share the size wording and answer "No
 * picture" for an empty or null one; only a TBitmap also has its pixel format named.
 */
#include "widgets/PictureDescription.h"

namespace {

QString SizeInPixels(int width, int height) {
  return QStringLiteral("%1 \u00D7 %2 pixels").arg(width).arg(height);
}

// The one wording of each pixel format for a listener.
QString FormatWording(const TBitmap& bitmap) {
  // The format alone settles the wording except in two cases: 32-bit also depends on the alpha
  // channel, and a custom layout states its own depth, so 12 bits gives "12-bit custom layout".
  switch (bitmap.PixelFormat()) {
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
      return bitmap.AlphaChannel() ? QStringLiteral("32-bit colour with transparency")
                                   : QStringLiteral("32-bit colour");
    case TPixelFormat::pfCustom:
      return QStringLiteral("%1-bit custom layout").arg(bitmap.BitsPerPixel());
  }
  // For a value that no case above names.
  return QStringLiteral("unknown format");
}

}  // namespace

QString DescribePicture(const TBitmap& bitmap) {
  if (bitmap.Empty()) {
    return QStringLiteral("No picture");
  }
  return SizeInPixels(bitmap.Width(), bitmap.Height()) + QStringLiteral(", ") +
         FormatWording(bitmap);
}

// Gives the size alone, such as "640 × 480 pixels".
QString DescribePicture(const QImage& image) {
  if (image.isNull()) {
    return QStringLiteral("No picture");
  }
  return SizeInPixels(image.width(), image.height());
}
