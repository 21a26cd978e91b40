#include "bmp/BmpDecoder.h"

#include <algorithm>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bmp/BmpArray.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpEmbedded.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpHuffman.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpRows.h"

namespace {

// Whether the file holds every stored row of uncompressed pixels, which the reader then writes
// all of.
bool HoldsEveryRow(const TBmpPlan& plan) {
  const TBmpLayout& layout = plan.layout;
  const bool uncompressed =
      layout.encoding == TBmpEncoding::kCopy || layout.encoding == TBmpEncoding::kTwoBit ||
      layout.encoding == TBmpEncoding::kBitFields || layout.encoding == TBmpEncoding::kFixed64;
  return uncompressed && layout.stride > 0 && plan.fileSize >= layout.pixelOffset &&
         (plan.fileSize - layout.pixelOffset) / layout.stride >=
             static_cast<std::uint64_t>(layout.height);
}

TBitmap NewBitmap(const TBmpPlan& plan) {
  const TBmpLayout& layout = plan.layout;
  TBitmap bitmap;
  bitmap.SetPixelFormat(layout.format);
  if (IsPaletted(layout.format)) {
    bitmap.SetPalette(ReadBmpPalette(plan, bitmap.BitsPerPixel()));
  }
  bitmap.SetAlphaChannel(layout.alpha);
  bitmap.SetSize(layout.width, layout.height,
                 HoldsEveryRow(plan) ? TPixelFill::kZeroForWriting : TPixelFill::kZero);
  return bitmap;
}

void DecodePixels(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap) {
  switch (layout.encoding) {
    case TBmpEncoding::kCopy:
      return DecodeCopiedRows(layout, source, bitmap);
    case TBmpEncoding::kTwoBit:
      return DecodeTwoBitRows(layout, source, bitmap);
    case TBmpEncoding::kBitFields:
      return DecodeBitFieldRows(layout, source, bitmap);
    case TBmpEncoding::kFixed64:
      return DecodeFixed64Rows(layout, source, bitmap);
    case TBmpEncoding::kRle4:
    case TBmpEncoding::kRle8:
    case TBmpEncoding::kRle24:
      return DecodeRleRows(layout, source, bitmap);
    case TBmpEncoding::kHuffman:
      return DecodeHuffmanRows(layout, source, bitmap);
    case TBmpEncoding::kJpeg:
    case TBmpEncoding::kPng:
      return;
  }
}

}  // namespace

TBitmap DecodeBmp(std::span<const std::uint8_t> file) {
  TBmpMemorySource source(file);
  return DecodeBmp(source);
}

TBmpPlan PlanBmp(TBmpSource& source, TPixelBuffer& scratch) {
  TBmpPlan plan;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kBmpPrefixBytes));
  plan.prefix = source.Read(0, wanted, scratch);
  // A prefix read short means the file has shrunk to it since it was opened.
  plan.fileSize = plan.prefix.size() < wanted ? plan.prefix.size() : source.Size();
  plan.headerOffset = LocateBmpPicture(plan.prefix, source);
  plan.layout = ValidateBmp(ParseBmpHeaders(plan.prefix, plan.fileSize, plan.headerOffset));
  return plan;
}

std::vector<TPaletteEntry> ReadBmpPalette(const TBmpPlan& plan, int indexBits) {
  const TBmpLayout& layout = plan.layout;
  const std::span<const std::uint8_t> prefix = plan.prefix;
  std::vector<TPaletteEntry> palette(std::size_t{1} << indexBits);
  // The palette lies before the pixels and inside the prefix the headers came from; the count
  // is held to that prefix all the same, so no entry is read from outside it.
  const std::uint64_t room =
      prefix.size() - std::min<std::uint64_t>(prefix.size(), layout.paletteOffset);
  const std::uint64_t count = std::min<std::uint64_t>(
      {layout.paletteCount, room / static_cast<std::uint64_t>(layout.paletteEntrySize),
       palette.size()});
  const std::uint8_t* p = prefix.data() + layout.paletteOffset;
  for (std::uint64_t i = 0; i < count; ++i, p += layout.paletteEntrySize) {
    palette[i] = {p[2], p[1], p[0]};
  }
  return palette;
}

TBitmap DecodeBmp(TBmpSource& source) {
  if (source.Size() == 0) {
    return TBitmap();
  }
  TPixelBuffer scratch;
  const TBmpPlan plan = PlanBmp(source, scratch);
  TBitmap bitmap;
  if (IsEmbeddedStream(plan.layout.encoding)) {
    bitmap = DecodeEmbeddedStream(plan.layout, source);
  } else {
    bitmap = NewBitmap(plan);
    DecodePixels(plan.layout, source, bitmap);
  }
  ApplyEmbeddedProfile(plan.prefix, plan.headerOffset, source, bitmap);
  return bitmap;
}
