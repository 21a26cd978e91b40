#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bitmap/ColorMasks.h"

// The nine pixel layouts of a bitmap; the ordinals 0 to 8 are fixed.
enum class TPixelFormat : std::uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom,
};

// Where the size of a format's pixels comes from.
enum class TPixelSize : std::uint8_t {
  kFixed,    // the format's own bit count
  kDisplay,  // the display's depth in whole bytes
  kBitmap,   // the bitmap's own bit count and masks; no transform takes such pixels
};

// What a format fixes about its pixels. A transform moves whole stored pixels.
struct TPixelFormatFacts {
  TPixelFormat format;
  std::string_view name;  // as the enumerator is spelt
  TPixelSize size;
  int bits;          // bits one stored pixel takes, for a fixed size
  int paletteDepth;  // bits of a palette index; 0 for the formats that hold colours
  // Where the colours sit, for the formats that hold them in a fixed layout, and where alpha
  // sits when the bitmap has an alpha channel.
  TColorMasks masks;
};

// Blue, green, red, then unused or alpha: 24- and 32-bit pixels, and the display's own.
inline constexpr TColorMasks kBgraMasks{0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// The one table of pixel-format facts, in ordinal order.
inline constexpr TPixelFormatFacts kPixelFormats[] = {
    {TPixelFormat::pfDevice, "pfDevice", TPixelSize::kDisplay, 0, 0, kBgraMasks},
    {TPixelFormat::pf1bit, "pf1bit", TPixelSize::kFixed, 1, 1, {}},
    {TPixelFormat::pf4bit, "pf4bit", TPixelSize::kFixed, 4, 4, {}},
    {TPixelFormat::pf8bit, "pf8bit", TPixelSize::kFixed, 8, 8, {}},
    {TPixelFormat::pf15bit, "pf15bit", TPixelSize::kFixed, 16, 0, {0x7C00, 0x03E0, 0x001F, 0}},
    {TPixelFormat::pf16bit, "pf16bit", TPixelSize::kFixed, 16, 0, {0xF800, 0x07E0, 0x001F, 0}},
    {TPixelFormat::pf24bit, "pf24bit", TPixelSize::kFixed, 24, 0, kBgraMasks},
    {TPixelFormat::pf32bit, "pf32bit", TPixelSize::kFixed, 32, 0, kBgraMasks},
    {TPixelFormat::pfCustom, "pfCustom", TPixelSize::kBitmap, 0, 0, {}},
};

constexpr const TPixelFormatFacts& FactsOf(TPixelFormat format) {
  return kPixelFormats[static_cast<std::size_t>(format)];
}

constexpr bool IsPaletted(TPixelFormat format) {
  return FactsOf(format).paletteDepth > 0;
}

// The channel masks of a format that holds colours in a fixed layout, alpha included when
// the bitmap has an alpha channel; all zero for the paletted formats and pfCustom.
constexpr TColorMasks FixedMasks(TPixelFormat format, bool alpha) {
  TColorMasks masks = FactsOf(format).masks;
  if (!alpha) {
    masks.alpha = 0;
  }
  return masks;
}

std::string FormatName(TPixelFormat format);

// Bits one pixel takes in storage: the display's depth in whole bytes for pfDevice, the
// bitmap's `customBits` for pfCustom.
int StorageBitsPerPixel(TPixelFormat format, int customBits);

// Bits a transform moves per pixel, the whole stored pixel; 0 for pfCustom, whose pixels
// have no fixed size.
int TransformBitsPerPixel(TPixelFormat format);
