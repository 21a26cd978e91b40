#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"

// The eight formats whose pixels have a fixed size.
inline constexpr TPixelFormat kSizedFormats[] = {
    TPixelFormat::pfDevice, TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
    TPixelFormat::pf15bit,  TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit,
};

std::string FormatName(TPixelFormat format);

// A pixel's bits as an integer: the packed value for 1 and 4 bits (and, top bit first, for
// custom widths that straddle bytes), the bytes read little-endian otherwise.
std::uint64_t GetPixel(const TBitmap& bitmap, std::int32_t x, std::int32_t y);
void SetPixel(TBitmap& bitmap, std::int32_t x, std::int32_t y, std::uint64_t value);

// Every pixel, row by row from the top.
std::vector<std::uint64_t> Pixels(const TBitmap& bitmap);

// A bitmap whose pixels are distinct (as far as the depth allows) and whose alignment bits and
// bytes hold a canary.
TBitmap MakePatterned(TPixelFormat format, std::int32_t width, std::int32_t height);

// Sets, or checks, the bits of every row past its last pixel.
void FillPadding(TBitmap& bitmap);
bool PaddingIntact(const TBitmap& bitmap);
