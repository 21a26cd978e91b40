#pragma once

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// An embedded PNG stream (compression 5), as DecodeEmbeddedStream describes.
TBitmap DecodePngStream(const TBmpLayout& layout, TBmpSource& source);
