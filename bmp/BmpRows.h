#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpSource.h"

// One decoder per encoding. Each fills `bitmap`, already of the layout's size and format, from
// the source's bytes from the layout's pixel offset on, and stops where the data ends, so that
// pixels the source does not hold (or no longer holds, for a file that shrank meanwhile) stay
// zero: palette index 0, or black.

// How many of a row's pixels `bytes` stored bytes from pixel `first` on hold whole: a pixel cut
// in two by the end of the file is left out, not half read.
std::size_t PixelsHeld(const TBmpLayout& layout, std::uint64_t first, std::size_t bytes);

// Whether DecodeCopiedRows reads the stored rows straight into a bitmap whose rows lie
// `bitmapStride` bytes apart, readying their pages itself as it goes.
bool ReadsRowsInPlace(const TBmpLayout& layout, std::uint64_t bitmapStride);

void DecodeCopiedRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap);
void DecodeTwoBitRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap);
void DecodeBitFieldRows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap);
void DecodeFixed64Rows(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap);
// RLE4, RLE8 and the OS/2 24-bit RLE, into rows of the bitmap's layout (4, 8 or 24 bits).
void DecodeRleRows(const TBmpLayout& layout, TBmpSource& source, TBmpRowSink& sink);
