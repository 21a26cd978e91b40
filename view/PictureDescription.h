#pragma once

#include <cstdint>

#include <QImage>
#include <QString>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"

// What a sighted user sees of a picture, in words for a screen reader: "No picture" for an
// empty one, otherwise its size and kind, such as "127 × 64 pixels, 8-bit paletted".
QString DescribePicture(const TBitmap& bitmap);
// The same from what a file's headers declare.
QString DescribePicture(std::int32_t width, std::int32_t height, TPixelFormat format, bool alpha,
                        int bitsPerPixel);

// The same for a picture read by Qt's readers, whose layout says nothing of the file's: its
// size only.
QString DescribePicture(const QImage& image);
