#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitmap/Color.h"
#include "bitmap/PixelBuffer.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// The reader's first step, shared by the decoder and by the sampler, which reads less than the
// whole picture: the file's first bytes, where its picture begins (past a bitmap array's entry)
// and the checked plan for decoding it.
struct TBmpPlan {
  std::span<const std::uint8_t> prefix;
  std::uint64_t fileSize = 0;
  std::uint64_t headerOffset = 0;
  TBmpLayout layout;
};

// Whether `bytes`, a file's first, begin as a file the reader takes for a bitmap: a bitmap file
// or a bitmap array. Anything else is refused as not a bitmap at all.
bool HasBmpSignature(std::span<const std::uint8_t> bytes);

// `prefix` lives in `scratch`. The source must not be empty. Raises EInvalidGraphic for a file
// the reader refuses from its headers.
TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch);

// The plan's palette, padded with black to `1 << indexBits` entries, so that no index in the
// pixels can point past it.
std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits);
