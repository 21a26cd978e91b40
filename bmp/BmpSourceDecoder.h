#pragma once

#include "bitmap/Bitmap.h"
#include "bmp/BmpSource.h"

// DecodeBmp (bmp/BmpDecoder.h), reading the file through `source` as it decodes: the headers
// and palette first, then the pixel data. What the reads find is what is decoded, so a file
// that shrinks meanwhile loads like one cut short at the place where its reads ended. Also
// raises what the source's reads raise.
TBitmap DecodeBmp(TBmpSource& source);
