// The three transforms on large pictures in every sized format, each beside a memcpy of the
// same picture, so that script/bench can report every time as a multiple of the memcpy.
// Names are "<operation>/<format>/<width>x<height>".

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "imaging/ImgFlip.h"
#include "imaging/TransformKernels.h"
#include "platform/Bitmap.h"

namespace {

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

constexpr TSize kSizes[] = {{4000, 3000}, {8192, 8192}};

constexpr TPixelFormat kFormats[] = {
    TPixelFormat::pfDevice, TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
    TPixelFormat::pf15bit,  TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit,
};

std::string FormatName(TPixelFormat format) {
  static const char* const kNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                       "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  return kNames[static_cast<int>(format)];
}

// Every byte of every row written, so that all storage is touched before timing starts.
TBitmap MakePicture(TPixelFormat format, TSize size) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(size.width, size.height);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const std::size_t stride = picture.RowStride();
  for (std::int32_t y = 0; y < size.height; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    for (std::size_t i = 0; i < stride; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      row[i] = static_cast<std::uint8_t>(state);
    }
  }
  return picture;
}

int TransformBits(TPixelFormat format, const TBitmap& picture) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    default:
      return picture.BitsPerPixel();
  }
}

// The pictures of the benchmark running now: one to transform and one more to copy or rotate
// into. Only one format and size is held at a time, the largest take 256 MiB each.
class TPictures {
 public:
  struct TPair {
    TBitmap picture;
    TBitmap other;
  };

  TPair& For(TPixelFormat format, TSize size) {
    if (!pair_ || format_ != format || size_.width != size.width || size_.height != size.height) {
      pair_.reset();
      pair_ = TPair{MakePicture(format, size), MakePicture(format, size)};
      format_ = format;
      size_ = size;
    }
    return *pair_;
  }

 private:
  std::optional<TPair> pair_;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  TSize size_{};
};

std::size_t PictureBytes(const TBitmap& picture) {
  return picture.RowStride() * static_cast<std::size_t>(picture.Height());
}

void SetBytes(benchmark::State& state, const TBitmap& picture) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(PictureBytes(picture)));
}

void RegisterAll(TPictures& pictures) {
  for (const TSize size : kSizes) {
    for (const TPixelFormat format : kFormats) {
      const auto add = [&](std::string name, auto body) {
        name.append("/").append(FormatName(format)).append("/");
        name.append(std::to_string(size.width)).append("x").append(std::to_string(size.height));
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&pictures, format, size, body](benchmark::State& state) {
                                       body(state, pictures.For(format, size));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      };
      add("memcpy", [](benchmark::State& state, TPictures::TPair& pair) {
        const std::size_t bytes = PictureBytes(pair.picture);
        for (auto _ : state) {
          std::memcpy(pair.other.ScanLine(0), pair.picture.ConstScanLine(0), bytes);
          benchmark::ClobberMemory();
        }
        SetBytes(state, pair.picture);
      });
      add("FlipTopBottom", [](benchmark::State& state, TPictures::TPair& pair) {
        for (auto _ : state) {
          FlipTopBottom(pair.picture);
          benchmark::ClobberMemory();
        }
        SetBytes(state, pair.picture);
      });
      add("FlipLeftRight", [](benchmark::State& state, TPictures::TPair& pair) {
        for (auto _ : state) {
          FlipLeftRight(pair.picture);
          benchmark::ClobberMemory();
        }
        SetBytes(state, pair.picture);
      });
      // The rotation proper, into storage that an earlier rotation already touched.
      add("RotateTouched", [format](benchmark::State& state, TPictures::TPair& pair) {
        const TBitmap& source = pair.picture;
        const std::int32_t width = source.Width();
        const std::int32_t height = source.Height();
        TBitmap target = source.BlankOfSize(height, width);
        const TRotateKernel rotate =
            GetTransformKernels(DetectSimdLevel()).ForBits(TransformBits(format, source)).rotate;
        const TConstPlane from{source.ConstScanLine(0), source.RowStride()};
        const TPlane to{target.ScanLine(0), target.RowStride()};
        rotate(from, to, width, height);
        for (auto _ : state) {
          rotate(from, to, width, height);
          benchmark::ClobberMemory();
        }
        SetBytes(state, source);
      });
      // The whole transform: fresh storage for the new picture, the old one released.
      add("Rotate", [](benchmark::State& state, TPictures::TPair& pair) {
        for (auto _ : state) {
          RotateCounterClockwise(pair.picture);
          benchmark::ClobberMemory();
        }
        SetBytes(state, pair.picture);
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TPictures pictures;
  RegisterAll(pictures);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
