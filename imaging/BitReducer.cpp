#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Reducer.h"
#include "imaging/ScalerKernels.h"

namespace {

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

  void Restart() override {
    bytes_ = static_cast<std::size_t>((n_ + 7) / 8);
    // Reading the counters clears them; only a strip given up on the way leaves them set.
    if (planeRows_ != 0) {
      std::fill(planes_.begin(), planes_.end(), std::uint8_t{0});
    }
    planeRows_ = 0;
    pending_ = 0;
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
  std::size_t bytes_ = 0;
};

}  // namespace

std::unique_ptr<TReducer> NewBitReducer(const TBitmap& bitmap, const TRowConverter& converter,
                                        const TAxis& across, const TAxis& down,
                                        const std::vector<TCover>& columns) {
  return std::make_unique<TBitReducer>(bitmap, converter, across, down, columns);
}
