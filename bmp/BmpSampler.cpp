#include "bmp/BmpSampler.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bitmap/RowConversion.h"
#include "bitmap/RowStride.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpFile.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpPlan.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpRows.h"
#include "bmp/BmpRunCoded.h"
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
// A grid of stored rows reads at most this much, or one row for each fitted row where that
// takes more: wide rows are sampled on fewer grid rows.
constexpr std::uint64_t kReadBytes = std::uint64_t{8} << 20;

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

// The grid a picture too large to decode whole is sampled on: kSamplesPerPixel cells per pixel
// of the fitted picture along each axis, or one per picture pixel where it has fewer.
TSize GridSize(const TBmpLayout& layout, TSize fit) {
  const auto cells = [](std::int32_t pixels, std::int32_t fitted) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(pixels, kSamplesPerPixel * fitted));
  };
  return {cells(layout.width, fit.width), cells(layout.height, fit.height)};
}

// Where the sample's pixels lie in the picture, and the grid they are written to, every pixel
// of it: in the loaded picture's own layout where the rows they come from are in it too (stored
// rows copied as they are, decoded rows), as colours otherwise.
class TSampleGrid {
 public:
  // Cells at `xs` across and `rows` down a picture of `height` rows.
  TSampleGrid(std::vector<std::uint64_t> xs, std::int32_t height, std::int32_t rows,
              const TBitmap& prototype)
      : xs_(std::move(xs)),
        ys_(SampleBmpPositions(static_cast<std::uint64_t>(height), rows)),
        bits_(prototype.BitsPerPixel()),
        picture_(prototype.BlankOfSize(static_cast<std::int32_t>(xs_.size()), rows)) {}

  const std::vector<std::uint64_t>& Ys() const { return ys_; }
  std::uint8_t* Row(std::int32_t row) { return picture_.ScanLine(row); }

  // The grid row that picture row `y` gives, or -1 where none samples it.
  std::int32_t RowSampling(std::uint64_t y) const {
    const auto at = std::lower_bound(ys_.begin(), ys_.end(), y);
    return at != ys_.end() && *at == y ? static_cast<std::int32_t>(at - ys_.begin()) : -1;
  }

  // Cells first .. last of grid row `out` get their pixels of `pixels`, a row in the grid's
  // layout that begins at picture pixel `base` (on a whole byte). Grid rows start zero-filled,
  // and each cell is written once.
  void Gather(const std::uint8_t* pixels, std::uint64_t base, std::size_t first, std::size_t last,
              std::uint8_t* out) const {
    if (bits_ >= 8) {
      const auto bytes = static_cast<std::size_t>(bits_ / 8);
      for (std::size_t i = first; i <= last; ++i) {
        std::memcpy(out + i * bytes, pixels + (xs_[i] - base) * bytes, bytes);
      }
      return;
    }
    // Indices of 1 or 4 bits, leftmost pixel in the most significant bits, gathered a byte of
    // the grid row at a time.
    const auto bits = static_cast<unsigned>(bits_);
    const unsigned mask = (1u << bits) - 1;
    unsigned byte = 0;
    for (std::size_t i = first; i <= last; ++i) {
      const std::uint64_t from = (xs_[i] - base) * bits;
      const std::uint64_t to = i * bits;
      byte |= ((pixels[from / 8] >> (8 - bits - from % 8)) & mask) << (8 - bits - to % 8);
      if ((to + bits) % 8 == 0 || i == last) {
        out[to / 8] = static_cast<std::uint8_t>(out[to / 8] | byte);
        byte = 0;
      }
    }
  }

  // The grid row's cells of `pixels`, a whole picture row in the grid's layout.
  void GatherRow(std::int32_t row, const std::uint8_t* pixels) {
    Gather(pixels, 0, 0, xs_.size() - 1, Row(row));
  }

  // Pixel i of a grid row of colours gets the colour, a 0xAARRGGBB word.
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
  int bits_;
  TBitmap picture_;
};

// A grid of colours.
TBitmap ColourPrototype(bool alpha) {
  TBitmap prototype;
  prototype.SetPixelFormat(TPixelFormat::pf32bit);
  prototype.SetAlphaChannel(alpha);
  return prototype;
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
// nearby sampled pixels. Pixels the file does not hold whole read as zero, as the decoder leaves
// them.
TBitmap SampleStoredRows(TBmpSource& source, const TBmpPlan& plan, TSize fit) {
  const TBmpLayout& layout = plan.layout;
  const TSize most = GridSize(layout, fit);
  std::vector<std::uint64_t> xs =
      SampleBmpPositions(static_cast<std::uint64_t>(layout.width), most.width);
  const auto bits = static_cast<std::uint64_t>(layout.bitCount);
  // A group starts at a multiple of 8 pixels, which always begins a byte.
  const auto startByte = [bits](std::uint64_t x) { return (x & ~std::uint64_t{7}) * bits / 8; };
  const auto endByte = [bits](std::uint64_t x) { return ((x + 1) * bits + 7) / 8; };
  // The groups, the same for every row: the cell each begins with; and what they read.
  std::vector<std::size_t> groups;
  std::uint64_t rowBytes = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i == 0 || startByte(xs[i]) >= endByte(xs[i - 1]) + kMergeGap) {
      groups.push_back(i);
    }
    if (i + 1 == xs.size() || startByte(xs[i + 1]) >= endByte(xs[i]) + kMergeGap) {
      rowBytes += endByte(xs[i]) - startByte(xs[groups.back()]);
    }
  }
  groups.push_back(xs.size());
  // Down the picture, as many rows as the budget of reading allows, one per fitted row at least.
  const std::int32_t fewest = std::min(layout.height, fit.height);
  const auto rows = static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(kReadBytes / rowBytes, static_cast<std::uint64_t>(fewest),
                                static_cast<std::uint64_t>(most.height)));
  // Rows stored as the picture loads are copied as they are; others become colours.
  const bool copied = layout.encoding == TBmpEncoding::kCopy;
  const TRowConverter converter = StoredRowConverter(plan);
  TSampleGrid grid(xs, layout.height, rows,
                   copied ? BlankBmpBitmap(plan) : ColourPrototype(converter.HasAlpha()));
  std::vector<std::uint8_t> buffer;
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::uint64_t stored = MapStoredRow(layout, grid.Ys()[static_cast<std::size_t>(row)]);
    const std::uint64_t rowOffset = StoredRowOffset(layout, stored);
    std::uint8_t* out = grid.Row(row);
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
      const std::size_t first = groups[g];
      const std::size_t last = groups[g + 1] - 1;
      const std::uint64_t begin = startByte(xs[first]);
      buffer.resize(static_cast<std::size_t>(endByte(xs[last]) - begin));
      const std::span<std::uint8_t> into(buffer);
      const std::uint64_t got = source.ReadInto(rowOffset + begin, std::span(&into, 1));
      const std::uint64_t base = xs[first] & ~std::uint64_t{7};
      const std::size_t held = PixelsHeld(layout, base, static_cast<std::size_t>(got));
      std::fill(buffer.begin() + static_cast<std::ptrdiff_t>((held * bits + 7) / 8), buffer.end(),
                0);
      if (copied) {
        grid.Gather(buffer.data(), base, first, last, out);
      } else {
        for (std::size_t i = first; i <= last; ++i) {
          TSampleGrid::Put(out, i, converter.At(buffer.data(), xs[i] - base));
        }
      }
    }
  }
  return grid.Take();
}

// The decoded rows of a run-coded picture, one at a time: those the grid samples are painted
// into one zero-filled row and sampled when the decoder moves on; the others are not painted.
class TSampledRows final : public TBmpRowSink {
 public:
  TSampledRows(TSampleGrid& grid, std::size_t rowBytes) : grid_(grid), row_(rowBytes, 0) {}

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
      grid_.GatherRow(pending_, row_.data());
      pending_ = -1;
    }
  }

 private:
  TSampleGrid& grid_;
  std::vector<std::uint8_t> row_;
  std::int32_t pending_ = -1;
};

// Samples a run-coded picture as it decodes. Rows no code paints keep their zero pixels.
TBitmap SampleRunCodedRows(TBmpSource& source, const TBmpPlan& plan, TSize size,
                           std::size_t rowBytes) {
  TSampleGrid grid(SampleBmpPositions(static_cast<std::uint64_t>(plan.layout.width), size.width),
                   plan.layout.height, size.height, BlankBmpBitmap(plan));
  TSampledRows rows(grid, rowBytes);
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
  return RowStrideFor(layout.width, bits);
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
    sample.picture = SampleStoredRows(source, plan, fit);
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

// The van der Corput sequence, as fractions of 2^32: the low 32 bits of i reversed.
std::uint64_t SpreadPlace(std::uint64_t i) {
  std::uint64_t place = 0;
  for (int bit = 0; bit < 32; ++bit) {
    place |= ((i >> bit) & 1u) << (31 - bit);
  }
  return place;
}

}  // namespace

std::vector<std::uint64_t> SampleBmpPositions(std::uint64_t pixels, std::int32_t cells) {
  const auto count = static_cast<std::uint64_t>(cells);
  std::vector<std::uint64_t> positions(static_cast<std::size_t>(cells));
  for (std::uint64_t pair = 0; 2 * pair < count; ++pair) {
    const std::uint64_t first = 2 * pair;
    const std::uint64_t begin = first * pixels / count;
    const std::uint64_t end = std::min(first + 2, count) * pixels / count;
    // Shares hold a pixel at least, so a pair's two hold two.
    if (first + 1 < count) {
      const std::uint64_t at = begin + (((end - begin - 1) * SpreadPlace(pair)) >> 32);
      positions[static_cast<std::size_t>(first)] = at;
      positions[static_cast<std::size_t>(first + 1)] = at + 1;
    } else {
      positions[static_cast<std::size_t>(first)] =
          begin + (((end - begin) * SpreadPlace(pair)) >> 32);
    }
  }
  return positions;
}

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
