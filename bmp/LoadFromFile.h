#pragma once

#include <string>

#include "bitmap/Bitmap.h"

// Reads a Windows bitmap file into `bitmap`. A refused file raises EInvalidGraphic and leaves
// the bitmap as it was; a file of zero bytes gives an empty bitmap.
void LoadFromFile(TBitmap& bitmap, const std::string& path);
