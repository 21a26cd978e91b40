#pragma once

#include <cstdint>
#include <span>

#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelBuffer.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// Decodes a whole Windows bitmap file held in memory; the bitmap file reader's byte-level entry
// point. Empty input gives an empty bitmap. A refused file raises EInvalidGraphic with the
// reason; a picture too large for memory raises EOutOfMemory. Pixel data cut short leaves the
// pixels the file does not hold at zero: palette index 0, or black.
TBitmap DecodeBmp(std::span<const std::uint8_t> file);

// The same, reading the file through `source` as it decodes: the headers and palette first,
// then the pixel data. What the reads find is what is decoded, so a file that shrinks meanwhile
// loads like one cut short at the place where its reads ended. Also raises what the source's
// reads raise.
TBitmap DecodeBmp(TBmpSource& source);

// The reader's first step, for those that read less than the whole picture (a preview): the
// file's first bytes, where its picture begins (past a bitmap array's entry) and the checked
// plan for decoding it. `prefix` lives in `scratch`. The source must not be empty.
struct TBmpPlan {
  std::span<const std::uint8_t> prefix;
  std::uint64_t fileSize = 0;
  std::uint64_t headerOffset = 0;
  TBmpLayout layout;
};
TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch);

// The plan's palette, padded with black to `1 << indexBits` entries, so that no index in the
// pixels can point past it.
std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits);
