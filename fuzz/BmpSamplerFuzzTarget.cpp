#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/BmpSampler.h"
#include "bmp/LoadFromFile.h"
#include "fuzz/MemoryFile.h"

// The preview's sampler: the input becomes a file in memory, sampled into boxes of a few
// shapes, and where that is cheap the sample is held to what LoadFromFile gives: the same
// refusal, the same declared picture, the loaded colours at the sampled points. Crashes,
// hangs, sanitizer reports and disagreements (an abort) are the findings.

namespace {

using TKind = TBmpSample::TKind;

struct TBox {
  std::int32_t width;
  std::int32_t height;
};
// Shapes rather than sizes: wide, tall and the least. Fuzzed pictures are small, and a large
// box would mostly enlarge them.
constexpr TBox kBoxes[] = {{40, 9}, {5, 30}, {1, 1}};
// Pictures up to this size are loaded too, to compare.
constexpr std::int64_t kMaxComparedPixels = std::int64_t{1} << 16;

void Expect(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// The sample's pixels are the loaded picture's colours at the places SampleBmpPositions gives:
// all of them where the sample is the loaded picture itself, as a small one is.
void ExpectColoursOf(const TBitmap& loaded, const TBitmap& picture) {
  const TRgbaPixels want = ToRgba32(loaded);
  const TRgbaPixels got = ToRgba32(picture);
  const std::vector<std::uint64_t> xs =
      SampleBmpPositions(static_cast<std::uint64_t>(want.width), picture.Width());
  const std::vector<std::uint64_t> ys =
      SampleBmpPositions(static_cast<std::uint64_t>(want.height), picture.Height());
  for (std::int64_t ty = 0; ty < got.height; ++ty) {
    const auto y = static_cast<std::int64_t>(ys[static_cast<std::size_t>(ty)]);
    for (std::int64_t tx = 0; tx < got.width; ++tx) {
      const auto x = static_cast<std::int64_t>(xs[static_cast<std::size_t>(tx)]);
      const auto at = static_cast<std::size_t>(4 * (ty * got.width + tx));
      const auto from = static_cast<std::size_t>(4 * (y * want.width + x));
      Expect(std::memcmp(got.pixels.data() + at, want.pixels.data() + from, 4) == 0);
    }
  }
}

// The sample is what Load gives: a refusal where it refuses (or, for pixels the sampler does
// not decode, past the budget), and where it loads the picture it declares.
void ExpectAsLoaded(const std::string& path, const std::vector<TBmpSample>& samples) {
  TBitmap loaded;
  std::string refusal;
  try {
    LoadFromFile(loaded, path);
  } catch (const EInvalidGraphic& e) {
    refusal = e.Message();
  }
  for (const TBmpSample& sample : samples) {
    if (!refusal.empty()) {
      Expect(sample.kind == TKind::kNotBitmap || sample.kind == TKind::kPastBudget ||
             (sample.kind == TKind::kRefused && sample.reason == refusal));
      continue;
    }
    Expect(sample.kind != TKind::kNotBitmap && sample.kind != TKind::kRefused);
    Expect((sample.kind == TKind::kEmpty) == loaded.Empty());
    if (sample.kind == TKind::kSampled) {
      Expect(sample.width == loaded.Width() && sample.height == loaded.Height() &&
             sample.format == loaded.PixelFormat() && sample.alpha == loaded.AlphaChannel());
      ExpectColoursOf(loaded, sample.picture);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TMemoryFile file;
  if (!file.Write(data, size)) {
    return 0;
  }
  try {
    std::vector<TBmpSample> samples;
    bool small = true;
    for (const TBox box : kBoxes) {
      samples.push_back(SampleBmpFile(file.Path(), box.width, box.height));
      const TBmpSample& sample = samples.back();
      const bool sampled = sample.kind == TKind::kSampled;
      Expect(sampled != sample.picture.Empty());
      Expect(!sampled || (sample.fitWidth >= 1 && sample.fitWidth <= box.width &&
                          sample.fitHeight >= 1 && sample.fitHeight <= box.height));
      small = small && std::int64_t{sample.width} * sample.height <= kMaxComparedPixels;
    }
    if (small) {
      ExpectAsLoaded(file.Path(), samples);
    }
  } catch (const EOutOfMemory&) {
  }
  return 0;
}
