#pragma once

#include <string>

#include "bitmap/Bitmap.h"

// Public: loading a Windows bitmap file from disk, the program's one way of reading a picture.
// Reads the file at `path` into `bitmap`. A refused file raises EInvalidGraphic (naming the
// file and the reason) and leaves the bitmap as it was; a file of zero bytes gives an empty
// bitmap.
void LoadFromFile(TBitmap& bitmap, const std::string& path);
