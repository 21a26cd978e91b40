#include "bmp/BmpLayout.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "bitmap/Exceptions.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStride.h"
#include "bmp/BmpMasks.h"

namespace {

[[noreturn]] void Refuse(const std::string& reason) {
  throw EInvalidGraphic("Bitmap " + reason);
}

std::string Str(std::int64_t value) {
  return std::to_string(value);
}

void CheckCompression(const TBmpHeaders& h) {
  switch (h.compression) {
    case TBmpCompression::kUnknown:
      Refuse("compression " + Str(h.rawCompression) + " is not a known compression");
    default:
      return;
  }
}

bool IsEmbedded(TBmpCompression c) {
  return c == TBmpCompression::kJpeg || c == TBmpCompression::kPng;
}

void CheckDepth(const TBmpHeaders& h) {
  // An embedded stream declares its own depth; writers put 0 or anything in the field.
  if (IsEmbedded(h.compression)) {
    return;
  }
  static constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 64};
  if (std::find(std::begin(kDepths), std::end(kDepths), h.bitCount) == std::end(kDepths)) {
    Refuse("bit count " + Str(h.bitCount) + " is not a known depth");
  }
  const int bits = h.bitCount;
  const bool fits = (h.compression == TBmpCompression::kNone) ||
                    (h.compression == TBmpCompression::kRle8 && bits == 8) ||
                    (h.compression == TBmpCompression::kRle4 && bits == 4) ||
                    (h.compression == TBmpCompression::kRle24 && bits == 24) ||
                    (h.compression == TBmpCompression::kHuffman && bits == 1) ||
                    (IsBitFields(h.compression) && (bits == 16 || bits == 32));
  if (!fits) {
    Refuse("compression " + Str(h.rawCompression) + " does not go with " + Str(bits) +
           " bits per pixel");
  }
}

// The planes field is passed over: the bit count alone says how pixels are stored. Top-down
// run-length pictures, which the format forbids, are read all the same, as their rows' order
// is plain.
void CheckShape(const TBmpHeaders& h) {
  if (h.width <= 0) {
    Refuse("width " + Str(h.width) + " is not positive");
  }
  if (h.height == 0 || h.height == INT32_MIN) {
    Refuse("height " + Str(h.height) + " is not usable");
  }
}

void CheckLimit(const TBmpLayout& layout) {
  const std::uint64_t rows = static_cast<std::uint64_t>(layout.height);
  const std::uint64_t bytes =
      RowStrideFor(layout.width, StorageBitsPerPixel(layout.format, 32)) * rows;
  // The factors are below 2^35 and 2^31, so the product cannot wrap; it can pass 2^63.
  if (bytes > kMaxPixelBytes) {
    Refuse("of " + Str(layout.width) + " x " + Str(layout.height) + " pixels " +
           PastPixelLimit(bytes));
  }
}

TPixelFormat PalettedFormat(int bits) {
  return bits == 1 ? TPixelFormat::pf1bit
                   : (bits == 8 ? TPixelFormat::pf8bit : TPixelFormat::pf4bit);
}

constexpr TColorMasks kMasks555 = FixedMasks(TPixelFormat::pf15bit, false);
constexpr TColorMasks kMasks565 = FixedMasks(TPixelFormat::pf16bit, false);
constexpr TColorMasks kMasksBgrx = FixedMasks(TPixelFormat::pf32bit, false);
constexpr TColorMasks kMasksBgra = FixedMasks(TPixelFormat::pf32bit, true);

// 16- and 32-bit pixels: the layouts a fixed format names are copied, any other is unpacked
// to 32-bit.
void ChooseMaskedEncoding(const TBmpHeaders& h, TBmpLayout& layout) {
  const int bits = h.bitCount;
  const TColorMasks masks =
      IsBitFields(h.compression) ? h.masks : (bits == 16 ? kMasks555 : kMasksBgrx);
  if (const std::string problem = ProblemWithMasks(masks, bits); !problem.empty()) {
    Refuse("cannot be decoded: " + problem);
  }
  layout.alpha = masks.alpha != 0;
  layout.encoding = TBmpEncoding::kCopy;
  if (bits == 16 && masks == kMasks555) {
    layout.format = TPixelFormat::pf15bit;
  } else if (bits == 16 && masks == kMasks565) {
    layout.format = TPixelFormat::pf16bit;
  } else if (bits == 32 && (masks == kMasksBgrx || masks == kMasksBgra)) {
    layout.format = TPixelFormat::pf32bit;
  } else {
    layout.encoding = TBmpEncoding::kBitFields;
    layout.format = TPixelFormat::pf32bit;
    layout.masks = masks;
  }
}

// Picks the encoding and the bitmap format that keeps as much of the file as a format can.
void ChooseEncoding(const TBmpHeaders& h, TBmpLayout& layout) {
  const int bits = h.bitCount;
  if (h.compression == TBmpCompression::kRle4 || h.compression == TBmpCompression::kRle8) {
    layout.encoding = bits == 4 ? TBmpEncoding::kRle4 : TBmpEncoding::kRle8;
    layout.format = PalettedFormat(bits);
  } else if (h.compression == TBmpCompression::kHuffman) {
    layout.encoding = TBmpEncoding::kHuffman;
    layout.format = TPixelFormat::pf1bit;
  } else if (IsEmbedded(h.compression)) {
    // The smallest format the stream can give, for the limit; its decoder checks again for
    // the format the stream asks for.
    layout.encoding =
        h.compression == TBmpCompression::kJpeg ? TBmpEncoding::kJpeg : TBmpEncoding::kPng;
    layout.format = TPixelFormat::pf24bit;
  } else if (h.compression == TBmpCompression::kRle24) {
    layout.encoding = TBmpEncoding::kRle24;
    layout.format = TPixelFormat::pf24bit;
  } else if (bits <= 8) {
    layout.encoding = bits == 2 ? TBmpEncoding::kTwoBit : TBmpEncoding::kCopy;
    layout.format = PalettedFormat(bits);
  } else if (bits == 24) {
    layout.encoding = TBmpEncoding::kCopy;
    layout.format = TPixelFormat::pf24bit;
  } else if (bits == 64) {
    layout.encoding = TBmpEncoding::kFixed64;
    layout.format = TPixelFormat::pf32bit;
    layout.alpha = true;
  } else {
    ChooseMaskedEncoding(h, layout);
  }
}

// Where the palette the header declares ends: as many entries as it lists (for a paletted depth
// at most what it can index, all of them where it lists none), or for deeper pixels the
// optional palette it may list.
std::uint64_t DeclaredPaletteEnd(const TBmpHeaders& h) {
  std::uint64_t entries = h.colorsUsed;
  if (h.bitCount <= 8) {
    const std::uint64_t indexable = std::uint64_t{1} << h.bitCount;
    entries = entries == 0 ? indexable : std::min<std::uint64_t>(entries, indexable);
  }
  return h.paletteOffset + entries * static_cast<std::uint64_t>(h.paletteEntrySize);
}

// The bytes the stored pixels take, where the file says: every row for the uncompressed
// encodings, the size the header states for the compressed ones; 0 where it is unknown.
std::uint64_t KnownPixelBytes(const TBmpHeaders& h, const TBmpLayout& layout) {
  if (HasStoredRows(layout.encoding)) {
    // At most 4 GiB once the limit holds: stored rows take at most twice the decoded ones.
    return layout.stride * static_cast<std::uint64_t>(layout.height);
  }
  return IsEmbeddedStream(layout.encoding) ? 0 : h.imageSize;
}

// Where the pixels begin. Some writers leave the offset 0; the pixels then follow the declared
// palette, or the masks. An offset inside the declared palette is either a writer's slip, with
// the pixels right after the whole palette, or a short palette whose count the header
// overstates; only the first leaves room in the file for the pixels after the whole palette.
std::uint64_t PixelOffsetOf(const TBmpHeaders& h, const TBmpLayout& layout) {
  const std::uint64_t paletteEnd = DeclaredPaletteEnd(h);
  if (h.pixelOffset == 0) {
    return paletteEnd;
  }
  const std::uint64_t pixelBytes = KnownPixelBytes(h, layout);
  const bool insidePalette = h.pixelOffset >= h.paletteOffset && h.pixelOffset < paletteEnd;
  if (insidePalette && pixelBytes > 0 && paletteEnd + pixelBytes <= h.fileSize) {
    return paletteEnd;
  }
  return h.pixelOffset;
}

// Where the palette and the pixels lie. The palette is whatever the header declares, clamped
// to what the depth can index and to the room before the pixels, as older writers of short
// palettes rely on.
void PlaceData(const TBmpHeaders& h, TBmpLayout& layout) {
  layout.stride = RowStrideFor(layout.width, layout.bitCount);
  const std::uint64_t pixelOffset = PixelOffsetOf(h, layout);
  if (pixelOffset < h.paletteOffset) {
    Refuse("pixel data offset " + Str(h.pixelOffset) + " lies inside its headers");
  }
  if (pixelOffset >= h.fileSize) {
    Refuse("pixel data offset " + std::to_string(pixelOffset) +
           (h.pixelOffset == 0 ? " (0 in the header, taken as the end of the palette)" : "") +
           " lies at or beyond the end of the " + std::to_string(h.fileSize) + "-byte file");
  }
  layout.pixelOffset = pixelOffset;
  layout.paletteOffset = h.paletteOffset;
  layout.paletteEntrySize = h.paletteEntrySize;
  if (h.bitCount <= 8) {
    const std::uint64_t indexable = std::uint64_t{1} << h.bitCount;
    const std::uint64_t declared = h.colorsUsed == 0 ? indexable : h.colorsUsed;
    const std::uint64_t room =
        (pixelOffset - h.paletteOffset) / static_cast<std::uint64_t>(h.paletteEntrySize);
    layout.paletteCount = static_cast<std::uint32_t>(std::min({declared, indexable, room}));
  }
}

}  // namespace

TBmpLayout ValidateBmp(const TBmpHeaders& h) {
  CheckCompression(h);
  CheckDepth(h);
  CheckShape(h);
  TBmpLayout layout;
  layout.width = h.width;
  layout.height = h.height < 0 ? -h.height : h.height;
  layout.topDown = h.height < 0;
  layout.bitCount = h.bitCount;
  ChooseEncoding(h, layout);
  CheckLimit(layout);
  PlaceData(h, layout);
  return layout;
}
