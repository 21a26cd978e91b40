#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"

// The bitmap as a QImage to draw on screen, top row first. Where a Qt format has the bitmap's
// layout, the QImage reads the bitmap's own rows and keeps that storage alive; otherwise it is
// a converted copy, which costs what the whole picture holds: the image view converts only the
// part it shows, with PartToQImage. An empty bitmap gives a null image. A copy that cannot be
// had raises EOutOfMemory.
QImage ToQImage(const TBitmap& bitmap);

// One part of the bitmap (`part`, inside it) at its own size, converted from the bitmap's rows
// by `converter`: ARGB32 where the picture has alpha, RGB32 otherwise. Costs what the part
// holds, whatever the picture's size. A copy that cannot be had raises EOutOfMemory.
QImage PartToQImage(const TBitmap& bitmap, const TRowConverter& converter, const QRect& part);

// The whole picture scaled to `size` by TPictureScaler, as ARGB32 premultiplied. An empty
// bitmap or size gives a null image; no memory for it raises EOutOfMemory.
QImage ScaledToQImage(const TBitmap& bitmap, const TRowConverter& converter, QSize size);
