/*
 * Builds bitmaps with known pixels and reads them back as raw values, as RGBA words or as text.
 * GetPixel and SetPixel work on the row bytes directly and must agree on the bit order; the two
 * makers and Pixels go through them. FillPadding and PaddingIntact share TailMask and kCanary, so
 * the bits one marks are exactly those the other checks: call the first, run the code under test,
 * then the second.
 */
#include "support/BitmapFixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap/RgbaConversion.h"

namespace {

// Red, green and blue, each taken modulo 256.
using TRgb = std::array<int, 3>;

// `count` palette entries, entry i the colour that `colour(i)` gives.
template <class TColour>
std::vector<TPaletteEntry> Palette(int count, TColour colour) {
  std::vector<TPaletteEntry> palette;
  for (int i = 0; i < count; ++i) {
    const TRgb rgb = colour(i);
    // The casts do the wrapping: red 700, from entry 100 of the 8-bit palette, is stored as 188.
    palette.push_back({static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                       static_cast<std::uint8_t>(rgb[2])});
  }
  return palette;
}

std::uint64_t PixelMask(int bits) {
  // Shifting a 64-bit value by 64 is undefined, so the full width is a case of its own. For 12
  // bits the result is 0xFFF.
  return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// The canary's bits in the last, partly used byte of a packed row.
std::uint8_t TailMask(const TBitmap& bitmap) {
  // Multiplied in 64 bits so that a wide row cannot overflow. Three pixels of 1 bit use 3 bits and
  // give the mask 0x1F; a row that ends on a byte boundary gives 0.
  const auto usedBits = static_cast<unsigned>(
      (static_cast<std::uint64_t>(bitmap.Width()) * bitmap.BitsPerPixel()) % 8);
  return static_cast<std::uint8_t>(usedBits == 0 ? 0 : 0xFFu >> usedBits);
}

}  // namespace

std::uint64_t GetPixel(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
  const int bits = bitmap.BitsPerPixel();
  const std::uint8_t* row = bitmap.ConstScanLine(y);
  // True for 12 bits, false for 1, 2 and 4, which divide a byte evenly. Pixel 1 of a 12-bit row
  // starts at bit 12, the low half of byte 1, and takes all of byte 2.
  if (bits % 8 != 0 && 8 % bits != 0) {  // custom widths that straddle bytes
    std::uint64_t value = 0;
    const auto first = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    for (std::size_t bit = first; bit < first + static_cast<std::size_t>(bits); ++bit) {
      value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
  }
  if (bits < 8) {
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 is shifted down by 4 and x = 1
    // by 0.
    return (row[bit / 8] >> (8 - bits - bit % 8)) & PixelMask(bits);
  }
  std::uint64_t value = 0;
  const std::size_t bytes = static_cast<std::size_t>(bits) / 8;
  for (std::size_t i = 0; i < bytes; ++i) {
    // Whole-byte pixels are stored lowest byte first, unlike the packed widths above, which run
    // from the top bit down.
    value |= std::uint64_t{row[static_cast<std::size_t>(x) * bytes + i]} << (8 * i);
  }
  return value;
}

void SetPixel(TBitmap& bitmap, std::int32_t x, std::int32_t y, std::uint64_t value) {
  const int bits = bitmap.BitsPerPixel();
  std::uint8_t* row = bitmap.ScanLine(y);
  // Callers pass values wider than a pixel; below 8 bits the excess would otherwise spill into
  // neighbouring pixels.
  value &= PixelMask(bits);
  if (bits % 8 != 0 && 8 % bits != 0) {  // custom widths that straddle bytes, top bit first
    const auto first = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    for (int i = 0; i < bits; ++i) {
      const std::size_t bit = first + static_cast<std::size_t>(i);
      const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
      // Writing 0xABC to pixel 1 at 12 bits puts A in the low half of byte 1 and BC in byte 2; the
      // high half of byte 1, part of pixel 0, is kept.
      const bool set = (value >> (bits - 1 - i)) & 1u;
      row[bit / 8] = static_cast<std::uint8_t>(set ? row[bit / 8] | mask : row[bit / 8] & ~mask);
    }
    return;
  }
  if (bits < 8) {
    const auto bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const auto shift = static_cast<unsigned>(8 - bits - bit % 8);
    const auto mask = static_cast<std::uint8_t>(PixelMask(bits) << shift);
    // Clears only this pixel's bits before setting them. At 1 bit and x = 5 the shift is 2 and the
    // mask 0x04.
    row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | (value << shift));
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(bits) / 8;
  for (std::size_t i = 0; i < bytes; ++i) {
    row[static_cast<std::size_t>(x) * bytes + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Rows follow one another without padding, so pixel (x, y) is at index y * width + x.
std::vector<std::uint64_t> Pixels(const TBitmap& bitmap) {
  std::vector<std::uint64_t> pixels;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      pixels.push_back(GetPixel(bitmap, x, y));
    }
  }
  return pixels;
}

TBitmap MakePatterned(TPixelFormat format, std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Mixing in the pixel's index ties the value to its position as well as to the random state.
      // SetPixel cuts the result to the pixel's width.
      SetPixel(bitmap, x, y, (NextRandom(state) >> 17) ^ static_cast<std::uint64_t>(y * width + x));
    }
  }
  FillPadding(bitmap);
  return bitmap;
}

void FillPadding(TBitmap& bitmap) {
  const std::size_t rowBytes = bitmap.RowBytes();
  const std::uint8_t tail = TailMask(bitmap);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    if (tail != 0) {
      // The last byte can hold pixels too, so only the bits under the mask take the canary.
      row[rowBytes - 1] = static_cast<std::uint8_t>((row[rowBytes - 1] & ~tail) | (kCanary & tail));
    }
    if (bitmap.RowStride() > rowBytes) {
      std::memset(row + rowBytes, kCanary, bitmap.RowStride() - rowBytes);
    }
  }
}

// Only reads the bitmap, and stops at the first padding bit that differs. Rows without padding
// always pass.
bool PaddingIntact(const TBitmap& bitmap) {
  const std::size_t rowBytes = bitmap.RowBytes();
  const std::uint8_t tail = TailMask(bitmap);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ConstScanLine(y);
    if (tail != 0 && (row[rowBytes - 1] & tail) != (kCanary & tail)) {
      return false;
    }
    for (std::size_t i = rowBytes; i < bitmap.RowStride(); ++i) {
      if (row[i] != kCanary) {
        return false;
      }
    }
  }
  return true;
}

TBitmap Marker() {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  bitmap.SetSize(3, 2);
  // Only pixel (1, 0) is written; the others stay as SetSize leaves them.
  bitmap.ScanLine(0)[1] = 7;
  return bitmap;
}

const char* LayoutName(THashedLayout layout) {
  switch (layout) {
    case THashedLayout::k1Bit:
      return "1 bit";
    case THashedLayout::k4Bit:
      return "4 bits";
    case THashedLayout::k8Bit:
      return "8 bits";
    case THashedLayout::k15Bit:
      return "5-5-5 bits";
    case THashedLayout::k16Bit:
      return "5-6-5 bits";
    case THashedLayout::k24Bit:
      return "24 bits";
    case THashedLayout::k32BitJunk:
      return "32 bits, fourth byte junk";
    case THashedLayout::k32BitAlpha:
      return "32 bits with alpha";
    case THashedLayout::kCustom12:
      return "custom 12 bits";
  }
  // Reached only for a value that is none of the enumerators, as each case returns.
  return "?";
}

TBitmap MakeHashed(THashedLayout layout, std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  switch (layout) {
    case THashedLayout::k1Bit: {
      bitmap.SetPixelFormat(TPixelFormat::pf1bit);
      const TPaletteEntry palette[] = {{250, 240, 230}, {10, 60, 110}};
      bitmap.SetPalette(palette);
      break;
    }
    case THashedLayout::k4Bit: {
      bitmap.SetPixelFormat(TPixelFormat::pf4bit);
      bitmap.SetPalette(Palette(16, [](int i) { return TRgb{i * 16, 255 - i * 9, i * i}; }));
      break;
    }
    case THashedLayout::k8Bit: {
      bitmap.SetPixelFormat(TPixelFormat::pf8bit);
      bitmap.SetPalette(Palette(256, [](int i) { return TRgb{i * 7, 255 - i, i * i / 3}; }));
      break;
    }
    case THashedLayout::k15Bit:
    case THashedLayout::k16Bit:
    case THashedLayout::k24Bit:
    case THashedLayout::k32BitJunk:
      // Formats whose every pixel value is a colour.
      bitmap.SetPixelFormat(layout == THashedLayout::k15Bit   ? TPixelFormat::pf15bit
                            : layout == THashedLayout::k16Bit ? TPixelFormat::pf16bit
                            : layout == THashedLayout::k24Bit ? TPixelFormat::pf24bit
                                                              : TPixelFormat::pf32bit);
      break;
    // Gets the same pixel values as k32BitJunk; the two differ only in this alpha flag.
    case THashedLayout::k32BitAlpha:
      bitmap.SetPixelFormat(TPixelFormat::pf32bit);
      bitmap.SetAlphaChannel(true);
      break;
    case THashedLayout::kCustom12:
      // Three masks of four bits fill the 12 bits without overlap, and the width takes SetPixel
      // through its bit-by-bit branch.
      bitmap.SetCustomFormat(12, {0xF00, 0x0F0, 0x00F, 0});
      break;
  }
  bitmap.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The value depends on x and y alone, so each layout gets the same numbers, cut to its
      // width. Pixel (1, 0) gives 0x13C6EF3: 3 at 4 bits, 0xF3 at 8 and 0xEF3 at 12. Unlike in
      // MakePatterned, the padding gets no canary.
      SetPixel(
          bitmap, x, y,
          (static_cast<std::uint64_t>(x) * 2654435761u + static_cast<std::uint64_t>(y) * 40503u) >>
              7);
    }
  }
  return bitmap;
}

// Compares byte by byte, the tolerance included: 0x01000000 and 0x00FFFFFF are neighbours as
// numbers but differ by 255 in three bytes.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int difference =
        static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(difference) > tolerance) {
      return false;
    }
  }
  return true;
}

std::vector<std::uint32_t> RgbaPixels(const TBitmap& bitmap) {
  const TRgbaPixels image = ToRgba32(bitmap);
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const std::uint8_t* p = image.pixels.data() + i;
    // Bytes 1, 2, 3, 4 become 0x01020304 whatever the machine's byte order. The loop needs the
    // byte count to be a multiple of 4.
    out.push_back((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                  (std::uint32_t{p[2]} << 8) | p[3]);
  }
  return out;
}

std::string Hex(const std::vector<std::uint32_t>& values) {
  std::string out;
  char buffer[16];
  for (const std::uint32_t v : values) {
    // Eight digits, a space and the terminator take 10 of the 16 bytes.
    std::snprintf(buffer, sizeof buffer, "%08X ", v);
    out += buffer;
  }
  return out;
}
