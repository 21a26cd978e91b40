#pragma once

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// Pictures stored as an embedded JPEG or PNG stream (compressions 4 and 5), decoded with the
// JPEG and PNG libraries. The stream is read from the layout's pixel offset through the source
// a window at a time, its rows top first whatever the header's height sign says. It must
// declare the header's size. The result is pf24bit, or pf32bit with alpha where a PNG stream
// has alpha. A stream that cannot be decoded up to its first row raises EInvalidGraphic; one
// damaged or cut short after that keeps the rows decoded, the rest zero, like stored rows.
TBitmap DecodeEmbeddedStream(const TBmpLayout& layout, TBmpSource& source);
