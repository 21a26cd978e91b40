#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Streams of other formats that a bitmap file may embed, made in code with the same libraries
// the reader decodes them with.

struct TPngPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colorType = 2;  // libpng's PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> samples;  // rows top first, as the colour type and depth store them
  std::vector<std::uint8_t> paletteRgb;
  std::vector<std::uint8_t> transparency;  // tRNS entries of a palette
};
std::vector<std::uint8_t> EncodePng(const TPngPicture& picture);

// A PNG of only a signature, an IHDR chunk and the header of an empty IDAT chunk: enough to
// declare a size without holding its pixels.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height, int colorType);

// `png` with a private ancillary chunk of `size` zero bytes after its header chunk, which a
// decoder skips.
std::vector<std::uint8_t> WithPrivateChunk(const std::vector<std::uint8_t>& png, std::size_t size);

struct TJpegPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK as Adobe writes it (255 is no ink)
  bool progressive = false;
  std::vector<std::uint8_t> samples;  // rows top first
};
// Quality 100 without chroma subsampling, so that flat 8 x 8 blocks come back nearly exact.
std::vector<std::uint8_t> EncodeJpeg(const TJpegPicture& picture);

// An ICC profile with sRGB's tone curves and white point whose red and green primaries are
// swapped: pixels stored under it come out with red and green exchanged.
std::vector<std::uint8_t> SwappedPrimariesProfile();
// A grey ICC profile, which RGB pixels cannot be converted from.
// sRGB's primaries under plain 2.2 gamma curves: dark tones come out darker in sRGB.
std::vector<std::uint8_t> Gamma22Profile();
std::vector<std::uint8_t> GreyProfile();
