/*
 * Answers name and size questions from the format table, turning to the display or the caller's
 * bit count where the table fixes no size.
 */
#include "bitmap/PixelFormat.h"

#include "bitmap/DisplayDepth.h"

namespace {

constexpr bool InOrdinalOrder() {
  for (std::size_t i = 0; i < std::size(kPixelFormats); ++i) {
    if (static_cast<std::size_t>(kPixelFormats[i].format) != i) {
      return false;
    }
  }
  // The loop misses rows lacking at the end, with which FactsOf would read past the table.
  return std::size(kPixelFormats) == static_cast<std::size_t>(TPixelFormat::pfCustom) + 1;
}
static_assert(InOrdinalOrder(), "FactsOf indexes the table by ordinal");

}  // namespace

std::string FormatName(TPixelFormat format) {
  return std::string(FactsOf(format).name);
}

int StorageBitsPerPixel(TPixelFormat format, int customBits) {
  const TPixelFormatFacts& facts = FactsOf(format);
  switch (facts.size) {
    case TPixelSize::kFixed:
      break;
    case TPixelSize::kDisplay:
      return QueryDisplayBytesPerPixel() * 8;
    case TPixelSize::kBitmap:
      return customBits;
  }
  return facts.bits;
}

int TransformBitsPerPixel(TPixelFormat format) {
  // The 0 passed as customBits is never read, since kBitmap formats have already been answered.
  return FactsOf(format).size == TPixelSize::kBitmap ? 0 : StorageBitsPerPixel(format, 0);
}
