#include "bmp/BmpHeaders.h"

#include <string>

#include "bitmap/Exceptions.h"
#include "bitmap/LittleEndian.h"

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// Fields of the info header by their offset inside it; a field the header is too short to
// hold reads as zero, which is what the format defines for the missing fields.
class TInfoFields {
 public:
  TInfoFields(const std::uint8_t* info, std::uint32_t size) : info_(info), size_(size) {}

  std::uint32_t U32(std::uint32_t offset) const { return Load(offset, 4); }
  std::uint16_t U16(std::uint32_t offset) const {
    return static_cast<std::uint16_t>(Load(offset, 2));
  }
  std::int32_t I32(std::uint32_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

 private:
  std::uint32_t Load(std::uint32_t offset, int bytes) const {
    if (offset + static_cast<std::uint32_t>(bytes) > size_) {
      return 0;
    }
    return static_cast<std::uint32_t>(LoadLittleEndian(info_ + offset, bytes));
  }

  const std::uint8_t* info_;
  std::uint32_t size_;
};

TBmpHeaderKind KindOfSize(std::uint32_t size) {
  if (size == 12) {
    return TBmpHeaderKind::kCore;
  }
  if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
    return TBmpHeaderKind::kWindows;
  }
  // OS/2 2.x lets a writer end the header after any field, so any even size up to 64 occurs.
  if (size >= 16 && size <= 64 && size % 2 == 0) {
    return TBmpHeaderKind::kOs2;
  }
  throw EInvalidGraphic("Bitmap info header size " + std::to_string(size) + " is not a known size");
}

TBmpCompression MeaningOf(const TBmpHeaders& h) {
  const std::uint32_t c = h.rawCompression;
  if (c <= 2) {
    return c == 0 ? TBmpCompression::kNone
                  : (c == 1 ? TBmpCompression::kRle8 : TBmpCompression::kRle4);
  }
  // An OS/2 2.x header of 40 bytes looks like a Windows one; only the depth that goes with
  // its own encodings (1-bit Huffman, 24-bit RLE) tells it apart.
  const bool os2 = h.kind == TBmpHeaderKind::kOs2;
  const bool mayBeOs2 = h.infoSize == 40;
  if (c == 3) {
    return os2 || (mayBeOs2 && h.bitCount == 1) ? TBmpCompression::kHuffman
                                                : TBmpCompression::kBitFields;
  }
  if (c == 4) {
    return os2 || (mayBeOs2 && h.bitCount == 24) ? TBmpCompression::kRle24 : TBmpCompression::kJpeg;
  }
  if (h.kind == TBmpHeaderKind::kWindows) {
    if (c == 5) {
      return TBmpCompression::kPng;
    }
    if (c == 6) {
      return TBmpCompression::kAlphaBitFields;
    }
  }
  return TBmpCompression::kUnknown;
}

void ParseInfoHeader(const std::uint8_t* info, TBmpHeaders& h) {
  const TInfoFields f(info, h.infoSize);
  if (h.kind == TBmpHeaderKind::kCore) {
    h.width = f.U16(4);
    h.height = f.U16(6);
    h.planes = f.U16(8);
    h.bitCount = f.U16(10);
    h.paletteEntrySize = 3;
    return;
  }
  h.width = f.I32(4);
  h.height = f.I32(8);
  h.planes = f.U16(12);
  h.bitCount = f.U16(14);
  h.rawCompression = f.U32(16);
  h.imageSize = f.U32(20);
  h.colorsUsed = f.U32(32);
  h.compression = MeaningOf(h);
  // From 52 bytes on the masks are part of the header (the alpha mask from 56 bytes on); other
  // encodings leave them unused.
  if (IsBitFields(h.compression) && h.infoSize >= 52) {
    h.masks = {f.U32(40), f.U32(44), f.U32(48), f.U32(52)};
  }
}

// A 40-byte header keeps its bit-field masks in the 12 (or, with alpha, 16) bytes after it.
void ParseTrailingMasks(std::span<const std::uint8_t> prefix, TBmpHeaders& h) {
  if (!IsBitFields(h.compression) || h.infoSize >= 52) {
    return;
  }
  const int count = h.compression == TBmpCompression::kAlphaBitFields ? 4 : 3;
  const std::uint64_t end = h.paletteOffset + 4 * static_cast<std::uint64_t>(count);
  if (end > prefix.size()) {
    throw EInvalidGraphic("Bitmap file ends inside its colour masks");
  }
  const std::uint8_t* p = prefix.data() + h.paletteOffset;
  h.masks.red = Load32(p);
  h.masks.green = Load32(p + 4);
  h.masks.blue = Load32(p + 8);
  h.masks.alpha = count == 4 ? Load32(p + 12) : 0;
  h.paletteOffset = end;
}

}  // namespace

bool BeginsAsBmpFile(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

TBmpHeaders ParseBmpHeaders(std::span<const std::uint8_t> prefix, std::uint64_t fileSize) {
  if (!BeginsAsBmpFile(prefix)) {
    throw EInvalidGraphic("Not a bitmap file: it does not begin with \"BM\"");
  }
  if (prefix.size() < kFileHeaderSize) {
    throw EInvalidGraphic("Bitmap file ends inside its file header");
  }
  // The info header begins with its own size, which must be there to tell its kind.
  if (prefix.size() < kFileHeaderSize + 4) {
    throw EInvalidGraphic("Bitmap file ends inside its info header");
  }
  TBmpHeaders h;
  h.fileSize = fileSize;
  h.pixelOffset = Load32(prefix.data() + 10);
  h.infoSize = Load32(prefix.data() + kFileHeaderSize);
  h.kind = KindOfSize(h.infoSize);
  h.paletteOffset = kFileHeaderSize + h.infoSize;
  if (h.paletteOffset > prefix.size()) {
    throw EInvalidGraphic("Bitmap file ends inside its info header");
  }
  ParseInfoHeader(prefix.data() + kFileHeaderSize, h);
  ParseTrailingMasks(prefix, h);
  return h;
}
