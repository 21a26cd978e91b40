/*
 * Decodes a bitmap source in three steps: PlanBmp works out the layout, the pixels are decoded,
 * and an embedded colour profile is applied. JPEG and PNG streams bring their own bitmap; other
 * encodings are decoded into one that NewBitmap sizes beforehand. A list of painted runs travels
 * along, worked out from the file size for stored rows and handed to the sink for run-coded ones,
 * so that the colour step touches only those pixels.
 */
#include "bmp/BmpDecoder.h"

#include "bitmap/PixelFormat.h"
#include "bitmap/RowStride.h"
#include "bmp/BmpColorProfile.h"
#include "bmp/BmpEmbedded.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpPlan.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpRows.h"
#include "bmp/BmpRunCoded.h"
#include "bmp/BmpSourceDecoder.h"

#include <algorithm>
#include <vector>

namespace {

// Whether the file holds every stored row of uncompressed pixels, which the reader then writes
// all of.
bool HoldsEveryRow(const TBmpPlan& plan) {
  const TBmpLayout& layout = plan.layout;
  // The tests run in this order to guard the arithmetic: a zero stride would divide by zero, and a
  // file ending before its pixels would wrap the subtraction. Dividing by the stride avoids a
  // product that could overflow.
  return HasStoredRows(layout.encoding) && layout.stride > 0 &&
         plan.fileSize >= layout.pixelOffset &&
         (plan.fileSize - layout.pixelOffset) / layout.stride >=
             static_cast<std::uint64_t>(layout.height);
}

// Pages for every row at once where the decoder writes them all, except where it reads the rows
// in place, which gives each read its pages just before it.
TBitmap NewBitmap(const TBmpPlan& plan) {
  TBitmap bitmap = BlankBmpBitmap(plan);
  const bool inPlace =
      ReadsRowsInPlace(plan.layout, RowStrideFor(plan.layout.width, bitmap.BitsPerPixel()));
  bitmap.SetSize(plan.layout.width, plan.layout.height,
                 HoldsEveryRow(plan) && !inPlace ? TPixelFill::kZeroForWriting : TPixelFill::kZero);
  return bitmap;
}

// The stored rows a file of `fileSize` bytes holds whole, and the whole pixels of the one it
// cuts short.
std::vector<TPaintedRows> StoredRowsHeld(const TBmpLayout& layout, std::uint64_t fileSize) {
  std::vector<TPaintedRows> held;
  if (layout.stride == 0 || fileSize <= layout.pixelOffset) {
    return held;
  }
  const std::uint64_t bytes = fileSize - layout.pixelOffset;
  const auto height = static_cast<std::uint64_t>(layout.height);
  // With 10 rows of 33 pixels at 24 bits the stride is 100, so 350 bytes hold 3 whole rows. Stored
  // bottom-up they are picture rows 7 to 9, top-down rows 0 to 2. The 50 bytes left give 50 * 8 /
  // 24 = 16 pixels of the next stored row.
  const std::uint64_t rows = std::min(height, bytes / layout.stride);
  if (rows > 0) {
    const std::uint64_t first = layout.topDown ? 0 : height - rows;
    held.push_back(
        {static_cast<std::int32_t>(first), static_cast<std::int32_t>(rows), layout.width});
  }
  if (rows < height) {
    // Capped at the width because the bytes left may include row padding: 2 bytes of a 5-pixel,
    // 1-bit row would otherwise count as 16 pixels.
    const std::uint64_t pixels = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(layout.width),
        (bytes - rows * layout.stride) * 8 / static_cast<std::uint64_t>(layout.bitCount));
    if (pixels > 0) {
      held.push_back({static_cast<std::int32_t>(MapStoredRow(layout, rows)), 1,
                      static_cast<std::int32_t>(pixels)});
    }
  }
  return held;
}

void DecodePixels(const TBmpLayout& layout, TBmpSource& source, TBitmap& bitmap,
                  std::vector<TPaintedRows>& painted) {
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
    case TBmpEncoding::kHuffman: {
      // How far a run-coded stream reaches is known only by decoding it, so the sink gets the list
      // to fill.
      TBitmapRowSink sink(bitmap, painted);
      return DecodeRunCodedRows(layout, source, sink);
    }
    // DecodeBmp sends embedded streams another way before this switch.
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

TBitmap DecodeBmp(TBmpSource& source) {
  if (source.Size() == 0) {
    return TBitmap();
  }
  // Kept alive to the end of the function, since plan.prefix is used again for the colour profile
  // and may be a view into it.
  TPixelBuffer scratch;
  const TBmpPlan plan = PlanBmp(source, scratch);
  TBitmap bitmap;
  std::vector<TPaintedRows> painted;
  if (IsEmbeddedStream(plan.layout.encoding)) {
    bitmap = DecodeEmbeddedStream(plan.layout, source);
    // The whole picture counts as painted, including rows that a damaged stream left at zero.
    painted.push_back({0, bitmap.Height(), bitmap.Width()});
  } else {
    bitmap = NewBitmap(plan);
    if (HasStoredRows(plan.layout.encoding)) {
      painted = StoredRowsHeld(plan.layout, plan.fileSize);
    }
    DecodePixels(plan.layout, source, bitmap, painted);
  }
  ApplyEmbeddedProfile(plan.prefix, source, bitmap, painted);
  return bitmap;
}
