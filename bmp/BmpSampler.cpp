#include "bmp/BmpSampler.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/RowConversion.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpFile.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpPlan.h"
#include "bmp/BmpRows.h"
#include "bmp/BmpSourceDecoder.h"

namespace {

// Compressed pictures up to this many decoded bytes, in files up to this size, are decoded
// for their sample: a few milliseconds each.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{4} << 20;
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

// Where the sample's pixels lie in the picture, and the sample they are written to, every
// pixel of it.
class TSampleGrid {
 public:
  TSampleGrid(std::int32_t width, std::int32_t height, TSize size, bool alpha)
      : xs_(SamplePositions(static_cast<std::uint64_t>(width), size.width)),
        ys_(SamplePositions(static_cast<std::uint64_t>(height), size.height)) {
    TBitmap prototype;
    prototype.SetPixelFormat(TPixelFormat::pf32bit);
    prototype.SetAlphaChannel(alpha);
    picture_ = prototype.BlankOfSize(size.width, size.height, TPixelFill::kAny);
  }

  const std::vector<std::uint64_t>& Xs() const { return xs_; }
  const std::vector<std::uint64_t>& Ys() const { return ys_; }
  std::uint8_t* Row(std::int32_t row) { return picture_.ScanLine(row); }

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
  std::vector<std::uint64_t> xs_;
  std::vector<std::uint64_t> ys_;
  TBitmap picture_;
};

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

TBitmap SampleBitmap(const TBitmap& bitmap, TSize size) {
  const TRowConverter converter(bitmap);
  TSampleGrid grid(bitmap.Width(), bitmap.Height(), size, converter.HasAlpha());
  for (std::int32_t row = 0; row < size.height; ++row) {
    const std::uint8_t* pixels =
        bitmap.ConstScanLine(static_cast<std::int32_t>(grid.Ys()[static_cast<std::size_t>(row)]));
    std::uint8_t* out = grid.Row(row);
    for (std::size_t i = 0; i < grid.Xs().size(); ++i) {
      TSampleGrid::Put(out, i, converter.At(pixels, grid.Xs()[i]));
    }
  }
  return grid.Take();
}

// Stored rows whose pixels the row converter reads as they are (64-bit ones are encoded first).
bool IsUncompressed(TBmpEncoding encoding) {
  return HasStoredRows(encoding) && encoding != TBmpEncoding::kFixed64;
}

std::uint64_t DecodedBytes(const TBmpLayout& layout) {
  const int bits = StorageBitsPerPixel(layout.format, 32);
  return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) *
         static_cast<std::uint64_t>(bits) / 8;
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
    return sample;
  }
  const TBmpPlan plan = PlanBmp(source, scratch);
  const TBmpLayout& layout = plan.layout;
  Declare(sample, layout.width, layout.height, layout.format, layout.alpha);
  const TSize size = FitInto(layout.width, layout.height, boxWidth, boxHeight);
  // A colour profile applies to the whole decoded picture, so such a file is decoded too.
  if (IsUncompressed(layout.encoding) && !HasEmbeddedProfile(plan.prefix, plan.fileSize)) {
    sample.picture = SampleStoredRows(source, plan, size);
  } else if (DecodedBytes(layout) <= kDecodeBudget && source.Size() <= kDecodeBudget) {
    // An embedded stream says its own format; refusals come as Load's.
    const TBitmap decoded = DecodeBmp(source);
    Declare(sample, decoded.Width(), decoded.Height(), decoded.PixelFormat(),
            decoded.AlphaChannel());
    sample.picture = SampleBitmap(decoded, size);
  } else {
    sample.kind = TBmpSample::TKind::kPastBudget;
    return sample;
  }
  sample.kind = TBmpSample::TKind::kSampled;
  return sample;
}

}  // namespace

TBmpSample SampleBmpFile(const std::string& path, std::int32_t boxWidth, std::int32_t boxHeight) {
  TBmpSample sample;
  try {
    ReadBmpFile(path, [&](TBmpSource& source) { sample = Sample(source, boxWidth, boxHeight); });
  } catch (const EInvalidGraphic& e) {
    sample = TBmpSample();
    sample.kind = TBmpSample::TKind::kRefused;
    sample.reason = e.Message();
  }
  return sample;
}
