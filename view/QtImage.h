#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"

// What the image view draws, as QImages that cost what the view shows: never the whole
// picture at its own size.

// A QImage of `size` in `format`; no memory for it raises EOutOfMemory.
QImage NewQImage(QSize size, QImage::Format format);

// One part of the bitmap (`part`, inside it) at its own size, converted from the bitmap's rows
// by `converter`: ARGB32 where the picture has alpha, RGB32 otherwise. Costs what the part
// holds, whatever the picture's size. A copy that cannot be had raises EOutOfMemory.
QImage PartToQImage(const TBitmap& bitmap, const TRowConverter& converter, const QRect& part);

// The whole picture scaled to `size` by TPictureScaler, as ARGB32 premultiplied. An empty
// bitmap or size gives a null image; no memory for it raises EOutOfMemory.
QImage ScaledToQImage(const TBitmap& bitmap, const TRowConverter& converter, QSize size);
