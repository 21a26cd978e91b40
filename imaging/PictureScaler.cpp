#include "imaging/PictureScaler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "bitmap/Exceptions.h"

// Colours are handled as the bytes of 0xAARRGGBB words: blue first.
static_assert(std::endian::native == std::endian::little);

namespace {

// The two loops that touch every byte of a reduced picture, built for AVX2 as well where the
// processor has it.
[[gnu::target_clones("avx2", "default")]] void AddBytes(std::uint16_t* out,
                                                        const std::uint8_t* bytes,
                                                        std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint16_t>(out[i] + bytes[i]);
  }
}

[[gnu::target_clones("avx2", "default")]] void AddWeightedBytes(std::uint32_t* out,
                                                                const std::uint8_t* bytes,
                                                                std::size_t count,
                                                                std::uint32_t weight) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] += weight * bytes[i];
  }
}

void AddWeightedBytes(std::uint64_t* out, const std::uint8_t* bytes, std::size_t count,
                      std::uint64_t weight) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] += weight * bytes[i];
  }
}

std::uint32_t Premultiplied(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  if (alpha == 255) {
    return argb;
  }
  const auto times = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return alpha << 24 | times((argb >> 16) & 0xFF) << 16 | times((argb >> 8) & 0xFF) << 8 |
         times(argb & 0xFF);
}

// Which picture pixels make one screen pixel along an axis, and how much of each: `first` and
// `last` with their weights, all between them with the axis's full weight.
struct TCover {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t firstWeight = 0;
  std::uint64_t lastWeight = 0;
};

// One axis of `from` picture pixels shown on `to` screen pixels. Reducing, screen pixel i
// covers [i * from, (i + 1) * from) and picture pixel s covers [s * to, (s + 1) * to), in
// units of 1/(from * to) of the axis, so every weight is a whole number and the weights of a
// screen pixel add up to `from`. Enlarging, each screen pixel repeats the picture pixel under
// its centre, with weight 1.
class TAxis {
 public:
  TAxis(std::uint64_t from, std::uint64_t to) : from_(from), to_(to) {}

  bool Reduces() const { return from_ > to_; }
  std::uint64_t FullWeight() const { return to_; }
  std::uint64_t TotalWeight() const { return Reduces() ? from_ : 1; }

  TCover Cover(std::uint64_t i) const {
    if (!Reduces()) {
      const std::uint64_t s = ((2 * i + 1) * from_) / (2 * to_);
      return {s, s, 1, 0};
    }
    const std::uint64_t start = i * from_;
    const std::uint64_t end = start + from_;
    TCover cover;
    cover.first = start / to_;
    cover.last = (end - 1) / to_;
    cover.firstWeight = std::min(end, (cover.first + 1) * to_) - start;
    cover.lastWeight = cover.last > cover.first ? end - cover.last * to_ : 0;
    return cover;
  }

 private:
  std::uint64_t from_;
  std::uint64_t to_;
};

std::uint32_t Channel(double sum, double scale) {
  return static_cast<std::uint32_t>(std::min(255.0, std::floor(sum * scale + 0.5)));
}

}  // namespace

// The work of a scaler, for sums of one width.
class TPictureScaler::TRows {
 public:
  virtual ~TRows() = default;
  virtual void Scale(int y0, int y1, std::uint8_t* out, std::size_t stride) = 0;
};

namespace {

// The rows of each screen row are added up first, byte by byte across a strip of the row
// (straight from the bitmap where a pixel's bytes are its channels, a byte per pixel for 1-bit
// indices, converted to premultiplied colours otherwise), then the strip's sums are gathered
// into screen columns. A picture row on the border of two screen rows is added to both with
// their shares in the one pass that reads it; enlarging, a screen row is its one picture row.
// A picture wider than a strip is gone through strip by strip, each over every screen row
// asked for, whose sums wait until the last strip is in.
template <class TAcc>
class TStripScaler final : public TPictureScaler::TRows {
 public:
  TStripScaler(const TBitmap& bitmap, const TRowConverter& converter, int width, int height)
      : bitmap_(bitmap),
        converter_(converter),
        across_(static_cast<std::uint64_t>(bitmap.Width()), static_cast<std::uint64_t>(width)),
        down_(static_cast<std::uint64_t>(bitmap.Height()), static_cast<std::uint64_t>(height)),
        raw_(converter.Kind() == TRowConverter::TKind::kBgr24 ||
             converter.Kind() == TRowConverter::TKind::kBgrx32),
        oneBit_(converter.Kind() == TRowConverter::TKind::kPaletted &&
                converter.BitsPerPixel() == 1),
        pixelBytes_(converter.Kind() == TRowConverter::TKind::kBgr24 ? 3
                    : oneBit_                                        ? 1
                                                                     : 4),
        strip_(std::min<std::uint64_t>(static_cast<std::uint64_t>(bitmap.Width()), kStripPixels)) {
    if (oneBit_) {
      for (std::size_t byte = 0; byte < bitBytes_.size(); ++byte) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
          bitBytes_[byte] |= std::uint64_t{(byte >> (7 - bit)) & 1u} << (8 * bit);
        }
      }
    }
    columns_.resize(static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      columns_[x] = across_.Cover(x);
    }
    const auto stripBytes = static_cast<std::size_t>(strip_) * pixelBytes_;
    current_.assign(stripBytes, 0);
    next_.assign(stripBytes, 0);
    inner_.assign(stripBytes, 0);
    narrow_.assign(stripBytes, 0);
    if (oneBit_) {
      expanded_.resize(static_cast<std::size_t>(strip_) + 8);
    } else if (!raw_) {
      converted_.resize(static_cast<std::size_t>(strip_));
    }
  }

  void Scale(int y0, int y1, std::uint8_t* out, std::size_t stride) override {
    const auto width = static_cast<std::uint64_t>(bitmap_.Width());
    const bool oneStrip = strip_ == width;
    const std::size_t cells = columns_.size() * 4;
    const auto rows = static_cast<std::size_t>(y1 - y0);
    sums_.assign(oneStrip ? cells : cells * rows, 0.0);
    const auto outRow = [out, stride, y0](int y) {
      return reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y - y0) * stride);
    };
    for (std::uint64_t x0 = 0; x0 < width; x0 += strip_) {
      const std::uint64_t n = std::min(strip_, width - x0);
      std::fill(next_.begin(), next_.end(), TAcc{0});
      for (int y = y0; y < y1; ++y) {
        double* sums = sums_.data() + (oneStrip ? 0 : cells * static_cast<std::size_t>(y - y0));
        if (RepeatsRowAbove(y, y0)) {
          // Enlarging: the same picture row again, whose sums the row above holds; across
          // strips, it is written from there once the last strip is in.
          if (oneStrip) {
            WriteRow(outRow(y), sums);
          }
          continue;
        }
        const TCover cover = down_.Cover(static_cast<std::uint64_t>(y));
        current_.swap(next_);
        std::fill(next_.begin(), next_.end(), TAcc{0});
        std::fill(inner_.begin(), inner_.end(), TAcc{0});
        // The first screen row asked for adds its first picture row's share itself.
        AddRows(cover, x0, n, y > y0);
        if (oneStrip) {
          std::fill(sums, sums + cells, 0.0);
        }
        GatherColumns(x0, n, sums);
        if (oneStrip) {
          WriteRow(outRow(y), sums);
        }
      }
    }
    if (!oneStrip) {
      const double* sums = sums_.data();
      for (int y = y0; y < y1; ++y) {
        if (!RepeatsRowAbove(y, y0)) {
          sums = sums_.data() + cells * static_cast<std::size_t>(y - y0);
        }
        WriteRow(outRow(y), sums);
      }
    }
  }

 private:
  static constexpr std::uint64_t kStripPixels = 65536;

  // Whether screen row y, enlarged, shows the picture row of the row above it, which this run
  // of rows from y0 holds too.
  bool RepeatsRowAbove(int y, int y0) const {
    return !down_.Reduces() && y > y0 &&
           down_.Cover(static_cast<std::uint64_t>(y)).first ==
               down_.Cover(static_cast<std::uint64_t>(y - 1)).first;
  }
  static constexpr int kNarrowRows = 257;

  // The screen row's picture rows: its inner rows, of full weight, added plainly into inner_
  // (the weight is applied once, when gathering); its border rows weighted into current_, and
  // the share of its last row that belongs to the next screen row into next_. Its first row's
  // share came with the screen row before, where that was scaled just before it (`follows`).
  void AddRows(const TCover& cover, std::uint64_t x0, std::uint64_t n, bool follows) {
    if (!down_.Reduces()) {
      Add(current_, StripBytes(cover.first, x0, n), n, 1);
      return;
    }
    const std::uint64_t full = down_.FullWeight();
    const bool carried = follows && cover.firstWeight < full;
    if (!carried) {
      Add(current_, StripBytes(cover.first, x0, n), n, cover.firstWeight);
    }
    for (std::uint64_t s = cover.first + 1; s < cover.last; ++s) {
      AddPlain(StripBytes(s, x0, n), n);
    }
    const std::uint8_t* last = StripBytes(cover.last, x0, n);
    Add(current_, last, n, cover.lastWeight);
    if (cover.lastWeight < full) {
      Add(next_, last, n, full - cover.lastWeight);
    }
  }

  // Plain sums go through 16-bit counters first, which hold 257 rows of bytes: half the
  // traffic of wider ones on the pass that touches every byte of the picture.
  void AddPlain(const std::uint8_t* bytes, std::uint64_t n) {
    if (narrowRows_ == kNarrowRows) {
      FlushNarrow();
    }
    AddBytes(narrow_.data(), bytes, static_cast<std::size_t>(n) * pixelBytes_);
    ++narrowRows_;
  }

  void FlushNarrow() {
    if (narrowRows_ == 0) {
      return;
    }
    for (std::size_t i = 0; i < narrow_.size(); ++i) {
      inner_[i] += narrow_[i];
    }
    std::fill(narrow_.begin(), narrow_.end(), std::uint16_t{0});
    narrowRows_ = 0;
  }

  const std::uint8_t* StripBytes(std::uint64_t y, std::uint64_t x0, std::uint64_t n) {
    const std::uint8_t* row = bitmap_.ConstScanLine(static_cast<std::int32_t>(y));
    if (raw_) {
      return row + x0 * pixelBytes_;
    }
    if (oneBit_) {
      // Each bit to a byte of 0 or 1, eight at a time; strips start on whole bytes.
      const std::uint8_t* bits = row + x0 / 8;
      std::uint8_t* out = expanded_.data();
      for (std::uint64_t i = 0; i < (n + 7) / 8; ++i, out += 8) {
        std::memcpy(out, &bitBytes_[bits[i]], 8);
      }
      return expanded_.data();
    }
    converter_.Convert(row, x0, static_cast<std::size_t>(n), converted_.data());
    if (converter_.HasAlpha()) {
      for (std::uint32_t& colour : converted_) {
        colour = Premultiplied(colour);
      }
    }
    return reinterpret_cast<const std::uint8_t*>(converted_.data());
  }

  void Add(std::vector<TAcc>& acc, const std::uint8_t* bytes, std::uint64_t n,
           std::uint64_t weight) {
    AddWeightedBytes(acc.data(), bytes, static_cast<std::size_t>(n) * pixelBytes_,
                     static_cast<TAcc>(weight));
  }

  // Each screen column's share of the strip [x0, x0 + n), weighted across, into `sums`. The
  // sums stay whole numbers below 255 * width * height of the picture, which 64 bits hold for
  // any picture memory can hold.
  void GatherColumns(std::uint64_t x0, std::uint64_t n, double* sums) {
    FlushNarrow();
    const auto count = static_cast<std::size_t>(n) * pixelBytes_;
    combined_.resize(count);
    const std::uint64_t full = down_.FullWeight();
    for (std::size_t i = 0; i < count; ++i) {
      combined_[i] = static_cast<std::uint64_t>(current_[i]) + full * inner_[i];
    }
    if (pixelBytes_ == 1) {
      GatherColumns<1>(x0, n, sums);
    } else if (pixelBytes_ == 3) {
      GatherColumns<3>(x0, n, sums);
    } else {
      GatherColumns<4>(x0, n, sums);
    }
  }

  template <std::size_t kBytes>
  void GatherColumns(std::uint64_t x0, std::uint64_t n, double* sums) const {
    const std::uint64_t end = x0 + n;
    const auto first = static_cast<std::size_t>(
        std::lower_bound(columns_.begin(), columns_.end(), x0,
                         [](const TCover& c, std::uint64_t x) { return c.last < x; }) -
        columns_.begin());
    const auto pixel = [&](std::uint64_t p) {
      return combined_.data() + static_cast<std::size_t>(p - x0) * kBytes;
    };
    for (std::size_t j = first; j < columns_.size() && columns_[j].first < end; ++j) {
      const TCover& c = columns_[j];
      std::uint64_t lo = std::max(c.first, x0);
      std::uint64_t hi = std::min(c.last, end - 1) + 1;
      std::uint64_t column[kBytes] = {};
      if (lo == c.first) {
        const std::uint64_t* in = pixel(lo++);
        for (std::size_t k = 0; k < kBytes; ++k) {
          column[k] += c.firstWeight * in[k];
        }
      }
      if (hi == c.last + 1 && c.last > c.first) {
        const std::uint64_t* in = pixel(--hi);
        for (std::size_t k = 0; k < kBytes; ++k) {
          column[k] += c.lastWeight * in[k];
        }
      }
      std::uint64_t inner[kBytes] = {};
      for (std::uint64_t p = lo; p < hi; ++p) {
        const std::uint64_t* in = pixel(p);
        for (std::size_t k = 0; k < kBytes; ++k) {
          inner[k] += in[k];
        }
      }
      for (std::size_t k = 0; k < kBytes; ++k) {
        sums[4 * j + k] += static_cast<double>(column[k] + across_.FullWeight() * inner[k]);
      }
    }
  }

  void WriteRow(std::uint32_t* out, const double* sums) const {
    const double scale = 1.0 / (static_cast<double>(across_.TotalWeight()) *
                                static_cast<double>(down_.TotalWeight()));
    if (oneBit_) {
      // The share of ones mixes the two palette colours.
      const std::uint32_t zero = converter_.PaletteColour(0);
      const std::uint32_t one = converter_.PaletteColour(1);
      for (std::size_t x = 0; x < columns_.size(); ++x) {
        const double share = sums[4 * x] * scale;
        std::uint32_t colour = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const double c0 = (zero >> shift) & 0xFF;
          const double c1 = (one >> shift) & 0xFF;
          colour |= Channel(c0 + (c1 - c0) * share, 1.0) << shift;
        }
        out[x] = colour;
      }
      return;
    }
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      // Bytes in memory order: blue, green, red, then alpha or unused.
      const std::uint32_t alpha = raw_ ? 255 : Channel(sums[4 * x + 3], scale);
      out[x] = alpha << 24 | Channel(sums[4 * x + 2], scale) << 16 |
               Channel(sums[4 * x + 1], scale) << 8 | Channel(sums[4 * x], scale);
    }
  }

  const TBitmap& bitmap_;
  const TRowConverter& converter_;
  TAxis across_;
  TAxis down_;
  bool raw_;
  bool oneBit_;
  std::size_t pixelBytes_;
  std::uint64_t strip_;
  std::array<std::uint64_t, 256> bitBytes_{};
  std::vector<std::uint8_t> expanded_;
  std::vector<TCover> columns_;
  std::vector<TAcc> current_;
  std::vector<TAcc> next_;
  std::vector<TAcc> inner_;
  std::vector<std::uint16_t> narrow_;
  int narrowRows_ = 0;
  std::vector<std::uint64_t> combined_;
  std::vector<std::uint32_t> converted_;
  std::vector<double> sums_;
};

std::unique_ptr<TPictureScaler::TRows> NewRows(const TBitmap& bitmap,
                                               const TRowConverter& converter, int width,
                                               int height) {
  // The sums of a screen row's bytes reach 255 times the picture's height.
  if (std::uint64_t{255} * static_cast<std::uint64_t>(bitmap.Height()) <= 0xFFFFFFFFu) {
    return std::make_unique<TStripScaler<std::uint32_t>>(bitmap, converter, width, height);
  }
  return std::make_unique<TStripScaler<std::uint64_t>>(bitmap, converter, width, height);
}

}  // namespace

TPictureScaler::TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter,
                               std::int32_t width, std::int32_t height)
    : width_(width), height_(height) {
  if (bitmap.Empty() || width <= 0 || height <= 0) {
    throw EInvalidGraphicOperation("Nothing to scale");
  }
  try {
    rows_ = NewRows(bitmap, converter, width, height);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

TPictureScaler::~TPictureScaler() = default;

void TPictureScaler::ScaleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out,
                               std::size_t stride) {
  if (y0 < 0 || y1 < y0 || y1 > height_) {
    throw EInvalidGraphicOperation("Screen rows out of range");
  }
  if (y0 == y1) {
    return;
  }
  try {
    rows_->Scale(y0, y1, out, stride);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}
