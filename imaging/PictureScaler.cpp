#include "imaging/PictureScaler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "bitmap/Exceptions.h"
#include "imaging/ScalerKernels.h"

// Colours are handled as the bytes of 0xAARRGGBB words: blue first.
static_assert(std::endian::native == std::endian::little);

namespace {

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
  // The picture pixel under the centre of screen pixel i.
  std::uint64_t Centre(std::uint64_t i) const { return ((2 * i + 1) * from_) / (2 * to_); }
  std::uint64_t FullWeight() const { return to_; }
  std::uint64_t TotalWeight() const { return Reduces() ? from_ : 1; }

  TCover Cover(std::uint64_t i) const {
    if (!Reduces()) {
      const std::uint64_t s = Centre(i);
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

// The average rounded, from a sum that is never negative.
std::uint32_t Channel(double sum, double scale) {
  const double rounded = sum * scale + 0.5;
  return rounded >= 255.0 ? 255u : static_cast<std::uint32_t>(rounded);
}

// What one picture row is to the screen row it is added to.
enum class TRole : std::uint8_t { kFirst, kInner, kLast };

constexpr std::uint64_t kNone = ~std::uint64_t{0};

// The share of a screen column (its cover across) in the strip of picture pixels
// [x0, x0 + n), counted from x0.
TSpan SpanOf(const TCover& c, std::uint64_t x0, std::uint64_t n) {
  const std::uint64_t end = x0 + n;
  std::uint64_t lo = std::max(c.first, x0);
  std::uint64_t hi = std::min(c.last, end - 1) + 1;
  TSpan span{0, 0, lo - x0, 0, lo - x0, 0};
  if (c.first >= x0) {
    span.firstWeight = c.firstWeight;
    ++lo;
  }
  if (c.last > c.first && c.last < end) {
    span.lastWeight = c.lastWeight;
    span.last = --hi - x0;
  }
  span.lo = lo - x0;
  span.hi = hi - x0;
  return span;
}

// The part of a scaler that knows the picture's layout: one strip of one screen row at a time,
// picture row by picture row, into the screen row's sums (four per screen pixel: blue, green,
// red, alpha, each weighted by the area it covers in units of the axes), and the sums to
// colours. A strip's rows may come in several calls: what the reducer holds between them is
// all it needs to go on.
class TReducer {
 public:
  TReducer(const TBitmap& bitmap, const TAxis& across, const TAxis& down,
           const std::vector<TCover>& columns)
      : across_(across),
        down_(down),
        columns_(columns),
        base_(bitmap.ConstScanLine(0)),
        stride_(bitmap.RowStride()),
        rowBytes_(bitmap.RowBytes()) {}
  virtual ~TReducer() = default;
  TReducer(const TReducer&) = delete;
  TReducer& operator=(const TReducer&) = delete;

  // Pixels a strip holds at most.
  virtual std::uint64_t StripPixels() const = 0;
  virtual void StartStrip(const TCover& down, std::uint64_t x0, std::uint64_t n,
                          std::uint64_t* sums) = 0;
  virtual void AddRow(std::uint64_t s, TRole role) = 0;
  virtual void FinishStrip() = 0;
  virtual void WriteRow(std::uint32_t* out, const std::uint64_t* sums) const = 0;

 protected:
  const std::uint8_t* Row(std::uint64_t s) const { return base_ + s * stride_; }

  // The shares of the columns that the strip [x0, x0 + n) reaches, from the first whose cover
  // ends in it: spans_ for columns firstColumn_ onwards.
  void FindSpans(std::uint64_t x0, std::uint64_t n) {
    if (x0 == spansX0_ && !spans_.empty()) {
      return;  // the same strip as for the screen row before
    }
    spansX0_ = x0;
    firstColumn_ = static_cast<std::size_t>(
        std::lower_bound(columns_.begin(), columns_.end(), x0,
                         [](const TCover& c, std::uint64_t x) { return c.last < x; }) -
        columns_.begin());
    spans_.clear();
    for (std::size_t j = firstColumn_; j < columns_.size() && columns_[j].first < x0 + n; ++j) {
      spans_.push_back(SpanOf(columns_[j], x0, n));
    }
  }

  double Scale() const {
    return 1.0 /
           (static_cast<double>(across_.TotalWeight()) * static_cast<double>(down_.TotalWeight()));
  }

  const TAxis& across_;
  const TAxis& down_;
  const std::vector<TCover>& columns_;
  const std::uint8_t* base_;
  std::size_t stride_;
  std::size_t rowBytes_;
  std::size_t firstColumn_ = 0;
  std::vector<TSpan> spans_;
  std::uint64_t spansX0_ = 0;
};

// 1-bit pictures, eight pixels to a byte all the way: the inner rows of a screen row are added
// up in bit-sliced counters (ScalerKernels.h), each 64 pixels of a row a few logical operations,
// and the counters are read per screen column by counting set bits, once per 255 rows. The two
// border rows, of partial weight, are counted straight from the picture.
class TBitReducer final : public TReducer {
 public:
  TBitReducer(const TBitmap& bitmap, const TRowConverter& converter, const TAxis& across,
              const TAxis& down, const std::vector<TCover>& columns)
      : TReducer(bitmap, across, down, columns),
        zero_(converter.PaletteColour(0)),
        one_(converter.PaletteColour(1)) {
    const std::uint64_t width = static_cast<std::uint64_t>(bitmap.Width());
    const auto stripBytes = static_cast<std::size_t>((std::min(width, kStripPixels) + 7) / 8);
    planeBytes_ = (stripBytes + 31) / 32 * 32;
    planes_.assign(planeBytes_ * kBitPlanes, 0);
    zeros_.assign(stripBytes, 0);
  }

  std::uint64_t StripPixels() const override { return kStripPixels; }

  void StartStrip(const TCover& down, std::uint64_t x0, std::uint64_t n,
                  std::uint64_t* sums) override {
    cover_ = down;
    x0_ = x0;
    n_ = n;
    sums_ = sums;
    bytes_ = static_cast<std::size_t>((n + 7) / 8);
    FindSpans(x0, n);
    std::fill(planes_.begin(), planes_.end(), std::uint8_t{0});
    planeRows_ = 0;
    pending_ = 0;
    first_ = nullptr;
    last_ = nullptr;
  }

  void AddRow(std::uint64_t s, TRole role) override {
    if (role == TRole::kFirst) {
      first_ = Row(s);
    } else if (role == TRole::kLast) {
      last_ = Row(s);
    } else {
      group_[static_cast<std::size_t>(pending_)] = Row(s) + x0_ / 8;
      if (++pending_ == kBitRowsAtOnce) {
        AddPending();
      }
    }
  }

  void FinishStrip() override {
    AddPending();
    ReadPlanes();
    if (first_ != nullptr) {
      AddRowBits(first_, cover_.firstWeight);
    }
    if (last_ != nullptr) {
      AddRowBits(last_, cover_.lastWeight);
    }
  }

  void WriteRow(std::uint32_t* out, const std::uint64_t* sums) const override {
    // The share of ones mixes the two palette colours.
    const double scale = Scale();
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const double share = static_cast<double>(sums[4 * x]) * scale;
      std::uint32_t colour = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const double c0 = (zero_ >> shift) & 0xFF;
        const double c1 = (one_ >> shift) & 0xFF;
        colour |= Channel(c0 + (c1 - c0) * share, 1.0) << shift;
      }
      out[x] = colour;
    }
  }

 private:
  // A strip of 16 KB of a row: 128 KB of counters.
  static constexpr std::uint64_t kStripPixels = std::uint64_t{1} << 17;

  void AddPending() {
    if (pending_ == 0) {
      return;
    }
    if (planeRows_ + pending_ > kBitPlaneRows) {
      ReadPlanes();
    }
    for (int r = pending_; r < kBitRowsAtOnce; ++r) {
      group_[static_cast<std::size_t>(r)] = zeros_.data();
    }
    AddBitRows(planes_.data(), planeBytes_, group_, bytes_);
    planeRows_ += pending_;
    pending_ = 0;
  }

  // The counters into the screen row's sums, with the inner rows' weight, and cleared.
  void ReadPlanes() {
    if (planeRows_ == 0) {
      return;
    }
    AddSpanBits(sums_ + 4 * firstColumn_, spans_.data(), spans_.size(),
                {planes_.data(), planeBytes_,
                 static_cast<int>(std::bit_width(static_cast<unsigned>(planeRows_))), planeBytes_},
                across_.FullWeight(), down_.FullWeight());
    std::fill(planes_.begin(), planes_.end(), std::uint8_t{0});
    planeRows_ = 0;
  }

  // A border row's ones in the strip, with its weight.
  void AddRowBits(const std::uint8_t* row, std::uint64_t weight) {
    const auto skip = static_cast<std::size_t>(x0_ / 8);
    AddSpanBits(sums_ + 4 * firstColumn_, spans_.data(), spans_.size(),
                {row + skip, 0, 1, rowBytes_ - skip}, across_.FullWeight(), weight);
  }

  std::uint32_t zero_;
  std::uint32_t one_;
  std::size_t planeBytes_ = 0;
  std::vector<std::uint8_t> planes_;
  std::vector<std::uint8_t> zeros_;
  std::array<const std::uint8_t*, kBitRowsAtOnce> group_{};
  int pending_ = 0;
  int planeRows_ = 0;
  TCover cover_;
  std::uint64_t x0_ = 0;
  std::uint64_t n_ = 0;
  std::size_t bytes_ = 0;
  std::uint64_t* sums_ = nullptr;
  const std::uint8_t* first_ = nullptr;
  const std::uint8_t* last_ = nullptr;
};

// How a row's pixels become the bytes the byte reducer adds: blue, green, red (and alpha,
// premultiplied, where the picture has it, or a byte that is not read), `Channels()` bytes a
// pixel, straight from the bitmap where its bytes are that already, else converted into the
// buffer given (3 bytes a pixel from palettes, 32-bit words otherwise).
class TByteSource {
 public:
  TByteSource(const TBitmap& bitmap, const TRowConverter& converter) : converter_(converter) {
    using TKind = TRowConverter::TKind;
    const TKind kind = converter.Kind();
    const int bits = converter.BitsPerPixel();
    const TPixelFormat format = bitmap.PixelFormat();
    if (kind == TKind::kBgr24 || kind == TKind::kBgrx32) {
      form_ = TForm::kRaw;
      channels_ = kind == TKind::kBgr24 ? 3 : 4;
    } else if (kind == TKind::kPaletted && bits == 8) {
      form_ = TForm::kIndices;
      channels_ = 3;
      table_.resize(256);
      for (std::size_t i = 0; i < table_.size(); ++i) {
        table_[i] = converter.PaletteColour(i) & 0xFFFFFFu;
      }
    } else if (kind == TKind::kPaletted && bits == 4) {
      form_ = TForm::kNibbles;
      channels_ = 3;
      pairs_.resize(256);
      for (std::size_t b = 0; b < pairs_.size(); ++b) {
        pairs_[b] = (converter.PaletteColour(b >> 4) & 0xFFFFFFu) |
                    std::uint64_t{converter.PaletteColour(b & 15) & 0xFFFFFFu} << 24;
      }
    } else if (format == TPixelFormat::pf15bit || format == TPixelFormat::pf16bit) {
      form_ = TForm::kFixed16;
      greenBits_ = format == TPixelFormat::pf16bit ? 6 : 5;
    }
  }

  std::size_t Channels() const { return channels_; }
  bool Raw() const { return form_ == TForm::kRaw; }

  const std::uint8_t* Bytes(const std::uint8_t* row, std::uint64_t x0, std::uint64_t n,
                            std::uint32_t* buffer) const {
    const auto count = static_cast<std::size_t>(n);
    switch (form_) {
      case TForm::kRaw:
        return row + x0 * channels_;
      case TForm::kIndices:
        ExpandIndices(reinterpret_cast<std::uint8_t*>(buffer), row, x0, count, table_.data());
        break;
      case TForm::kNibbles:
        ExpandNibbles(reinterpret_cast<std::uint8_t*>(buffer), row, x0, count, pairs_.data());
        break;
      case TForm::kFixed16:
        ExpandFixed16(buffer, row, x0, count, greenBits_);
        break;
      case TForm::kConverted:
        converter_.Convert(row, x0, count, buffer);
        if (converter_.HasAlpha()) {
          Premultiply(buffer, count);
        }
        break;
    }
    return reinterpret_cast<const std::uint8_t*>(buffer);
  }

 private:
  enum class TForm : std::uint8_t { kRaw, kIndices, kNibbles, kFixed16, kConverted };

  const TRowConverter& converter_;
  TForm form_ = TForm::kConverted;
  std::size_t channels_ = 4;
  int greenBits_ = 0;
  std::vector<std::uint32_t> table_;
  std::vector<std::uint64_t> pairs_;
};

// Every other layout, byte by byte of its colours: the inner rows of a screen row are added
// plainly into 16-bit sums, several rows at once (half the traffic of wider sums on the pass
// that touches every byte of the picture); the two border rows are kept as they are and weighed
// in when the strip is done, with the inner rows' sums, into one row of weighted sums that is
// gathered into screen columns. A picture row on the border of two screen rows is converted
// once for both.
template <class TAcc>
class TByteReducer final : public TReducer {
 public:
  TByteReducer(const TBitmap& bitmap, const TRowConverter& converter, const TAxis& across,
               const TAxis& down, const std::vector<TCover>& columns)
      : TReducer(bitmap, across, down, columns),
        source_(bitmap, converter),
        channels_(source_.Channels()),
        hasAlpha_(converter.HasAlpha()),
        // A weighted row sum of a byte is at most 255 times the picture's height.
        run_(std::max<std::uint64_t>(
            1, 0xFFFFFFFFu / (255 * static_cast<std::uint64_t>(bitmap.Height())))) {
    const std::uint64_t pixels =
        std::min(static_cast<std::uint64_t>(bitmap.Width()), StripPixels());
    const std::size_t bytes = static_cast<std::size_t>(pixels) * channels_;
    narrow_.assign(bytes, 0);
    combined_.assign(bytes + kGatherPadding, 0);
    if (!source_.Raw()) {
      // Two pixels past the strip, for what the expansions write beyond it.
      for (auto& buffer : buffers_) {
        buffer.assign(static_cast<std::size_t>(pixels) + 2, 0);
      }
    }
  }

  // Strips start on whole bytes of every layout.
  std::uint64_t StripPixels() const override { return kStripBytes / channels_ / 8 * 8; }

  void StartStrip(const TCover& down, std::uint64_t x0, std::uint64_t n,
                  std::uint64_t* sums) override {
    cover_ = down;
    x0_ = x0;
    n_ = n;
    sums_ = sums;
    bytes_ = static_cast<std::size_t>(n) * channels_;
    FindSpans(x0, n);
    narrowRows_ = 0;
    wideUsed_ = false;
    pending_ = 0;
    first_ = nullptr;
    last_ = nullptr;
  }

  void AddRow(std::uint64_t s, TRole role) override {
    if (role == TRole::kInner) {
      pending_rows_[static_cast<std::size_t>(pending_)] =
          Bytes(s, kBorderSlots + static_cast<std::size_t>(pending_));
      if (++pending_ == kByteRowsAtOnce) {
        AddPending();
      }
      return;
    }
    (role == TRole::kFirst ? first_ : last_) = BorderBytes(s, role);
  }

  void FinishStrip() override {
    AddPending();
    const TAcc* wide = nullptr;
    if (wideUsed_ && narrowRows_ > 0) {
      AddNarrow(wide_.data(), narrow_.data(), bytes_);
      narrowRows_ = 0;
    }
    if (wideUsed_) {
      wide = wide_.data();
    }
    if (narrowRows_ == 0) {
      std::fill(narrow_.begin(), narrow_.end(), std::uint16_t{0});
    }
    CombineRows(combined_.data(), narrow_.data(), wide, first_, last_,
                {down_.FullWeight(), cover_.firstWeight, cover_.lastWeight}, bytes_);
    GatherSpans(sums_ + 4 * firstColumn_, spans_.data(), spans_.size(), combined_.data(), channels_,
                across_.FullWeight(), run_);
  }

  void WriteRow(std::uint32_t* out, const std::uint64_t* sums) const override {
    const double scale = Scale();
    const bool alpha = hasAlpha_ && channels_ == 4;
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const auto channel = [&](std::size_t k) {
        return Channel(static_cast<double>(sums[4 * x + k]), scale);
      };
      out[x] = (alpha ? channel(3) : 255u) << 24 | channel(2) << 16 | channel(1) << 8 | channel(0);
    }
  }

 private:
  // A strip of 64 KB of colour bytes: 128 KB of 16-bit sums, 256 KB of weighted ones.
  static constexpr std::uint64_t kStripBytes = std::uint64_t{1} << 16;
  static constexpr std::size_t kBorderSlots = 2;

  // Which row of which strip a border buffer holds.
  struct THeld {
    std::uint64_t row = kNone;
    std::uint64_t x0 = kNone;
    friend bool operator==(const THeld&, const THeld&) = default;
  };
  THeld Held(std::uint64_t s) const { return {s, x0_}; }

  const std::uint8_t* Bytes(std::uint64_t s, std::size_t slot) {
    return source_.Bytes(Row(s), x0_, n_, source_.Raw() ? nullptr : buffers_[slot].data());
  }

  const std::uint8_t* BufferBytes(std::size_t slot) const {
    return reinterpret_cast<const std::uint8_t*>(buffers_[slot].data());
  }

  // A border row, converted once where it borders two screen rows: the screen row before ended
  // on the row this one starts on, which is still in its buffer.
  const std::uint8_t* BorderBytes(std::uint64_t s, TRole role) {
    if (source_.Raw()) {
      return Bytes(s, 0);
    }
    for (std::size_t slot = 0; slot < kBorderSlots; ++slot) {
      if (held_[slot] == Held(s)) {
        return BufferBytes(slot);
      }
    }
    // The last row goes where the first is not.
    const std::size_t slot = role == TRole::kLast && first_ == BufferBytes(0) ? 1 : 0;
    held_[slot] = Held(s);
    return Bytes(s, slot);
  }

  void AddPending() {
    if (pending_ == 0) {
      return;
    }
    if (narrowRows_ + pending_ > kNarrowRows) {
      if (!wideUsed_) {
        wide_.assign(narrow_.size(), 0);
        wideUsed_ = true;
      }
      AddNarrow(wide_.data(), narrow_.data(), bytes_);
      narrowRows_ = 0;
    }
    AddByteRows(narrow_.data(), pending_rows_.data(), pending_, bytes_, narrowRows_ == 0);
    narrowRows_ += pending_;
    pending_ = 0;
  }

  TByteSource source_;
  std::size_t channels_;
  bool hasAlpha_;
  std::uint64_t run_;
  // Two border rows, then a group of inner rows, converted.
  std::array<std::vector<std::uint32_t>, kBorderSlots + kByteRowsAtOnce> buffers_;
  std::array<THeld, kBorderSlots> held_;
  std::array<const std::uint8_t*, kByteRowsAtOnce> pending_rows_{};
  int pending_ = 0;
  std::vector<std::uint16_t> narrow_;
  int narrowRows_ = 0;
  std::vector<TAcc> wide_;
  bool wideUsed_ = false;
  std::vector<TAcc> combined_;
  TCover cover_;
  std::uint64_t x0_ = 0;
  std::uint64_t n_ = 0;
  std::size_t bytes_ = 0;
  std::uint64_t* sums_ = nullptr;
  const std::uint8_t* first_ = nullptr;
  const std::uint8_t* last_ = nullptr;
};

}  // namespace

// Goes down the screen rows, each strip by strip and each strip picture row by picture row,
// keeping its place so that any call can stop between two picture rows and the next go on.
class TPictureScaler::TWork {
 public:
  TWork(const TBitmap& bitmap, const TRowConverter& converter, int width, int height)
      : bitmap_(bitmap),
        converter_(converter),
        across_(static_cast<std::uint64_t>(bitmap.Width()), static_cast<std::uint64_t>(width)),
        down_(static_cast<std::uint64_t>(bitmap.Height()), static_cast<std::uint64_t>(height)),
        height_(height) {
    columns_.resize(static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      columns_[x] = across_.Cover(x);
    }
    sums_.assign(columns_.size() * 4, 0);
    if (converter.Kind() == TRowConverter::TKind::kPaletted && converter.BitsPerPixel() == 1) {
      reducer_ = std::make_unique<TBitReducer>(bitmap, converter, across_, down_, columns_);
    } else if (std::uint64_t{255} * static_cast<std::uint64_t>(bitmap.Height()) <= 0xFFFFFFFFu) {
      // A screen row's weighted sums of bytes reach 255 times the picture's height.
      reducer_ = std::make_unique<TByteReducer<std::uint32_t>>(bitmap, converter, across_, down_,
                                                               columns_);
    } else {
      reducer_ = std::make_unique<TByteReducer<std::uint64_t>>(bitmap, converter, across_, down_,
                                                               columns_);
    }
    strip_ = std::min(static_cast<std::uint64_t>(bitmap.Width()), reducer_->StripPixels());
    strips_ = (static_cast<std::uint64_t>(bitmap.Width()) + strip_ - 1) / strip_;
    stripWork_ = (bitmap.RowBytes() + strips_ - 1) / strips_ + kRowWork;
  }

  std::uint64_t Work() const {
    const std::uint64_t rows = down_.Reduces() ? static_cast<std::uint64_t>(bitmap_.Height()) +
                                                     static_cast<std::uint64_t>(height_)
                                               : static_cast<std::uint64_t>(height_);
    return rows * strips_ * stripWork_ + static_cast<std::uint64_t>(height_) * ScreenRowWork();
  }

  int Done() const { return y_; }

  // From screen row y0 (where the work stands, or anew) until row y1 is done or `limit` units
  // have been spent; row y written at out + (y - outY) * stride.
  void Run(int y0, int y1, std::uint8_t* out, std::size_t stride, int outY, std::uint64_t limit) {
    if (y0 != y_) {
      y_ = y0;
      inRow_ = false;
    }
    std::uint64_t spent = 0;
    const auto outRow = [out, stride, outY](int y) {
      return reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y - outY) * stride);
    };
    while (y_ < y1) {
      if (!inRow_) {
        cover_ = down_.Cover(static_cast<std::uint64_t>(y_));
        if (!down_.Reduces() && sumsRow_ == cover_.first) {
          // Enlarging: the picture row the sums hold already.
          reducer_->WriteRow(outRow(y_), sums_.data());
          spent += ScreenRowWork();
          ++y_;
          continue;
        }
        std::fill(sums_.begin(), sums_.end(), std::uint64_t{0});
        sumsRow_ = kNone;
        inRow_ = true;
        StartStrip(0);
      }
      while (s_ <= cover_.last) {
        if (spent >= limit) {
          return;
        }
        reducer_->AddRow(s_, RoleOf(s_));
        spent += stripWork_;
        ++s_;
      }
      reducer_->FinishStrip();
      if (x0_ + strip_ < static_cast<std::uint64_t>(bitmap_.Width())) {
        StartStrip(x0_ + strip_);
        continue;
      }
      reducer_->WriteRow(outRow(y_), sums_.data());
      spent += ScreenRowWork();
      sumsRow_ = cover_.first;
      inRow_ = false;
      ++y_;
    }
  }

  void Sample(int y0, int y1, std::uint8_t* out, std::size_t stride) const {
    std::vector<std::uint64_t> xs(columns_.size());
    for (std::size_t x = 0; x < xs.size(); ++x) {
      xs[x] = across_.Centre(x);
    }
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = bitmap_.ConstScanLine(
          static_cast<std::int32_t>(down_.Centre(static_cast<std::uint64_t>(y))));
      auto* words =
          reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y - y0) * stride);
      for (std::size_t x = 0; x < xs.size(); ++x) {
        words[x] = converter_.At(row, xs[x]);
      }
      if (converter_.HasAlpha()) {
        Premultiply(words, xs.size());
      }
    }
  }

 private:
  // What a picture row costs beyond its bytes, and a screen row beyond its picture rows, in
  // bytes read.
  static constexpr std::uint64_t kRowWork = 64;
  static constexpr std::uint64_t kColumnWork = 16;

  std::uint64_t ScreenRowWork() const { return columns_.size() * kColumnWork * strips_; }

  TRole RoleOf(std::uint64_t s) const {
    if (s == cover_.first) {
      return TRole::kFirst;
    }
    return s == cover_.last ? TRole::kLast : TRole::kInner;
  }

  void StartStrip(std::uint64_t x0) {
    x0_ = x0;
    s_ = cover_.first;
    reducer_->StartStrip(cover_, x0,
                         std::min(strip_, static_cast<std::uint64_t>(bitmap_.Width()) - x0),
                         sums_.data());
  }

  const TBitmap& bitmap_;
  const TRowConverter& converter_;
  TAxis across_;
  TAxis down_;
  int height_;
  std::vector<TCover> columns_;
  std::unique_ptr<TReducer> reducer_;
  std::uint64_t strip_ = 0;
  std::uint64_t strips_ = 1;
  std::uint64_t stripWork_ = 0;
  // Where the work stands: screen row y_, and within it (inRow_) strip x0_ and picture row s_.
  int y_ = 0;
  bool inRow_ = false;
  TCover cover_;
  std::uint64_t x0_ = 0;
  std::uint64_t s_ = 0;
  // The screen row's sums, four per column; complete for picture row sumsRow_ where that is
  // not kNone.
  std::vector<std::uint64_t> sums_;
  std::uint64_t sumsRow_ = kNone;
};

TPictureScaler::TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter,
                               std::int32_t width, std::int32_t height)
    : width_(width), height_(height) {
  if (bitmap.Empty() || width <= 0 || height <= 0) {
    throw EInvalidGraphicOperation("Nothing to scale");
  }
  try {
    work_ = std::make_unique<TWork>(bitmap, converter, width, height);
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
  try {
    work_->Run(y0, y1, out, stride, y0, ~std::uint64_t{0});
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::int32_t TPictureScaler::ScaleOn(std::uint8_t* out, std::size_t stride, std::uint64_t work) {
  try {
    work_->Run(work_->Done(), height_, out, stride, 0, work);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  return work_->Done();
}

std::uint64_t TPictureScaler::Work() const noexcept {
  return work_->Work();
}

void TPictureScaler::SampleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out,
                                std::size_t stride) const {
  if (y0 < 0 || y1 < y0 || y1 > height_) {
    throw EInvalidGraphicOperation("Screen rows out of range");
  }
  work_->Sample(y0, y1, out, stride);
}
