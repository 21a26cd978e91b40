#include "bitmap/ColorMasks.h"

#include <bit>

namespace {

constexpr int kMaxTableBits = 16;

}  // namespace

TMaskChannel::TMaskChannel(std::uint64_t mask, std::uint8_t absent) {
  if (mask == 0) {
    // Reads every pixel as `absent`: a one-entry table indexed by the value 0.
    table_.assign(1, absent);
    return;
  }
  shift_ = std::countr_zero(mask);
  max_ = mask >> shift_;
  if (std::bit_width(max_) <= kMaxTableBits) {
    table_.resize(static_cast<std::size_t>(max_) + 1);
    for (std::uint64_t v = 0; v <= max_; ++v) {
      table_[static_cast<std::size_t>(v)] = ScaleWide(v);
    }
  }
}

std::uint8_t TMaskChannel::ScaleWide(std::uint64_t value) const {
  // Rounding would overflow 64 bits for channels of 57 bits and more; they keep their top 8.
  if (max_ >= (std::uint64_t{1} << 56)) {
    return static_cast<std::uint8_t>(value >> (std::bit_width(max_) - 8));
  }
  return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
}

TMaskChannels::TMaskChannels(const TColorMasks& masks)
    : red(masks.red, 0), green(masks.green, 0), blue(masks.blue, 0), alpha(masks.alpha, 255) {}
