#include "bmp/BmpMasks.h"

#include <bit>

namespace {

constexpr int kMaxTableBits = 16;

bool IsOneRun(std::uint64_t mask) {
  const std::uint64_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

std::string ProblemWithMasks(const TColorMasks& masks, int bits) {
  if ((masks.red | masks.green | masks.blue) == 0) {
    return "its colour masks are all zero";
  }
  const std::uint64_t pixelMask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  const std::uint64_t all[] = {masks.red, masks.green, masks.blue, masks.alpha};
  std::uint64_t seen = 0;
  for (const std::uint64_t mask : all) {
    if (mask == 0) {
      continue;
    }
    if (!IsOneRun(mask)) {
      return "a colour mask is not one run of bits";
    }
    if ((mask & ~pixelMask) != 0) {
      return "a colour mask is wider than the pixel";
    }
    if ((mask & seen) != 0) {
      return "its colour masks overlap";
    }
    seen |= mask;
  }
  return {};
}

TMaskUnpacker::TChannel::TChannel(std::uint64_t mask, std::uint8_t absent) {
  if (mask == 0) {
    // Reads every pixel as `absent`: a one-entry table indexed by the value 0.
    table_.assign(1, absent);
    return;
  }
  shift_ = std::countr_zero(mask);
  max_ = static_cast<std::uint32_t>(mask >> shift_);
  if (std::bit_width(max_) <= kMaxTableBits) {
    table_.resize(std::size_t{max_} + 1);
    for (std::uint32_t v = 0; v <= max_; ++v) {
      table_[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
    }
  }
}

TMaskUnpacker::TMaskUnpacker(const TColorMasks& masks)
    : blue_(masks.blue, 0), green_(masks.green, 0), red_(masks.red, 0), alpha_(masks.alpha, 255) {}
