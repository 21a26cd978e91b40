// The stretched view's reduction of large pictures to the window's picture area (688 x 453),
// beside a memcpy of the same bytes and a read-only pass over them (a reduction reads every
// byte once and writes next to nothing, so the read pass is its floor). Names are
// "<operation>/<format>/<width>x<height>"; run with --benchmark_enable_random_interleaving=true
// so that each reduction and its baselines are measured over the same stretch of time.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "bitmap/Bitmap.h"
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
  FillWithNoise(picture);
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

  std::uint8_t* Scratch(std::size_t bytes) { return scratch_.Touched(bytes); }

 private:
  std::map<std::string, TBitmap> pictures_;
  TScratch scratch_;
};

template <typename Body>
void Add(TPictures& pictures, const char* operation, const TPictureCase& c, Body body) {
  const std::string name = std::string(operation) + "/" + CaseName(c);
  auto* registered =
      benchmark::RegisterBenchmark(name.c_str(), [&pictures, c, body](benchmark::State& state) {
        const TBitmap& picture = pictures.Picture(c);
        body(state, picture, pictures);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(PictureBytes(picture)));
      });
  registered->Unit(benchmark::kMillisecond)->UseRealTime();
  WithSpread(registered);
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
      for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPass(picture.ConstScanLine(0), PictureBytes(picture)));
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
