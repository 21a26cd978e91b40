#include "bmp/BmpPlan.h"

#include <algorithm>
#include <limits>

#include "bitmap/Exceptions.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpEmbedded.h"
#include "bmp/BmpHeaders.h"

TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch) {
  TBmpPlan plan;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kBmpPrefixBytes));
  plan.prefix = source.Read(0, wanted, scratch);
  // A prefix read short means the file has shrunk to it since it was opened.
  plan.fileSize = plan.prefix.size() < wanted ? plan.prefix.size() : source.Size();
  plan.layout = ValidateBmp(ParseBmpHeaders(plan.prefix, plan.fileSize));
  return plan;
}

std::uint64_t BmpReach(std::span<const std::uint8_t> prefix) {
  TBmpHeaders headers;
  TBmpLayout layout;
  try {
    headers = ParseBmpHeaders(prefix, std::numeric_limits<std::uint64_t>::max());
    layout = ValidateBmp(headers);
  } catch (const EInvalidGraphic&) {
    return prefix.size();
  }
  // Stored rows end where the layout says. Compressed codes may run on: they matter as far as a
  // stream of the picture's size can need (what embedded streams are held to), or as far as the
  // size the header states where that is further, as it also decides where the pixels begin.
  const std::uint64_t pixelsEnd =
      HasStoredRows(layout.encoding)
          ? StoredRowOffset(layout, static_cast<std::uint64_t>(layout.height))
          : layout.pixelOffset +
                std::max<std::uint64_t>(EmbeddedStreamLimit(layout), headers.imageSize);
  return std::max({std::uint64_t{prefix.size()}, pixelsEnd, EmbeddedProfileEnd(prefix)});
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
