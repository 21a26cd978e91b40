#pragma once

#include <cstdint>
#include <span>

#include "bitmap/Bitmap.h"
#include "bmp/BmpPaintedRows.h"
#include "bmp/BmpSource.h"

// Converts a decoded picture to sRGB where its 124-byte info header embeds an ICC profile,
// with the rendering intent the header asks for: 24- and 32-bit pixels, or the palette of a
// paletted picture. A profile that is not whole inside the file, that is invalid or that does
// not describe RGB colours leaves the picture as stored; a linked profile (a file name) is
// never opened. `prefix` is the file's first bytes, as the headers were parsed from. Only the
// `painted` pixels are converted, so that a small file declaring a huge picture costs what it
// holds.
void ApplyEmbeddedProfile(std::span<const std::uint8_t> prefix, TBmpSource& source, TBitmap& bitmap,
                          std::span<const TPaintedRows> painted);

// Whether the header embeds a profile whole inside the file, which the decoded picture's
// colours then go through.
bool HasEmbeddedProfile(std::span<const std::uint8_t> prefix, std::uint64_t fileSize);

// Where the profile that the header embeds would end, 0 where it embeds none: as far as the
// profile makes a file that reports no size worth reading.
std::uint64_t EmbeddedProfileEnd(std::span<const std::uint8_t> prefix);
