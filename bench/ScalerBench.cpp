// The stretched view's reduction of large pictures to the window's picture area (688 x 453),
// beside a memcpy of the same bytes and a read-only pass over them (a reduction reads every
// byte once and writes next to nothing, so the read pass is its floor). Names are
// "<operation>/<format>/<width>x<height>"; run with --benchmark_enable_random_interleaving=true
// so that each reduction and its baselines are measured over the same stretch of time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowConversion.h"
#include "imaging/PictureScaler.h"

namespace {

constexpr std::int32_t kAreaWidth = 688;
constexpr std::int32_t kAreaHeight = 453;

struct TPictureCase {
  TPixelFormat format;
  std::int32_t side;
  bool alpha;
};

// The 1-bit picture of the window's worst case first, then every format at 8192 x 8192.
constexpr TPictureCase kCases[] = {
    {TPixelFormat::pf1bit, 65536, false}, {TPixelFormat::pf1bit, 8192, false},
    {TPixelFormat::pf4bit, 8192, false},  {TPixelFormat::pf8bit, 8192, false},
    {TPixelFormat::pf16bit, 8192, false}, {TPixelFormat::pf24bit, 8192, false},
    {TPixelFormat::pf32bit, 8192, false}, {TPixelFormat::pf32bit, 8192, true},
};

std::string CaseName(const TPictureCase& c) {
  const std::string side = std::to_string(c.side);
  return FormatName(c.format) + (c.alpha ? " alpha" : "") + "/" + side + "x" + side;
}

std::size_t PictureBytes(const TBitmap& picture) {
  return picture.RowStride() * static_cast<std::size_t>(picture.Height());
}

// Every byte written (so every page is touched), with a palette of the format's size.
TBitmap MakePicture(const TPictureCase& c) {
  TBitmap picture;
  picture.SetPixelFormat(c.format);
  picture.SetAlphaChannel(c.alpha);
  const int bits = picture.BitsPerPixel();
  if (bits <= 8) {
    std::vector<TPaletteEntry> palette(std::size_t{1} << bits);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91),
                    static_cast<std::uint8_t>(255 - i)};
    }
    picture.SetPalette(palette);
  }
  picture.SetSize(c.side, c.side);
  std::mt19937_64 random(c.side);
  auto* words = reinterpret_cast<std::uint64_t*>(picture.ScanLine(0));
  std::generate_n(words, PictureBytes(picture) / 8, std::ref(random));
  return picture;
}

// The pictures, made on first use and kept for the run (the benchmarks run in random order).
class TPictures {
 public:
  const TBitmap& Picture(const TPictureCase& c) {
    auto found = pictures_.find(CaseName(c));
    if (found == pictures_.end()) {
      found = pictures_.emplace(CaseName(c), MakePicture(c)).first;
    }
    return found->second;
  }

  std::uint8_t* Scratch(std::size_t bytes) {
    if (scratch_.Size() < bytes) {
      scratch_ = TPixelBuffer();
      scratch_ = TPixelBuffer(bytes, TPixelFill::kAny);
      std::memset(scratch_.Data(), 1, bytes);
    }
    return scratch_.Data();
  }

 private:
  std::map<std::string, TBitmap> pictures_;
  TPixelBuffer scratch_;
};

// The fastest way to read every byte: independent sums of whole words.
[[gnu::target_clones("avx2", "default")]] std::uint64_t ReadPass(const std::uint64_t* words,
                                                                 std::size_t count) {
  std::uint64_t sum[8] = {};
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    for (std::size_t k = 0; k < 8; ++k) {
      sum[k] += words[i + k];
    }
  }
  for (; i < count; ++i) {
    sum[0] += words[i];
  }
  return sum[0] + sum[1] + sum[2] + sum[3] + sum[4] + sum[5] + sum[6] + sum[7];
}

template <typename Body>
void Add(TPictures& pictures, const char* operation, const TPictureCase& c, Body body) {
  const std::string name = std::string(operation) + "/" + CaseName(c);
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&pictures, c, body](benchmark::State& state) {
        const TBitmap& picture = pictures.Picture(c);
        body(state, picture, pictures);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(PictureBytes(picture)));
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
      });
}

void RegisterAll(TPictures& pictures) {
  for (const TPictureCase& c : kCases) {
    Add(pictures, "memcpy", c, [](benchmark::State& state, const TBitmap& picture, TPictures& all) {
      const std::size_t bytes = PictureBytes(picture);
      std::uint8_t* to = all.Scratch(bytes);
      for (auto _ : state) {
        std::memcpy(to, picture.ConstScanLine(0), bytes);
        benchmark::ClobberMemory();
      }
    });
    Add(pictures, "read", c, [](benchmark::State& state, const TBitmap& picture, TPictures&) {
      const auto* words = reinterpret_cast<const std::uint64_t*>(picture.ConstScanLine(0));
      for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPass(words, PictureBytes(picture) / 8));
      }
    });
    // What a rescale of the stretched view does: a scaler for the area, all its rows.
    Add(pictures, "Scale", c, [](benchmark::State& state, const TBitmap& picture, TPictures&) {
      const TRowConverter converter(picture);
      std::vector<std::uint32_t> out(std::size_t{kAreaWidth} * kAreaHeight);
      for (auto _ : state) {
        TPictureScaler scaler(picture, converter, kAreaWidth, kAreaHeight);
        scaler.ScaleRows(0, kAreaHeight, reinterpret_cast<std::uint8_t*>(out.data()),
                         std::size_t{kAreaWidth} * 4);
        benchmark::DoNotOptimize(out.data());
      }
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  TPictures pictures;
  RegisterAll(pictures);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
