#pragma once

#include <algorithm>
#include <cstdint>

#include "imaging/ScalerKernels.h"

// How the stretched view's scaler maps one axis of the picture onto the screen's. Private to
// imaging/ (PictureScaler).

// Which picture pixels make one screen pixel along an axis, and how much of each: `first` and
// `last` with their weights, all between them with the axis's full weight.
struct TCover {
  std::uint64_t first;
  std::uint64_t last;
  std::uint64_t firstWeight;
  std::uint64_t lastWeight;
};

// One axis of `from` picture pixels shown on `to` screen pixels. Reducing, screen pixel i
// covers [i * from, (i + 1) * from) and picture pixel s covers [s * to, (s + 1) * to), in
// units of 1/(from * to) of the axis, so every weight is a whole number and the weights of a
// screen pixel add up to `from`. Enlarging, each screen pixel repeats the picture pixel under
// its centre, with weight 1.
class TAxis {
 public:
  TAxis(std::uint64_t from, std::uint64_t to) : from_(from), to_(to) {}

  bool Reduces() const { return from_ > to_; }
  // The picture pixel under the centre of screen pixel i.
  std::uint64_t Centre(std::uint64_t i) const { return ((2 * i + 1) * from_) / (2 * to_); }
  std::uint64_t FullWeight() const { return to_; }
  std::uint64_t TotalWeight() const { return Reduces() ? from_ : 1; }

  TCover Cover(std::uint64_t i) const {
    if (!Reduces()) {
      const std::uint64_t s = Centre(i);
      return {s, s, 1, 0};
    }
    const std::uint64_t start = i * from_;
    const std::uint64_t end = start + from_;
    TCover cover{};
    cover.first = start / to_;
    cover.last = (end - 1) / to_;
    cover.firstWeight = std::min(end, (cover.first + 1) * to_) - start;
    cover.lastWeight = cover.last > cover.first ? end - cover.last * to_ : 0;
    return cover;
  }

 private:
  std::uint64_t from_;
  std::uint64_t to_;
};

constexpr std::uint64_t kNone = ~std::uint64_t{0};

// The share of a screen column (its cover across) in the strip of picture pixels
// [x0, x0 + n), counted from x0.
inline TSpan SpanOf(const TCover& c, std::uint64_t x0, std::uint64_t n) {
  const std::uint64_t end = x0 + n;
  std::uint64_t lo = std::max(c.first, x0);
  std::uint64_t hi = std::min(c.last, end - 1) + 1;
  TSpan span{0, 0, lo - x0, 0, lo - x0, 0};
  if (c.first >= x0) {
    span.firstWeight = c.firstWeight;
    ++lo;
  }
  if (c.last > c.first && c.last < end) {
    span.lastWeight = c.lastWeight;
    span.last = --hi - x0;
  }
  span.lo = lo - x0;
  span.hi = hi - x0;
  return span;
}
