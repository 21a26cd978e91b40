#pragma once

#include <cstdint>
#include <span>

#include "bitmap/Bitmap.h"

// Public: the bitmap file reader's byte-level entry point, a pure function from bytes to a
// picture. Files on disk are read by LoadFromFile (bmp/LoadFromFile.h); the file chooser's
// preview samples them with SampleBmpFile (bmp/BmpSampler.h).

// Decodes a whole Windows bitmap file held in memory. Empty input gives an empty bitmap. A
// refused file raises EInvalidGraphic with the reason; a picture too large for memory raises
// EOutOfMemory. Pixel data cut short leaves the pixels the file does not hold at zero: palette
// index 0, or black.
TBitmap DecodeBmp(std::span<const std::uint8_t> file);
