#pragma once

#include <cstdint>
#include <span>

#include "bmp/BmpSource.h"

// Whether `bytes` begin with the signature of an OS/2 bitmap array, "BA".
bool BeginsAsBmpArray(std::span<const std::uint8_t> bytes);

// Where the picture to load begins: 0 for a bitmap file, or, for an OS/2 bitmap array ("BA"),
// the file header of the array's first picture, whose offsets count from the start of the
// file as a plain file's do. `prefix` is the file's first bytes. Raises EInvalidGraphic for an
// array whose chain of entries loops or leaves the file.
std::uint64_t LocateBmpPicture(std::span<const std::uint8_t> prefix, TBmpSource& source);
