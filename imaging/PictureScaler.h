#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"
#include "imaging/SimdLevel.h"

// The whole picture scaled to width × height screen pixels, written a run of screen rows at a
// time into the caller's buffer as 32-bit premultiplied ARGB words (0xAARRGGBB in the
// machine's order, blue byte first: Qt's ARGB32 premultiplied). Along an axis where the picture
// is the larger, each screen pixel is the average of every picture pixel that falls into it,
// by the area each covers (no pixel skipped); along an axis where it is not the larger, picture
// pixels are repeated, so each shows as a sharp block. Rows are read straight from the bitmap a
// strip at a time, so memory follows the screen rows asked for, never the picture; going down
// the screen rows in order, each picture pixel is read once.
//
// The work can be done in steps of bounded length (ScaleOn), so that a caller on one thread can
// answer other events in between: a step stops between two picture rows (or two strips of a
// wide row), and the next goes on from there without doing anything again.
class TPictureScaler {
 public:
  // The bitmap and the converter (of the bitmap's layout) must outlive the scaler. An empty
  // bitmap or size raises EInvalidGraphicOperation; no memory for the scaler's rows,
  // EOutOfMemory.
  TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter, std::int32_t width,
                 std::int32_t height);
  // The same with the kernels of `level`, which the processor must run (see
  // SupportedSimdLevels): every level gives the same rows.
  TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter, std::int32_t width,
                 std::int32_t height, TSimdLevel level);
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

  // Goes on down the screen rows from where the last call (of either kind) stopped, for about
  // `work` units of Work(), and writes each row it finishes at `out + y * stride` (a buffer of
  // all Height() rows). Returns how many rows from the top are done: Height() once all are.
  std::int32_t ScaleOn(std::uint8_t* out, std::size_t stride, std::uint64_t work);
  // The units a scaling from top to bottom takes, about one per picture byte read (each row
  // and each screen row counted as a few more); ScaleOn's steps are counted the same way.
  std::uint64_t Work() const noexcept;

  // A quick likeness of the same rows: each screen pixel the one picture pixel under its
  // centre, reading only as many pixels as the rows show.
  void SampleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out, std::size_t stride) const;

  // The work itself (PictureScaler.cpp).
  class TWork;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::unique_ptr<TWork> work_;
};
