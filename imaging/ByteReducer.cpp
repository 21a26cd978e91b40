#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/ColorMasks.h"
#include "bitmap/PixelFormat.h"
#include "imaging/Reducer.h"
#include "imaging/ScalerKernels.h"

namespace {

// How a row's pixels become the bytes the byte reducer adds: blue, green, red (and alpha,
// premultiplied, where the picture has it, or a byte that is not read), `Channels()` bytes a
// pixel, straight from the bitmap where its bytes are that already, else converted into the
// buffer given (3 bytes a pixel from palettes, 32-bit words otherwise). Where the level has
// planar kernels and `planarFits`, the layouts they read are read in planes instead (the colour
// bytes of 24- and 32-bit pixels among them).
class TByteSource {
 public:
  TByteSource(const TBitmap& bitmap, const TRowConverter& converter, TSimdLevel level,
              bool planarFits)
      : converter_(converter) {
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
    planarKernels_ = planarFits ? PlanarKernels(level) : nullptr;
    if (planarKernels_ != nullptr && !FindPlanar(bitmap)) {
      planarKernels_ = nullptr;
    }
  }

  // The planar kernels and what they read, where this layout has them; else null.
  const TPlanarKernels* PlanarKernelsOf() const { return planarKernels_; }
  const TPlanarPixels& Planar() const { return planar_; }
  bool PlanarIndices() const {
    return planar_.kind == TPlanarPixels::TKind::kIndices8 ||
           planar_.kind == TPlanarPixels::TKind::kIndices4;
  }

  std::size_t Channels() const { return channels_; }
  // Whether the bytes added are the row's own, as they lie.
  bool Raw() const { return form_ == TForm::kRaw && planarKernels_ == nullptr; }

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

  // Palettes of 4 and 8 bits, 16-bit pixels whose every channel is at most 6 bits wide (the
  // word permute's table), and colour bytes: what the planar kernels read.
  bool FindPlanar(const TBitmap& bitmap) {
    using TKind = TPlanarPixels::TKind;
    if (form_ == TForm::kRaw) {
      planar_.kind = channels_ == 3 ? TKind::kBytes24 : TKind::kBytes32;
      planar_.ahead = kByteRowsAtOnce * bitmap.RowStride();
      // Without alpha, a 32-bit pixel's fourth byte is never shown: not summed at all.
      channels_ = 3;
      return true;
    }
    if (converter_.Kind() == TRowConverter::TKind::kBgra32) {
      planar_.kind = TKind::kBytes32Alpha;
      planar_.ahead = kByteRowsAtOnce * bitmap.RowStride();
      planar_.channels = 4;
      return true;
    }
    if (form_ == TForm::kIndices || form_ == TForm::kNibbles) {
      planar_.kind = form_ == TForm::kIndices ? TKind::kIndices8 : TKind::kIndices4;
      planar_.ahead = kByteRowsAtOnce * bitmap.RowStride();
      const std::size_t entries = form_ == TForm::kIndices ? 256 : 16;
      for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < entries; ++i) {
          planar_.bytes[k][i] = static_cast<std::uint8_t>(converter_.PaletteColour(i) >> (8 * k));
        }
      }
      planar_.lowHalf = std::all_of(planar_.bytes.begin(), planar_.bytes.end(), [](const auto& t) {
        return std::all_of(t.begin() + 128, t.end(), [](std::uint8_t b) { return b == 0; });
      });
      return true;
    }
    const TPixelFormat format = bitmap.PixelFormat();
    if (converter_.Kind() != TRowConverter::TKind::kMasked || converter_.BitsPerPixel() != 16 ||
        (format != TPixelFormat::pfCustom && form_ != TForm::kFixed16)) {
      return false;
    }
    const TColorMasks masks =
        format == TPixelFormat::pfCustom ? bitmap.CustomMasks() : FixedMasks(format, false);
    const std::uint64_t channels[4] = {masks.blue, masks.green, masks.red, masks.alpha};
    planar_.kind = TKind::kWords16;
    planar_.channels = masks.alpha != 0 ? 4 : 3;
    for (std::size_t k = 0; k < planar_.channels; ++k) {
      const std::uint64_t mask = channels[k];
      const int shift = mask == 0 ? 0 : std::countr_zero(mask);
      if (std::bit_width(mask >> shift) > 6) {
        return false;
      }
      const TMaskChannel channel(mask, 0);
      planar_.shift[k] = static_cast<std::uint8_t>(shift);
      for (std::size_t i = 0; i < planar_.words[k].size(); ++i) {
        planar_.words[k][i] = channel.Scale(std::uint64_t{i} << shift);
      }
    }
    channels_ = planar_.channels;
    return true;
  }

  const TRowConverter& converter_;
  TForm form_ = TForm::kConverted;
  std::size_t channels_ = 4;
  int greenBits_ = 0;
  std::vector<std::uint32_t> table_;
  std::vector<std::uint64_t> pairs_;
  const TPlanarKernels* planarKernels_ = nullptr;
  TPlanarPixels planar_;
};

// Every other layout, byte by byte of its colours: the inner rows of a screen row are added
// plainly into 16-bit sums, several rows at once (half the traffic of wider sums on the pass
// that touches every byte of the picture); the two border rows are kept as they are and weighed
// in when the strip is done, with the inner rows' sums, into one row of weighted sums that is
// gathered into screen columns. A picture row on the border of two screen rows is converted
// once for both.
//
// In planes, the order is turned round: the inner rows' sums and each border row are weighed
// across into screen columns first, and the columns weighed down, so that a screen row costs
// a pass over its 16-bit sums and one over its new border row, with no wider row of sums
// written and read again; a border row is weighed across once for both its screen rows.
template <class TAcc>
class TByteReducer final : public TReducer {
 public:
  TByteReducer(const TBitmap& bitmap, const TRowConverter& converter, const TAxis& across,
               const TAxis& down, const std::vector<TCover>& columns, TSimdLevel level)
      : TReducer(bitmap, across, down, columns),
        source_(bitmap, converter, level,
                PlanarWeighsFit(static_cast<std::uint64_t>(bitmap.Width()), across.FullWeight())),
        channels_(source_.Channels()),
        hasAlpha_(converter.HasAlpha()),
        planar_(source_.PlanarKernelsOf()),
        // A weighted row sum of a byte is at most 255 times the picture's height.
        run_(std::max<std::uint64_t>(
            1, 0xFFFFFFFFu / (255 * static_cast<std::uint64_t>(bitmap.Height())))) {
    const std::uint64_t pixels =
        std::min(static_cast<std::uint64_t>(bitmap.Width()), StripPixels());
    // Planes of whole blocks of the planar kernels.
    planeStride_ = static_cast<std::size_t>(planar_ != nullptr ? (pixels + 63) / 64 * 64 : pixels);
    // The index kernels take a screen row's inner rows in one call, and store their sums once.
    if (planar_ != nullptr && source_.PlanarIndices()) {
      planarGroup_ = kPlanarNarrowRows;
    }
    const std::size_t bytes = planeStride_ * channels_;
    narrow_.assign(bytes + (planar_ != nullptr ? kWeighPadding : 0), 0);
    if (planar_ != nullptr) {
      inner_.assign(4 * columns.size(), 0);
      narrowWeighed_.assign(4 * columns.size(), 0);
      for (auto& weighed : weighed_) {
        weighed.assign(4 * columns.size(), 0);
      }
    } else {
      combined_.assign(bytes + kGatherPadding, 0);
    }
    if (!source_.Raw()) {
      // Two pixels past the strip, for what the expansions write beyond it.
      const std::size_t words =
          std::max(static_cast<std::size_t>(pixels) + 2, (bytes + kWeighPadding) / 4 + 1);
      for (auto& buffer : buffers_) {
        buffer.assign(words, 0);
      }
    }
  }

  // Strips start on whole bytes of every layout.
  std::uint64_t StripPixels() const override { return kStripBytes / channels_ / 8 * 8; }

  void Restart() override {
    bytes_ = (planar_ != nullptr ? planeStride_ : static_cast<std::size_t>(n_)) * channels_;
    narrowRows_ = 0;
    wideUsed_ = false;
    pending_ = 0;
    innerUsed_ = false;
  }

  void AddRow(std::uint64_t s, TRole role) override {
    if (role == TRole::kInner) {
      if (planar_ != nullptr) {
        planarRows_[static_cast<std::size_t>(pending_)] = Row(s);
        if (++pending_ == planarGroup_) {
          AddPending();
        }
        return;
      }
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
    if (planar_ != nullptr) {
      planar_->finish(
          sums_ + 4 * firstColumn_, Weights(),
          {narrowRows_ > 0 ? narrow_.data() : nullptr, innerUsed_ ? inner_.data() : nullptr,
           firstWeighed_, last_, weighed_[lastSlot_].data(), channels_, planeStride_},
          {down_.FullWeight(), cover_.firstWeight, cover_.lastWeight});
      if (last_ != nullptr) {
        weighedValid_[lastSlot_] = true;
      }
      return;
    }
    // The combination adds the narrow sums to the wide ones itself.
    const TAcc* wide = wideUsed_ ? wide_.data() : nullptr;
    if (narrowRows_ == 0) {
      std::fill(narrow_.begin(), narrow_.end(), std::uint16_t{0});
    }
    CombineRows(combined_.data(), narrow_.data(), wide, first_, last_,
                {down_.FullWeight(), cover_.firstWeight, cover_.lastWeight}, bytes_);
    GatherSpans(sums_ + 4 * firstColumn_, spans_.data(), spans_.size(), combined_.data(), channels_,
                across_.FullWeight(), run_);
  }

  void WriteRow(std::uint32_t* out, const std::uint64_t* sums) const override {
    WriteColours(out, sums, columns_.size(), Scale(), hasAlpha_ && channels_ == 4);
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
    if (planar_ != nullptr) {
      auto* out = reinterpret_cast<std::uint8_t*>(buffers_[slot].data());
      planar_->expand(out, planeStride_, Row(s), x0_, static_cast<std::size_t>(n_),
                      source_.Planar());
      return out;
    }
    return source_.Bytes(Row(s), x0_, n_, source_.Raw() ? nullptr : buffers_[slot].data());
  }

  const std::uint8_t* BufferBytes(std::size_t slot) const {
    return reinterpret_cast<const std::uint8_t*>(buffers_[slot].data());
  }

  // A border row, converted once where it borders two screen rows: the screen row before ended
  // on the row this one starts on, which is still in its buffer (in planes, weighed across).
  const std::uint8_t* BorderBytes(std::uint64_t s, TRole role) {
    if (source_.Raw()) {
      return Bytes(s, 0);
    }
    const std::size_t slot = BorderSlot(s, role);
    if (planar_ != nullptr) {
      // The last row is weighed across with the inner rows when the strip is done.
      if (role == TRole::kLast) {
        lastSlot_ = slot;
        weighedValid_[slot] = false;
      } else if (!weighedValid_[slot]) {
        planar_->weighBytes(weighed_[slot].data(), Weights(), BufferBytes(slot), channels_,
                            planeStride_);
        weighedValid_[slot] = true;
      }
      if (role == TRole::kFirst) {
        firstWeighed_ = weighed_[slot].data();
      }
    }
    return BufferBytes(slot);
  }

  std::size_t BorderSlot(std::uint64_t s, TRole role) {
    for (std::size_t slot = 0; slot < kBorderSlots; ++slot) {
      if (held_[slot] == Held(s)) {
        return slot;
      }
    }
    // The last row goes where the first is not.
    const std::size_t slot = role == TRole::kLast && first_ == BufferBytes(0) ? 1 : 0;
    held_[slot] = Held(s);
    weighedValid_[slot] = false;
    Bytes(s, slot);
    return slot;
  }

  // The strip's spans as the planar kernels weigh them, made once for each strip of a row.
  const TSpanWeights& Weights() {
    const auto strip = static_cast<std::size_t>(x0_ / StripPixels());
    if (strip >= weights_.size()) {
      weights_.resize(strip + 1);
    }
    TSpanWeights& weights = weights_[strip];
    if (weights.ends.empty()) {
      MakeSpanWeights(weights, spans_.data(), spans_.size(), across_.FullWeight());
    }
    return weights;
  }

  // The inner rows' sums weighed across into the strip's columns, which they leave free.
  void WeighNarrow() {
    planar_->weighSums(narrowWeighed_.data(), Weights(), narrow_.data(), channels_, planeStride_);
    const std::size_t count = 4 * spans_.size();
    for (std::size_t i = 0; i < count; ++i) {
      inner_[i] = (innerUsed_ ? inner_[i] : 0) + narrowWeighed_[i];
    }
    innerUsed_ = true;
    narrowRows_ = 0;
  }

  void AddPending() {
    if (pending_ == 0) {
      return;
    }
    if (planar_ != nullptr) {
      if (narrowRows_ + pending_ > kPlanarNarrowRows) {
        WeighNarrow();
      }
      planar_->addRows(narrow_.data(), planeStride_, planarRows_.data(), pending_, x0_,
                       static_cast<std::size_t>(n_), source_.Planar(), narrowRows_ == 0);
      narrowRows_ += pending_;
      pending_ = 0;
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
  // The planar kernels where the layout has them, and the planes' stride; else the colours'
  // bytes are interleaved, `channels_` a pixel.
  const TPlanarKernels* planar_;
  std::size_t planeStride_ = 0;
  std::uint64_t run_;
  // Two border rows, then a group of inner rows, converted.
  std::array<std::vector<std::uint32_t>, kBorderSlots + kByteRowsAtOnce> buffers_;
  std::array<THeld, kBorderSlots> held_;
  std::array<const std::uint8_t*, kByteRowsAtOnce> pending_rows_{};
  std::array<const std::uint8_t*, kPlanarNarrowRows> planarRows_{};
  int planarGroup_ = kByteRowsAtOnce;
  int pending_ = 0;
  std::vector<std::uint16_t> narrow_;
  int narrowRows_ = 0;
  std::vector<TAcc> wide_;
  bool wideUsed_ = false;
  std::vector<TAcc> combined_;
  std::size_t bytes_ = 0;
  // In planes, four a span: what the strip's inner rows came to weighed across each time the
  // narrow sums were full (inner_, from innerUsed_), the narrow sums weighed, and each border
  // slot's row weighed across (once weighedValid_).
  std::vector<std::uint64_t> inner_;
  std::vector<std::uint32_t> narrowWeighed_;
  std::array<std::vector<std::uint32_t>, kBorderSlots> weighed_;
  std::vector<TSpanWeights> weights_;
  std::array<bool, kBorderSlots> weighedValid_{};
  const std::uint32_t* firstWeighed_ = nullptr;
  std::size_t lastSlot_ = 0;
  bool innerUsed_ = false;
};

}  // namespace

std::unique_ptr<TReducer> NewByteReducer(const TBitmap& bitmap, const TRowConverter& converter,
                                         const TAxis& across, const TAxis& down,
                                         const std::vector<TCover>& columns, TSimdLevel level) {
  // A screen row's weighted sums of bytes reach 255 times the picture's height.
  if (std::uint64_t{255} * static_cast<std::uint64_t>(bitmap.Height()) <= 0xFFFFFFFFu) {
    return std::make_unique<TByteReducer<std::uint32_t>>(bitmap, converter, across, down, columns,
                                                         level);
  }
  return std::make_unique<TByteReducer<std::uint64_t>>(bitmap, converter, across, down, columns,
                                                       level);
}
