/*
 * Tests the masks in the order red, green, blue, alpha and returns the first problem met.
 */
#include "bmp/BmpMasks.h"

#include <bit>

namespace {

// The mask must not be 0, which would shift by 64. 0x7E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x5 &
// 0x6 leaves 4.
bool IsOneRun(std::uint64_t mask) {
  const std::uint64_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

std::string ProblemWithMasks(const TColorMasks& masks, int bits) {
  if ((masks.red | masks.green | masks.blue) == 0) {
    return "its colour masks are all zero";
  }
  // Shifting by 64 is undefined, hence the separate case.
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
