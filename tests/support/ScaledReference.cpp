/*
 * Works out a scaled picture by brute force, for tests to compare a scaler's result with. Each
 * axis is treated on its own: Cover lists the picture pixels behind one screen pixel with their
 * weights, and the product of a column's and a row's weight is the share of one picture pixel. The
 * sums are kept in floating point and rounded once, at the end.
 */
#include "support/ScaledReference.h"

#include <cmath>
#include <utility>

#include "support/BitmapFixtures.h"

namespace {

// Which picture pixels make screen pixel i along an axis of `from` picture pixels shown on `to`
// screen pixels, with their weights: the area of each that falls into it when the picture is
// the larger, the one pixel under its centre otherwise.
std::vector<std::pair<std::int64_t, double>> Cover(std::int64_t from, std::int64_t to,
                                                   std::int64_t i) {
  if (from <= to) {
    // The half takes the screen pixel's centre: with 2 picture pixels on 5, screen pixel 1 gives
    // 1.5 * 2 / 5 = 0.6, so pixel 0, and screen pixel 2 gives 1.0, so pixel 1.
    return {{static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * static_cast<double>(from) /
                                       static_cast<double>(to)),
             1.0}};
  }
  const double start = static_cast<double>(i * from) / static_cast<double>(to);
  const double end = static_cast<double>((i + 1) * from) / static_cast<double>(to);
  std::vector<std::pair<std::int64_t, double>> cover;
  // With 5 picture pixels on 2, screen pixel 0 spans 0 to 2.5 and takes pixels 0, 1 and 2 with
  // weights 1, 1 and 0.5; screen pixel 1 takes the other half of pixel 2, then 3 and 4.
  for (auto s = static_cast<std::int64_t>(std::floor(start)); static_cast<double>(s) < end; ++s) {
    const double sd = static_cast<double>(s);
    cover.emplace_back(s, std::min(end, sd + 1.0) - std::max(start, sd));
  }
  return cover;
}

std::uint32_t Rounded(double value) {
  return static_cast<std::uint32_t>(std::lround(value));
}

}  // namespace

std::vector<std::uint32_t> ScaledReference(const TBitmap& bitmap, std::int32_t width,
                                           std::int32_t height) {
  const std::vector<std::uint32_t> rgba = RgbaPixels(bitmap);
  const std::int64_t w = bitmap.Width();
  std::vector<std::uint32_t> expected;
  expected.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    const auto down = Cover(bitmap.Height(), height, y);
    for (std::int32_t x = 0; x < width; ++x) {
      double a = 0, r = 0, g = 0, b = 0, total = 0;
      for (const auto& [sy, wy] : down) {
        for (const auto& [sx, wx] : Cover(w, width, x)) {
          // The source words hold red in the top byte and alpha in the lowest, unlike the result,
          // which has alpha on top.
          const std::uint32_t c = rgba[static_cast<std::size_t>(sy * w + sx)];
          const double alpha = c & 0xFF;
          const double weight = wx * wy;
          a += weight * alpha;
          // Premultiplies before averaging, so that a transparent pixel's colour adds nothing: red
          // 200 at alpha 51 counts as 200 * 51 / 255 = 40.
          r += weight * static_cast<double>(c >> 24) * alpha / 255;
          g += weight * static_cast<double>((c >> 16) & 0xFF) * alpha / 255;
          b += weight * static_cast<double>((c >> 8) & 0xFF) * alpha / 255;
          total += weight;
        }
      }
      // Dividing by the summed weights keeps each average within 0 to 255, so no channel spills
      // into the next one's bits.
      expected.push_back(Rounded(a / total) << 24 | Rounded(r / total) << 16 |
                         Rounded(g / total) << 8 | Rounded(b / total));
    }
  }
  return expected;
}
