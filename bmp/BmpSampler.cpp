#include "bmp/BmpSampler.h"

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/RowConversion.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpFile.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpPlan.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpRows.h"
#include "bmp/BmpSourceDecoder.h"

namespace {

// Pictures of up to this many pixels, taking up to this many bytes decoded, are decoded whole:
// the preview is then their exact area average, in a few milliseconds.
constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 22;
constexpr std::uint64_t kWholeBytes = std::uint64_t{12} << 20;
// Larger ones are sampled on a grid this many times finer than the fitted picture along each
// axis, and the preview averages the samples under each of its pixels: fine detail reads as
// its mean colour, not as one sample's, at a cost that follows the box.
constexpr std::int64_t kSamplesPerPixel = 4;
// Compressed pixels are decoded from files of up to this size, and run-length and Huffman ones
// of a larger picture a row at a time, in rows of up to this many bytes.
constexpr std::uint64_t kStreamBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kRowBytes = std::uint64_t{4} << 20;
// A file that is no bitmap, or that Load refuses, is handed whole to other readers up to this
// size.
constexpr std::uint64_t kOtherReaderBytes = std::uint64_t{16} << 20;
// Sampled pixels of a row closer together than this are read in one go: reading the bytes
// between them costs less than another read.
constexpr std::uint64_t kMergeGap = 4096;

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

// A picture of `width` x `height` pixels fitted into the box with its proportions kept, as
// large as fits (a small picture is enlarged), at least 1 x 1.
TSize FitInto(std::int64_t width, std::int64_t height, std::int32_t boxWidth,
              std::int32_t boxHeight) {
  const std::int64_t boxW = std::max(boxWidth, 0);
  const std::int64_t boxH = std::max(boxHeight, 0);
  std::int64_t w = boxH * width / height;
  std::int64_t h = boxH;
  if (w > boxW) {
    w = boxW;
    h = boxW * height / width;
  }
  return {static_cast<std::int32_t>(std::max<std::int64_t>(w, 1)),
          static_cast<std::int32_t>(std::max<std::int64_t>(h, 1))};
}

// Picture pixel under the centre of each of `to` sample pixels along an axis of `from`.
std::vector<std::uint64_t> SamplePositions(std::uint64_t from, std::int32_t to) {
  std::vector<std::uint64_t> positions(static_cast<std::size_t>(to));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = ((2 * i + 1) * from) / (2 * static_cast<std::uint64_t>(to));
  }
  return positions;
}

// The grid a picture too large to decode whole is sampled on: kSamplesPerPixel cells per pixel
// of the fitted picture along each axis, or one per picture pixel where it has fewer.
TSize GridSize(const TBmpLayout& layout, TSize fit) {
  const auto cells = [](std::int32_t pixels, std::int32_t fitted) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(pixels, kSamplesPerPixel * fitted));
  };
  return {cells(layout.width, fit.width), cells(layout.height, fit.height)};
}

// Where the sample's pixels lie in the picture, and the sample they are written to, every
// pixel of it.
class TSampleGrid {
 public:
  TSampleGrid(std::int32_t width, std::int32_t height, TSize size, bool alpha)
      : height_(static_cast<std::uint64_t>(height)),
        xs_(SamplePositions(static_cast<std::uint64_t>(width), size.width)),
        ys_(SamplePositions(height_, size.height)) {
    TBitmap prototype;
    prototype.SetPixelFormat(TPixelFormat::pf32bit);
    prototype.SetAlphaChannel(alpha);
    picture_ = prototype.BlankOfSize(size.width, size.height, TPixelFill::kAny);
  }

  const std::vector<std::uint64_t>& Xs() const { return xs_; }
  const std::vector<std::uint64_t>& Ys() const { return ys_; }
  std::uint8_t* Row(std::int32_t row) { return picture_.ScanLine(row); }

  // The sample row that picture row `y` gives, or -1 where none samples it. Sample row i lies
  // in [i * height / rows, (i + 1) * height / rows), so only one can be it.
  std::int32_t RowSampling(std::uint64_t y) const {
    const std::uint64_t i = y * ys_.size() / height_;
    return i < ys_.size() && ys_[i] == y ? static_cast<std::int32_t>(i) : -1;
  }

  // Every pixel of the sample in one colour.
  void Fill(std::uint32_t colour) {
    for (std::int32_t row = 0; row < picture_.Height(); ++row) {
      std::uint8_t* out = Row(row);
      for (std::size_t i = 0; i < xs_.size(); ++i) {
        Put(out, i, colour);
      }
    }
  }

  // Pixel i of each sampled point of a row of the picture, read by `converter`.
  void PutRow(std::int32_t row, const TRowConverter& converter, const std::uint8_t* pixels) {
    std::uint8_t* out = Row(row);
    for (std::size_t i = 0; i < xs_.size(); ++i) {
      Put(out, i, converter.At(pixels, xs_[i]));
    }
  }

  // Pixel i of a sample row gets the colour, a 0xAARRGGBB word.
  static void Put(std::uint8_t* row, std::size_t i, std::uint32_t colour) {
    std::uint8_t* p = row + 4 * i;
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
    p[3] = static_cast<std::uint8_t>(colour >> 24);
  }

  TBitmap Take() { return std::move(picture_); }

 private:
  std::uint64_t height_;
  std::vector<std::uint64_t> xs_;
  std::vector<std::uint64_t> ys_;
  TBitmap picture_;
};

// How the stored rows of an uncompressed layout read as colours, and the rows a run-coded one
// decodes to, which are stored rows of its bit count too.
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
// nearby sampled pixels. Pixels the file does not hold whole read as zero, as the decoder leaves
// them.
TBitmap SampleStoredRows(TBmpSource& source, const TBmpPlan& plan, TSize size) {
  const TBmpLayout& layout = plan.layout;
  const TRowConverter converter = StoredRowConverter(plan);
  TSampleGrid grid(layout.width, layout.height, size, converter.HasAlpha());
  const std::vector<std::uint64_t>& xs = grid.Xs();
  const auto bits = static_cast<std::uint64_t>(layout.bitCount);
  // A group starts at a multiple of 8 pixels, which always begins a byte.
  const auto startByte = [bits](std::uint64_t x) { return (x & ~std::uint64_t{7}) * bits / 8; };
  const auto endByte = [bits](std::uint64_t x) { return ((x + 1) * bits + 7) / 8; };
  std::vector<std::uint8_t> buffer;
  for (std::int32_t row = 0; row < size.height; ++row) {
    const std::uint64_t stored = MapStoredRow(layout, grid.Ys()[static_cast<std::size_t>(row)]);
    const std::uint64_t rowOffset = StoredRowOffset(layout, stored);
    std::uint8_t* out = grid.Row(row);
    for (std::size_t first = 0; first < xs.size();) {
      std::size_t last = first;
      while (last + 1 < xs.size() && startByte(xs[last + 1]) < endByte(xs[last]) + kMergeGap) {
        ++last;
      }
      const std::uint64_t begin = startByte(xs[first]);
      buffer.resize(static_cast<std::size_t>(endByte(xs[last]) - begin));
      const std::span<std::uint8_t> into(buffer);
      const std::uint64_t got = source.ReadInto(rowOffset + begin, std::span(&into, 1));
      const std::uint64_t base = xs[first] & ~std::uint64_t{7};
      const std::size_t held = PixelsHeld(layout, base, static_cast<std::size_t>(got));
      std::fill(buffer.begin() + static_cast<std::ptrdiff_t>((held * bits + 7) / 8), buffer.end(),
                0);
      for (std::size_t i = first; i <= last; ++i) {
        TSampleGrid::Put(out, i, converter.At(buffer.data(), xs[i] - base));
      }
      first = last + 1;
    }
  }
  return grid.Take();
}

// The decoded rows of a run-coded picture, one at a time: those the grid samples are painted
// into one zero-filled row and sampled when the decoder moves on; the others are not painted.
class TSampledRows final : public TBmpRowSink {
 public:
  TSampledRows(TSampleGrid& grid, const TRowConverter& converter, std::size_t rowBytes)
      : grid_(grid), converter_(converter), row_(rowBytes, 0) {}

  std::uint8_t* Row(std::int32_t row) override {
    Finish();
    pending_ = grid_.RowSampling(static_cast<std::uint64_t>(row));
    if (pending_ < 0) {
      return nullptr;
    }
    std::fill(row_.begin(), row_.end(), 0);
    return row_.data();
  }

  // Samples the row painted last.
  void Finish() {
    if (pending_ >= 0) {
      grid_.PutRow(pending_, converter_, row_.data());
      pending_ = -1;
    }
  }

 private:
  TSampleGrid& grid_;
  const TRowConverter& converter_;
  std::vector<std::uint8_t> row_;
  std::int32_t pending_ = -1;
};

// Samples a run-coded picture as it decodes. Rows no code paints keep their zero pixels.
TBitmap SampleRunCodedRows(TBmpSource& source, const TBmpPlan& plan, TSize size,
                           std::size_t rowBytes) {
  const TRowConverter converter = StoredRowConverter(plan);
  TSampleGrid grid(plan.layout.width, plan.layout.height, size, converter.HasAlpha());
  const std::vector<std::uint8_t> zeros(rowBytes, 0);
  grid.Fill(converter.At(zeros.data(), 0));
  TSampledRows rows(grid, converter, rowBytes);
  DecodeRunCodedRows(plan.layout, source, rows);
  rows.Finish();
  return grid.Take();
}

// Stored rows whose pixels the row converter reads as they are (64-bit ones are encoded first).
bool IsUncompressed(TBmpEncoding encoding) {
  return HasStoredRows(encoding) && encoding != TBmpEncoding::kFixed64;
}

// The bytes of a decoded row, and of the whole decoded picture; an embedded stream may say it
// has alpha.
std::uint64_t DecodedRowBytes(const TBmpLayout& layout) {
  const int bits = IsEmbeddedStream(layout.encoding) ? 32 : StorageBitsPerPixel(layout.format, 32);
  return (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(bits) + 31) / 32 *
         4;
}

std::uint64_t DecodedBytes(const TBmpLayout& layout) {
  return DecodedRowBytes(layout) * static_cast<std::uint64_t>(layout.height);
}

// Whether the picture is decoded whole for its sample: small enough, and, where its pixels are
// compressed, in a file small enough to decode.
bool DecodedWhole(const TBmpLayout& layout, std::uint64_t fileSize) {
  const bool compressed = IsRunCoded(layout.encoding) || IsEmbeddedStream(layout.encoding);
  return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) <=
             kWholePixels &&
         DecodedBytes(layout) <= kWholeBytes && (!compressed || fileSize <= kStreamBytes);
}

// The file's bytes for other readers, where it holds few enough; none where it cannot be read.
std::vector<std::uint8_t> OtherReadersBytes(TBmpSource& source) {
  std::vector<std::uint8_t> bytes;
  if (source.Size() <= kOtherReaderBytes) {
    bytes.resize(static_cast<std::size_t>(source.Size()));
    const std::span<std::uint8_t> into(bytes);
    try {
      bytes.resize(static_cast<std::size_t>(source.ReadInto(0, std::span(&into, 1))));
    } catch (const std::system_error&) {
      bytes.clear();
    }
  }
  return bytes;
}

void Declare(TBmpSample& sample, std::int32_t width, std::int32_t height, TPixelFormat format,
             bool alpha) {
  sample.width = width;
  sample.height = height;
  sample.format = format;
  sample.alpha = alpha;
  sample.bitsPerPixel = StorageBitsPerPixel(format, 32);
}

TBmpSample Sample(TBmpSource& source, std::int32_t boxWidth, std::int32_t boxHeight) {
  TBmpSample sample;
  if (source.Size() == 0) {
    sample.kind = TBmpSample::TKind::kEmpty;
    return sample;
  }
  TPixelBuffer scratch;
  if (!BeginsAsBmpFile(source.Read(0, 2, scratch))) {
    sample.bytes = OtherReadersBytes(source);
    return sample;
  }
  const TBmpPlan plan = PlanBmp(source, scratch);
  const TBmpLayout& layout = plan.layout;
  Declare(sample, layout.width, layout.height, layout.format, layout.alpha);
  const TSize fit = FitInto(layout.width, layout.height, boxWidth, boxHeight);
  // A colour profile applies to the whole decoded picture.
  const bool profiled = HasEmbeddedProfile(plan.prefix, plan.fileSize);
  if (DecodedWhole(layout, plan.fileSize)) {
    // An embedded stream says its own format; refusals come as Load's.
    sample.picture = DecodeBmp(source);
    Declare(sample, sample.picture.Width(), sample.picture.Height(), sample.picture.PixelFormat(),
            sample.picture.AlphaChannel());
  } else if (IsUncompressed(layout.encoding) && !profiled) {
    sample.picture = SampleStoredRows(source, plan, GridSize(layout, fit));
  } else if (IsRunCoded(layout.encoding) && !profiled && plan.fileSize <= kStreamBytes &&
             DecodedRowBytes(layout) <= kRowBytes) {
    sample.picture = SampleRunCodedRows(source, plan, GridSize(layout, fit),
                                        static_cast<std::size_t>(DecodedRowBytes(layout)));
  } else {
    sample.kind = TBmpSample::TKind::kPastBudget;
    return sample;
  }
  sample.fitWidth = fit.width;
  sample.fitHeight = fit.height;
  sample.kind = TBmpSample::TKind::kSampled;
  return sample;
}

}  // namespace

TBmpSample SampleBmpFile(const std::string& path, std::int32_t boxWidth, std::int32_t boxHeight) {
  TBmpSample sample;
  bool refusedForContents = false;
  std::vector<std::uint8_t> refusedBytes;
  try {
    ReadBmpFile(path, [&](TBmpSource& source) {
      try {
        sample = Sample(source, boxWidth, boxHeight);
      } catch (const EInvalidGraphic&) {
        refusedForContents = true;
        refusedBytes = OtherReadersBytes(source);
        throw;
      }
    });
  } catch (const EInvalidGraphic& e) {
    sample = TBmpSample();
    sample.kind = TBmpSample::TKind::kRefused;
    sample.reason = e.Message();
    sample.unreadable = !refusedForContents;
    sample.bytes = std::move(refusedBytes);
  }
  return sample;
}
