#pragma once

#include <cstdint>
#include <span>

#include "platform/Bitmap.h"
#include "platform/BmpLayout.h"

// One decoder per encoding. Each fills `bitmap`, already of the layout's size and format,
// from `pixels` (the file from the layout's pixel offset to its end) and stops where that
// data ends, so that pixels the file does not hold stay zero: palette index 0, or black.

void DecodeCopiedRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                      TBitmap& bitmap);
void DecodeTwoBitRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                      TBitmap& bitmap);
void DecodeBitFieldRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                        TBitmap& bitmap);
void DecodeFixed64Rows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels,
                       TBitmap& bitmap);
// RLE4, RLE8 and the OS/2 24-bit RLE.
void DecodeRleRows(const TBmpLayout& layout, std::span<const std::uint8_t> pixels, TBitmap& bitmap);
