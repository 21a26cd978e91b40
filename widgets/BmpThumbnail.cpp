#include "widgets/BmpThumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowConversion.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpFileSource.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpPlan.h"
#include "bmp/BmpSourceDecoder.h"
#include "bmp/FileDescriptor.h"
#include "widgets/PictureDescription.h"

namespace {

// Compressed pictures up to this many decoded bytes, in files up to this size, are decoded
// for their preview: a few milliseconds each.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{4} << 20;
// Sampled pixels of a row closer together than this are read in one go: reading the bytes
// between them costs less than another read.
constexpr std::uint64_t kMergeGap = 4096;

// Picture pixel under the centre of each of `to` thumbnail pixels along an axis of `from`.
std::vector<std::uint64_t> SamplePositions(std::uint64_t from, int to) {
  std::vector<std::uint64_t> positions(static_cast<std::size_t>(to));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = ((2 * i + 1) * from) / (2 * static_cast<std::uint64_t>(to));
  }
  return positions;
}

QImage NewThumbnail(QSize size, const TRowConverter& converter) {
  QImage image(size, converter.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) {
    throw EOutOfMemory();
  }
  return image;
}

// How the stored rows of an uncompressed layout read as colours.
TRowConverter StoredRowConverter(const TBmpPlan& plan) {
  const TBmpLayout& layout = plan.layout;
  if (layout.encoding == TBmpEncoding::kBitFields) {
    return TRowConverter(layout.bitCount, layout.masks);
  }
  if (layout.encoding == TBmpEncoding::kTwoBit || layout.bitCount <= 8) {
    return TRowConverter(layout.bitCount, ReadBmpPalette(plan, std::min(layout.bitCount, 8)));
  }
  TBitmap prototype;  // the stored rows are already in this bitmap's layout
  prototype.SetPixelFormat(layout.format);
  prototype.SetAlphaChannel(layout.alpha);
  return TRowConverter(prototype);
}

// Samples the stored rows straight from the file: for each sampled row, one read per group of
// nearby sampled pixels. Bytes the file does not hold read as zero, as the decoder leaves them.
QImage SampleStoredRows(TBmpSource& source, const TBmpPlan& plan, QSize size) {
  const TBmpLayout& layout = plan.layout;
  const TRowConverter converter = StoredRowConverter(plan);
  QImage image = NewThumbnail(size, converter);
  const auto xs = SamplePositions(static_cast<std::uint64_t>(layout.width), size.width());
  const auto ys = SamplePositions(static_cast<std::uint64_t>(layout.height), size.height());
  const auto bits = static_cast<std::uint64_t>(layout.bitCount);
  // A group starts at a multiple of 8 pixels, which always begins a byte.
  const auto startByte = [bits](std::uint64_t x) { return (x & ~std::uint64_t{7}) * bits / 8; };
  const auto endByte = [bits](std::uint64_t x) { return ((x + 1) * bits + 7) / 8; };
  std::vector<std::uint8_t> buffer;
  for (int ty = 0; ty < size.height(); ++ty) {
    const std::uint64_t y = ys[static_cast<std::size_t>(ty)];
    const std::uint64_t stored =
        layout.topDown ? y : static_cast<std::uint64_t>(layout.height) - 1 - y;
    const std::uint64_t rowOffset = layout.pixelOffset + stored * layout.stride;
    auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(ty));
    for (std::size_t first = 0; first < xs.size();) {
      std::size_t last = first;
      while (last + 1 < xs.size() && startByte(xs[last + 1]) < endByte(xs[last]) + kMergeGap) {
        ++last;
      }
      const std::uint64_t begin = startByte(xs[first]);
      buffer.assign(static_cast<std::size_t>(endByte(xs[last]) - begin), 0);
      const std::span<std::uint8_t> into(buffer);
      source.ReadInto(rowOffset + begin, std::span(&into, 1));
      const std::uint64_t base = xs[first] & ~std::uint64_t{7};
      for (std::size_t i = first; i <= last; ++i) {
        out[i] = converter.At(buffer.data(), xs[i] - base);
      }
      first = last + 1;
    }
  }
  return image;
}

QImage SampleBitmap(const TBitmap& bitmap, QSize size) {
  const TRowConverter converter(bitmap);
  QImage image = NewThumbnail(size, converter);
  const auto xs = SamplePositions(static_cast<std::uint64_t>(bitmap.Width()), size.width());
  const auto ys = SamplePositions(static_cast<std::uint64_t>(bitmap.Height()), size.height());
  for (int ty = 0; ty < size.height(); ++ty) {
    const std::uint8_t* row = bitmap.ConstScanLine(static_cast<std::int32_t>(ys[ty]));
    auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(ty));
    for (std::size_t i = 0; i < xs.size(); ++i) {
      out[i] = converter.At(row, xs[i]);
    }
  }
  return image;
}

bool IsUncompressed(TBmpEncoding encoding) {
  return encoding == TBmpEncoding::kCopy || encoding == TBmpEncoding::kTwoBit ||
         encoding == TBmpEncoding::kBitFields;
}

std::uint64_t DecodedBytes(const TBmpLayout& layout) {
  const int bits = StorageBitsPerPixel(layout.format, 32);
  return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) *
         static_cast<std::uint64_t>(bits) / 8;
}

TBmpThumbnail Thumbnail(TBmpSource& source, QSize box) {
  TBmpThumbnail thumbnail;
  if (source.Size() == 0) {
    return thumbnail;
  }
  TPixelBuffer scratch;
  const TBmpPlan plan = PlanBmp(source, scratch);
  const TBmpLayout& layout = plan.layout;
  thumbnail.pictureSize = QSize(layout.width, layout.height);
  thumbnail.description = DescribePicture(layout.width, layout.height, layout.format, layout.alpha,
                                          StorageBitsPerPixel(layout.format, 32));
  if (layout.width == 0 || layout.height == 0) {
    return thumbnail;
  }
  const QSize size = thumbnail.pictureSize.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
  // A colour profile applies to the whole decoded picture, so such a file is decoded too.
  if (IsUncompressed(layout.encoding) &&
      !HasEmbeddedProfile(plan.prefix, plan.headerOffset, plan.fileSize)) {
    thumbnail.image = SampleStoredRows(source, plan, size);
  } else if (DecodedBytes(layout) <= kDecodeBudget && source.Size() <= kDecodeBudget) {
    thumbnail.image = SampleBitmap(DecodeBmp(source), size);
  } else {
    thumbnail.result = TBmpThumbnail::TResult::kOverBudget;
    return thumbnail;
  }
  thumbnail.result = TBmpThumbnail::TResult::kPicture;
  return thumbnail;
}

}  // namespace

TBmpThumbnail ReadBmpThumbnail(const std::string& path, QSize box) {
  // As the loader opens it: read only, never blocking on a FIFO.
  const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw EInvalidGraphic("Cannot read " + path);
  }
  TBmpFileSource source(file.Get(), static_cast<std::uint64_t>(info.st_size));
  return Thumbnail(source, box);
}
