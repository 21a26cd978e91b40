#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/RowConversion.h"
#include "imaging/ScaleAxis.h"
#include "imaging/ScalerKernels.h"

// The part of the stretched view's scaler that knows the picture's layout. Private to imaging/
// (PictureScaler).

// Colours are handled as the bytes of 0xAARRGGBB words: blue first.
static_assert(std::endian::native == std::endian::little);

// What one picture row is to the screen row it is added to.
enum class TRole : std::uint8_t { kFirst, kInner, kLast };

// The part of a scaler that knows the picture's layout: one strip of one screen row at a time,
// picture row by picture row, into the screen row's sums (four per screen pixel: blue, green,
// red, alpha, each weighted by the area it covers in units of the axes), and the sums to
// colours. A strip's rows may come in several calls: what the reducer holds between them is
// all it needs to go on.
class TReducer {
 public:
  TReducer(const TBitmap& bitmap, const TAxis& across, const TAxis& down,
           const std::vector<TCover>& columns)
      : across_(across),
        down_(down),
        columns_(columns),
        base_(bitmap.ConstScanLine(0)),
        stride_(bitmap.RowStride()),
        rowBytes_(bitmap.RowBytes()) {}
  virtual ~TReducer() = default;
  TReducer(const TReducer&) = delete;
  TReducer& operator=(const TReducer&) = delete;

  // Pixels a strip holds at most.
  virtual std::uint64_t StripPixels() const = 0;
  // Begins strip [x0, x0 + n) of the screen row whose cover down is `down`, into `sums`.
  void StartStrip(const TCover& down, std::uint64_t x0, std::uint64_t n, std::uint64_t* sums) {
    cover_ = down;
    x0_ = x0;
    n_ = n;
    sums_ = sums;
    first_ = nullptr;
    last_ = nullptr;
    FindSpans(x0, n);
    Restart();
  }
  virtual void AddRow(std::uint64_t s, TRole role) = 0;
  virtual void FinishStrip() = 0;
  virtual void WriteRow(std::uint32_t* out, const std::uint64_t* sums) const = 0;

 protected:
  // The reducer's own sums of the strip, cleared.
  virtual void Restart() = 0;

  const std::uint8_t* Row(std::uint64_t s) const { return base_ + s * stride_; }

  // The shares of the columns that the strip [x0, x0 + n) reaches, from the first whose cover
  // ends in it: spans_ for columns firstColumn_ onwards.
  void FindSpans(std::uint64_t x0, std::uint64_t n) {
    if (x0 == spansX0_ && !spans_.empty()) {
      return;  // the same strip as for the screen row before
    }
    spansX0_ = x0;
    firstColumn_ = static_cast<std::size_t>(
        std::lower_bound(columns_.begin(), columns_.end(), x0,
                         [](const TCover& c, std::uint64_t x) { return c.last < x; }) -
        columns_.begin());
    spans_.clear();
    for (std::size_t j = firstColumn_; j < columns_.size() && columns_[j].first < x0 + n; ++j) {
      spans_.push_back(SpanOf(columns_[j], x0, n));
    }
  }

  double Scale() const {
    return 1.0 /
           (static_cast<double>(across_.TotalWeight()) * static_cast<double>(down_.TotalWeight()));
  }

  const TAxis& across_;
  const TAxis& down_;
  const std::vector<TCover>& columns_;
  const std::uint8_t* base_;
  std::size_t stride_;
  std::size_t rowBytes_;
  // The strip: its screen row's cover down, its first pixel and pixels, the screen row's sums,
  // and the picture rows on its borders (as the reducer reads them).
  TCover cover_{};
  std::uint64_t x0_ = 0;
  std::uint64_t n_ = 0;
  std::uint64_t* sums_ = nullptr;
  const std::uint8_t* first_ = nullptr;
  const std::uint8_t* last_ = nullptr;
  std::size_t firstColumn_ = 0;
  std::vector<TSpan> spans_;
  std::uint64_t spansX0_ = 0;
};

// The reducer for 1-bit pictures (BitReducer.cpp) and for every other layout
// (ByteReducer.cpp), with the kernels of `level` (which the processor must run). The axes and
// columns must outlive it.
std::unique_ptr<TReducer> NewBitReducer(const TBitmap& bitmap, const TRowConverter& converter,
                                        const TAxis& across, const TAxis& down,
                                        const std::vector<TCover>& columns);
std::unique_ptr<TReducer> NewByteReducer(const TBitmap& bitmap, const TRowConverter& converter,
                                         const TAxis& across, const TAxis& down,
                                         const std::vector<TCover>& columns, TSimdLevel level);
