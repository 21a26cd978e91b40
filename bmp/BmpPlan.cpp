#include "bmp/BmpPlan.h"

#include <algorithm>

#include "bmp/BmpArray.h"
#include "bmp/BmpHeaders.h"

bool HasBmpSignature(std::span<const std::uint8_t> bytes) {
  return BeginsAsBmpFile(bytes) || BeginsAsBmpArray(bytes);
}

TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch) {
  TBmpPlan plan;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kBmpPrefixBytes));
  plan.prefix = source.Read(0, wanted, scratch);
  // A prefix read short means the file has shrunk to it since it was opened.
  plan.fileSize = plan.prefix.size() < wanted ? plan.prefix.size() : source.Size();
  plan.headerOffset = LocateBmpPicture(plan.prefix, source);
  plan.layout = ValidateBmp(ParseBmpHeaders(plan.prefix, plan.fileSize, plan.headerOffset));
  return plan;
}

std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits) {
  const TBmpLayout& layout = plan.layout;
  const std::span<const std::uint8_t> prefix = plan.prefix;
  std::vector<TPaletteEntry> palette(std::size_t{1} << indexBits);
  // The palette lies before the pixels and inside the prefix the headers came from; the count
  // is held to that prefix all the same, so no entry is read from outside it.
  const std::uint64_t room =
      prefix.size() - std::min<std::uint64_t>(prefix.size(), layout.paletteOffset);
  const std::uint64_t count = std::min<std::uint64_t>(
      {layout.paletteCount, room / static_cast<std::uint64_t>(layout.paletteEntrySize),
       palette.size()});
  const std::uint8_t* p = prefix.data() + layout.paletteOffset;
  for (std::uint64_t i = 0; i < count; ++i, p += layout.paletteEntrySize) {
    palette[i] = {p[2], p[1], p[0]};
  }
  return palette;
}
