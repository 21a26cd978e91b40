#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"

// The whole picture scaled to width × height screen pixels, written a run of screen rows at a
// time into the caller's buffer as 32-bit premultiplied ARGB words (0xAARRGGBB in the
// machine's order, blue byte first: Qt's ARGB32 premultiplied). Along an axis where the picture
// is the larger, each screen pixel is the average of every picture pixel that falls into it,
// by the area each covers (no pixel skipped); along an axis where it is not the larger, picture
// pixels are repeated, so each shows as a sharp block. Rows are read straight from the bitmap a
// strip at a time, so memory follows the screen rows asked for, never the picture; within one
// request, reducing, each picture pixel is read once.
class TPictureScaler {
 public:
  // The bitmap and the converter (of the bitmap's layout) must outlive the scaler. An empty
  // bitmap or size raises EInvalidGraphicOperation; no memory for the scaler's rows,
  // EOutOfMemory.
  TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter, std::int32_t width,
                 std::int32_t height);
  ~TPictureScaler();
  TPictureScaler(const TPictureScaler&) = delete;
  TPictureScaler& operator=(const TPictureScaler&) = delete;

  std::int32_t Width() const noexcept { return width_; }
  std::int32_t Height() const noexcept { return height_; }

  // Writes screen rows [y0, y1): row y at `out + (y - y0) * stride`, each of Width() words;
  // `out` and `stride` keep every row on a 4-byte boundary. Runs may be asked for in any order,
  // and the same screen rows always come out the same. Rows outside the picture raise
  // EInvalidGraphicOperation.
  void ScaleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out, std::size_t stride);

  // The work itself, for sums of the width the picture's height needs (PictureScaler.cpp).
  class TRows;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::unique_ptr<TRows> rows_;
};
