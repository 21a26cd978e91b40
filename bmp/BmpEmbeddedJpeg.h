#pragma once

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// An embedded JPEG stream (compression 4), as DecodeEmbeddedStream describes.
TBitmap DecodeJpegStream(const TBmpLayout& layout, TBmpSource& source);
