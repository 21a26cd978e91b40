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

// The byte that fills what a write must not reach: the bytes after rows, around buffers.
inline constexpr std::uint8_t kCanary = 0xA5;

// Steps a 64-bit linear congruential generator and returns its new state: test data that is
// the same on every run.
inline std::uint64_t NextRandom(std::uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return state;
}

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

// A picture to load over, so that a load can be seen to replace it or to leave it alone:
// 8 bits, 3 x 2, all 0 but pixel (1, 0), which is 7.
TBitmap Marker();

// Pictures whose pixels are a hash of their place, in the layouts that a view or a scaler reads
// each its own way: bytes that are channels (24 bits; 32 bits whose fourth byte is junk, as
// in bitmaps without alpha), converted pixels (4- and 8-bit indices, 5-5-5 and 5-6-5 pixels,
// 12-bit custom masks, 32 bits with alpha of every value), and 1-bit indices.
enum class THashedLayout {
  k1Bit,
  k4Bit,
  k8Bit,
  k15Bit,
  k16Bit,
  k24Bit,
  k32BitJunk,
  k32BitAlpha,
  kCustom12
};
const char* LayoutName(THashedLayout layout);
TBitmap MakeHashed(THashedLayout layout, std::int32_t width, std::int32_t height);

// Whether every channel of two colours (0xAARRGGBB or 0xRRGGBBAA alike) differs by at most
// `tolerance`.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance);

// Every pixel as 0xRRGGBBAA, row by row from the top, as the RGBA conversion gives it.
std::vector<std::uint32_t> RgbaPixels(const TBitmap& bitmap);
// The values as eight hex digits each, for test messages.
std::string Hex(const std::vector<std::uint32_t>& values);
