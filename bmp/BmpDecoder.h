#pragma once

#include <cstdint>
#include <span>

#include "bitmap/Bitmap.h"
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
