#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitmap/Color.h"
#include "bitmap/PixelBuffer.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// The reader's first step, shared by the decoder and by the sampler, which reads less than the
// whole picture: the file's first bytes and the checked plan for decoding it.
struct TBmpPlan {
  std::span<const std::uint8_t> prefix;
  std::uint64_t fileSize = 0;
  TBmpLayout layout;
};

// `prefix` lives in `scratch`. The source must not be empty. Raises EInvalidGraphic for a file
// the reader refuses from its headers.
TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch);

// How far into a file that begins with `prefix` (its first bytes, kBmpPrefixBytes or more)
// the reader can look: no byte past it decides whether the file loads or what it shows. The
// headers are checked as for a file without end, which they pass or fail whatever its size; a
// file they refuse needs nothing past the prefix. For files that must be read to find their
// size: they are read no further.
std::uint64_t BmpReach(std::span<const std::uint8_t> prefix);

// The plan's palette, padded with black to `1 << indexBits` entries, so that no index in the
// pixels can point past it.
std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits);
