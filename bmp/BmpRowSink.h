#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bmp/BmpPaintedRows.h"

// Where the run-length and Huffman decoders paint: straight into the bitmap for a load, or one
// row at a time for the preview, which keeps only the rows it samples, so that a picture that
// is large but small on disk costs a row's memory.
class TBmpRowSink {
 public:
  virtual ~TBmpRowSink() = default;

  // Picture row `row` (top first), zero-filled, in the bitmap's layout; nullptr where the row is
  // not wanted, which the decoder then decodes past without painting. A decoder asks for each
  // row at most once, and is done with it when it asks for another or returns.
  virtual std::uint8_t* Row(std::int32_t row) = 0;
};

// A load's sink: every row of the bitmap, which comes zero-filled; the rows asked for are kept
// in `painted`.
class TBitmapRowSink final : public TBmpRowSink {
 public:
  TBitmapRowSink(TBitmap& bitmap, std::vector<TPaintedRows>& painted)
      : bitmap_(bitmap), painted_(painted) {}

  std::uint8_t* Row(std::int32_t row) override {
    AddPaintedRow(painted_, row, bitmap_.Width());
    return bitmap_.ScanLine(row);
  }

 private:
  TBitmap& bitmap_;
  std::vector<TPaintedRows>& painted_;
};
