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

// The plan's palette, padded with black to `1 << indexBits` entries, so that no index in the
// pixels can point past it.
std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits);
