/*
 * Turns a bitmap into QImages through a row converter, either one part at its own size or the
 * whole scaled; both allocate through one function that turns a null image into an exception.
 */
#include "view/QtImage.h"

#include <cstddef>
#include <cstdint>

#include "bitmap/Exceptions.h"
#include "imaging/PictureScaler.h"

QImage NewQImage(QSize size, QImage::Format format) {
  QImage image(size, format);
  if (image.isNull()) {
    throw EOutOfMemory();
  }
  return image;
}

QImage PartToQImage(const TBitmap& bitmap, const TRowConverter& converter, const QRect& part) {
  // Tested before the allocation, because an empty size makes a null QImage, which NewQImage would
  // report as lack of memory.
  if (part.isEmpty()) {
    return {};
  }
  QImage image =
      NewQImage(part.size(), converter.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y) {
    converter.Convert(bitmap.ConstScanLine(part.y() + y), static_cast<std::uint64_t>(part.x()),
                      static_cast<std::size_t>(part.width()),
                      reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  return image;
}

QImage ScaledToQImage(const TBitmap& bitmap, const TRowConverter& converter, QSize size) {
  if (bitmap.Empty() || size.isEmpty()) {
    return {};
  }
  QImage image = NewQImage(size, QImage::Format_ARGB32_Premultiplied);
  TPictureScaler(bitmap, converter, size.width(), size.height())
      .ScaleRows(0, size.height(), image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
  return image;
}
