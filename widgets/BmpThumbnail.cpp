#include "widgets/BmpThumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/RowConversion.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpFileSource.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"

namespace {

// Compressed pictures up to this many decoded bytes, in files up to this size, are decoded
// for their preview: a few milliseconds each.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{4} << 20;
// Sampled pixels of a row closer together than this are read in one go: reading the bytes
// between them costs less than another read.
constexpr std::uint64_t kMergeGap = 4096;

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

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

// The layout's palette as the decoder pads it: black for every index the file leaves out.
std::vector<TPaletteEntry> ReadPalette(std::span<const std::uint8_t> prefix,
                                       const TBmpLayout& layout) {
  std::vector<TPaletteEntry> palette(std::size_t{1} << std::min(layout.bitCount, 8));
  const std::uint64_t room =
      prefix.size() - std::min<std::uint64_t>(prefix.size(), layout.paletteOffset);
  const std::uint64_t count = std::min<std::uint64_t>(
      {layout.paletteCount, room / static_cast<std::uint64_t>(layout.paletteEntrySize),
       palette.size()});
  const std::uint8_t* p = prefix.data() + layout.paletteOffset;
  for (std::uint64_t i = 0; i < count; ++i, p += layout.paletteEntrySize) {
    palette[i] = {p[2], p[1], p[0]};
  }
  return palette;
}

// How the stored rows of an uncompressed layout read as colours.
TRowConverter StoredRowConverter(std::span<const std::uint8_t> prefix, const TBmpLayout& layout) {
  if (layout.encoding == TBmpEncoding::kBitFields) {
    return TRowConverter(layout.bitCount, layout.masks);
  }
  if (layout.encoding == TBmpEncoding::kTwoBit || layout.bitCount <= 8) {
    return TRowConverter(layout.bitCount, ReadPalette(prefix, layout));
  }
  TBitmap prototype;  // the stored rows are already in this bitmap's layout
  prototype.SetPixelFormat(layout.format);
  prototype.SetAlphaChannel(layout.alpha);
  return TRowConverter(prototype);
}

// Samples the stored rows straight from the file: for each sampled row, one read per group of
// nearby sampled pixels. Bytes the file does not hold read as zero, as the decoder leaves them.
QImage SampleStoredRows(TBmpSource& source, std::span<const std::uint8_t> prefix,
                        const TBmpLayout& layout, QSize size) {
  const TRowConverter converter = StoredRowConverter(prefix, layout);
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
  const int bits = layout.format == TPixelFormat::pf4bit    ? 4
                   : layout.format == TPixelFormat::pf8bit  ? 8
                   : layout.format == TPixelFormat::pf24bit ? 24
                                                            : 32;
  return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) *
         static_cast<std::uint64_t>(bits) / 8;
}

TBmpThumbnail Thumbnail(TBmpSource& source, QSize box) {
  TBmpThumbnail thumbnail;
  if (source.Size() == 0) {
    return thumbnail;
  }
  TPixelBuffer scratch;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kBmpPrefixBytes));
  const std::span<const std::uint8_t> prefix = source.Read(0, wanted, scratch);
  const std::uint64_t fileSize = prefix.size() < wanted ? prefix.size() : source.Size();
  const TBmpLayout layout = ValidateBmp(ParseBmpHeaders(prefix, fileSize));
  thumbnail.pictureSize = QSize(layout.width, layout.height);
  if (layout.width == 0 || layout.height == 0) {
    return thumbnail;
  }
  const QSize size = thumbnail.pictureSize.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
  if (IsUncompressed(layout.encoding)) {
    thumbnail.image = SampleStoredRows(source, prefix, layout, size);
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
