#pragma once

#include <QImage>
#include <QSize>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"

// The whole picture scaled to `size` (ARGB32 premultiplied): along an axis where the picture is
// the larger, each screen pixel is the average of every picture pixel that falls into it, by
// the area each covers (no pixel skipped, and reducing, each pixel read once); along an axis
// where it is not the larger, picture pixels are repeated, so each shows as a sharp block. Rows
// are read straight from the bitmap a strip at a time, so memory follows `size`, never the
// picture. An empty bitmap or size gives a null image; no memory for it raises EOutOfMemory.
QImage ScalePicture(const TBitmap& bitmap, const TRowConverter& converter, QSize size);
