#include "view/QtImage.h"

#include <cstring>
#include <memory>

#include <QList>
#include <QRgb>

#include "bitmap/Exceptions.h"
#include "imaging/PictureScaler.h"

namespace {

template <class TOwner>
void DeleteOwner(void* owner) {
  std::unique_ptr<TOwner>(static_cast<TOwner*>(owner));
}

// A QImage over rows that `owner` keeps alive; the QImage frees the owner when its last copy
// goes.
template <class TOwner>
QImage WrapRows(std::unique_ptr<TOwner> owner, const std::uint8_t* rows, std::int32_t width,
                std::int32_t height, std::size_t stride, QImage::Format format) {
  QImage image(rows, width, height, static_cast<qsizetype>(stride), format, &DeleteOwner<TOwner>,
               owner.get());
  if (image.isNull()) {
    throw EOutOfMemory();
  }
  owner.release();
  return image;
}

QImage WrapBitmap(const TBitmap& bitmap, QImage::Format format) {
  auto owner = std::make_unique<TBitmap>(bitmap);
  const std::uint8_t* rows = owner->ConstScanLine(0);
  return WrapRows(std::move(owner), rows, bitmap.Width(), bitmap.Height(), bitmap.RowStride(),
                  format);
}

// Qt reads a palette index beyond its colour table from beyond it, so the table always has an
// entry for every index; the missing ones are black.
QImage WithPalette(QImage image, const TBitmap& bitmap, int entries) {
  QList<QRgb> table(entries, qRgb(0, 0, 0));
  const auto palette = bitmap.Palette();
  for (std::size_t i = 0; i < palette.size() && i < static_cast<std::size_t>(entries); ++i) {
    table[static_cast<qsizetype>(i)] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
  }
  image.setColorTable(table);
  return image;
}

bool FourthBytesOpaque(const TBitmap& bitmap) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ConstScanLine(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      if (row[static_cast<std::size_t>(x) * 4 + 3] != 0xFF) {
        return false;
      }
    }
  }
  return true;
}

// Qt's RGB32 must hold 0xFF in the fourth byte: drawn onto a surface with alpha, anything else
// shows as transparency. Bitmaps without alpha usually hold zero there.
QImage Opaque32(const TBitmap& bitmap) {
  if (FourthBytesOpaque(bitmap)) {
    return WrapBitmap(bitmap, QImage::Format_RGB32);
  }
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  if (image.isNull()) {
    throw EOutOfMemory();
  }
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* in = bitmap.ConstScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      QRgb pixel;
      std::memcpy(&pixel, in + static_cast<std::size_t>(x) * 4, sizeof pixel);
      out[x] = pixel | 0xFF000000u;
    }
  }
  return image;
}

}  // namespace

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) {
    return {};
  }
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
      return WithPalette(WrapBitmap(bitmap, QImage::Format_Mono), bitmap, 2);
    case TPixelFormat::pf8bit:
      return WithPalette(WrapBitmap(bitmap, QImage::Format_Indexed8), bitmap, 256);
    case TPixelFormat::pf15bit:
      return WrapBitmap(bitmap, QImage::Format_RGB555);
    case TPixelFormat::pf16bit:
      return WrapBitmap(bitmap, QImage::Format_RGB16);
    case TPixelFormat::pf24bit:
      return WrapBitmap(bitmap, QImage::Format_BGR888);
    case TPixelFormat::pf32bit:
      return bitmap.AlphaChannel() ? WrapBitmap(bitmap, QImage::Format_ARGB32) : Opaque32(bitmap);
    case TPixelFormat::pfDevice:
      if (bitmap.BitsPerPixel() == 32) {
        return Opaque32(bitmap);
      }
      break;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pfCustom:
      break;
  }
  return PartToQImage(bitmap, TRowConverter(bitmap), QRect(0, 0, bitmap.Width(), bitmap.Height()));
}

QImage PartToQImage(const TBitmap& bitmap, const TRowConverter& converter, const QRect& part) {
  if (part.isEmpty()) {
    return {};
  }
  QImage image(part.size(), converter.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) {
    throw EOutOfMemory();
  }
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
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    throw EOutOfMemory();
  }
  TPictureScaler(bitmap, converter, size.width(), size.height())
      .ScaleRows(0, size.height(), image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
  return image;
}
