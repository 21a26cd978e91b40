#pragma once

#include <QImage>

#include "bitmap/Bitmap.h"

// The bitmap as a QImage to draw on screen, top row first. Where a Qt format has the bitmap's
// layout, the QImage reads the bitmap's own rows and keeps that storage alive; otherwise it is
// a converted copy. An empty bitmap gives a null image. A copy that cannot be had raises
// EOutOfMemory.
QImage ToQImage(const TBitmap& bitmap);
