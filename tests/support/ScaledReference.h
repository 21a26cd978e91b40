#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"

// The picture stretched to width × height as it should be, from the definition rather than the
// scaler's arithmetic: along an axis where the picture is the larger, each screen pixel is the
// average of the picture pixels that fall into it, weighted by the area of each that does;
// along another, the one picture pixel under its centre. Colours are averaged premultiplied.
// Premultiplied 0xAARRGGBB words, row by row from the top.
std::vector<std::uint32_t> ScaledReference(const TBitmap& bitmap, std::int32_t width,
                                           std::int32_t height);
