// The three transforms on large pictures in every sized format, each beside a memcpy of the
// same picture and a read-only pass over it, so that script/bench can report every time as a
// multiple of the memcpy. Names are "<operation>/<format>/<width>x<height>". Run with
// --benchmark_enable_random_interleaving=true so that each transform and its baselines are
// measured over the same stretch of time on a shared machine. With --pictures alone it lists
// the pictures instead, one line each: "<width>x<height>,<format>,<bits moved>,<bytes>".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStride.h"
#include "imaging/ImgFlip.h"
#include "imaging/TransformKernels.h"

namespace {

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

// The huge pictures: the 1-bit one of the window's worst case (537 MB), the same of odd side
// (rows 8196 bytes apart, not on cache lines, as a BMP file of that side loads), and an 8-bit
// one of about the same bytes, against which the rotation is weighed per byte. A run of these
// takes seconds, so they get fewer repetitions.
struct THugePicture {
  TPixelFormat format;
  TSize size;
};
constexpr THugePicture kHuge[] = {{TPixelFormat::pf8bit, {23170, 23170}},
                                  {TPixelFormat::pf1bit, {65536, 65536}},
                                  {TPixelFormat::pf1bit, {65537, 65537}}};
constexpr int kHugeRepetitions = 5;

constexpr TSize kSizes[] = {{4000, 3000}, {8192, 8192}};

// Calls visit(format, size, repetitions) for every picture (0: as the command line says):
// small sizes first, formats in ordinal order, those a transform takes; then the huge ones.
template <typename Visit>
void ForEachPicture(Visit visit) {
  for (const TSize size : kSizes) {
    for (const TPixelFormatFacts& facts : kPixelFormats) {
      if (TransformBitsPerPixel(facts.format) != 0) {
        visit(facts.format, size, 0);
      }
    }
  }
  for (const THugePicture& huge : kHuge) {
    visit(huge.format, huge.size, kHugeRepetitions);
  }
}

std::string SizeName(TSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// On huge pages, as the window's idle work leaves a loaded picture.
TBitmap MakePicture(TPixelFormat format, TSize size) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture = picture.BlankOfSize(size.width, size.height, TPixelFill::kAny);
  FillWithNoise(picture);
  return picture;
}

// The pictures, made on first use and kept for the whole run, since the benchmarks run in
// random order; and one touched buffer that the memcpy and the rotation into touched storage
// write to.
class TPictures {
 public:
  TBitmap& Picture(TPixelFormat format, TSize size) {
    const std::string key = FormatName(format) + SizeName(size);
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
      found = pictures_.emplace(key, MakePicture(format, size)).first;
    }
    return found->second;
  }

  // As large as the picture and its rotation.
  std::uint8_t* Scratch(const TBitmap& picture) {
    const int bits = TransformBitsPerPixel(picture.PixelFormat());
    const std::size_t rotated =
        RowStrideFor(picture.Height(), bits) * static_cast<std::size_t>(picture.Width());
    return scratch_.Touched(std::max(rotated, PictureBytes(picture)));
  }

 private:
  std::map<std::string, TBitmap> pictures_;
  TScratch scratch_;
};

void SetBytes(benchmark::State& state, const TBitmap& picture) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(PictureBytes(picture)));
}

template <typename Body>
void Add(TPictures& pictures, std::string operation, TPixelFormat format, TSize size,
         int repetitions, Body body) {
  operation.append("/").append(FormatName(format)).append("/").append(SizeName(size));
  auto* registered = benchmark::RegisterBenchmark(
      operation.c_str(), [&pictures, format, size, body](benchmark::State& state) {
        TBitmap& picture = pictures.Picture(format, size);
        body(state, picture, pictures.Scratch(picture));
        SetBytes(state, picture);
      });
  registered->Unit(benchmark::kMillisecond)->UseRealTime();
  if (repetitions > 0) {
    registered->Repetitions(repetitions);
  }
  WithSpread(registered);
}

using TTransform = void (*)(TBitmap&);

// The window's command, over and over: the transform of a copy that shares the picture, into
// new storage (that of the result before, see PixelBuffer), and the release of the result
// before. One untimed round first, since the benchmarks run in random order and the one before
// may have left storage of another size.
auto Command(TTransform transform) {
  return [transform](benchmark::State& state, TBitmap& picture, std::uint8_t*) {
    TBitmap work;
    work.Assign(picture);
    transform(work);
    for (auto _ : state) {
      work.Assign(picture);
      transform(work);
      benchmark::ClobberMemory();
    }
  };
}

// The transform of a picture whose storage is its own, in place.
auto InPlace(TTransform transform) {
  return [transform](benchmark::State& state, TBitmap& picture, std::uint8_t*) {
    for (auto _ : state) {
      transform(picture);
      benchmark::ClobberMemory();
    }
  };
}

void RegisterAll(TPictures& pictures) {
  ForEachPicture([&pictures](TPixelFormat format, TSize size, int repetitions) {
    const auto add = [&](const char* operation, auto body) {
      Add(pictures, operation, format, size, repetitions, body);
    };
    add("memcpy", [](benchmark::State& state, TBitmap& picture, std::uint8_t* scratch) {
      const std::size_t bytes = PictureBytes(picture);
      for (auto _ : state) {
        std::memcpy(scratch, picture.ConstScanLine(0), bytes);
        benchmark::ClobberMemory();
      }
    });
    add("read", [](benchmark::State& state, TBitmap& picture, std::uint8_t*) {
      for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPass(picture.ConstScanLine(0), PictureBytes(picture)));
      }
    });
    add("FlipTopBottom", InPlace(FlipTopBottom));
    add("FlipLeftRight", InPlace(FlipLeftRight));
    add("FlipTopBottomShared", Command(FlipTopBottom));
    add("FlipLeftRightShared", Command(FlipLeftRight));
    // The rotation proper, into storage that is already touched.
    add("RotateTouched", [](benchmark::State& state, TBitmap& picture, std::uint8_t* scratch) {
      const int bits = TransformBitsPerPixel(picture.PixelFormat());
      const TRotateKernel rotate = GetTransformKernels(DetectSimdLevel()).ForBits(bits).rotate;
      const TConstPlane from{picture.ConstScanLine(0), picture.RowStride()};
      const TPlane to{scratch, static_cast<std::size_t>(RowStrideFor(picture.Height(), bits))};
      for (auto _ : state) {
        rotate(from, to, picture.Width(), picture.Height());
        benchmark::ClobberMemory();
      }
    });
    add("Rotate", Command(RotateCounterClockwise));
  });
}

// What script/bench needs to lay out its table, from the same facts the benchmarks use.
void ListPictures() {
  ForEachPicture([](TPixelFormat format, TSize size, int) {
    const std::uint64_t bytes = RowStrideFor(size.width, StorageBitsPerPixel(format, 0)) *
                                static_cast<std::uint64_t>(size.height);
    std::printf("%s,%s,%d,%llu\n", SizeName(size).c_str(), FormatName(format).c_str(),
                TransformBitsPerPixel(format), static_cast<unsigned long long>(bytes));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--pictures") {
    ListPictures();
    return 0;
  }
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
