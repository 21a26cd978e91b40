// The three transforms on large pictures in every sized format, each beside a memcpy of the
// same picture, so that script/bench can report every time as a multiple of the memcpy.
// Names are "<operation>/<format>/<width>x<height>". Run with
// --benchmark_enable_random_interleaving=true so that each transform and its memcpy are
// measured over the same stretch of time on a shared machine. With --pictures alone it lists
// the pictures instead, one line each: "<width>x<height>,<format>,<bits moved>,<bytes>".

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStride.h"
#include "imaging/ImgFlip.h"
#include "imaging/TransformKernels.h"

namespace {

struct TSize {
  std::int32_t width;
  std::int32_t height;
};

constexpr TSize kSizes[] = {{4000, 3000}, {8192, 8192}};

// Calls visit(format, size) for every picture: small sizes first, formats in ordinal order,
// those a transform takes.
template <typename Visit>
void ForEachPicture(Visit visit) {
  for (const TSize size : kSizes) {
    for (const TPixelFormatFacts& facts : kPixelFormats) {
      if (TransformBitsPerPixel(facts.format) != 0) {
        visit(facts.format, size);
      }
    }
  }
}

std::string SizeName(TSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::size_t PictureBytes(const TBitmap& picture) {
  return picture.RowStride() * static_cast<std::size_t>(picture.Height());
}

// Every byte of every row written, so that all storage is touched before timing starts; on
// huge pages, as the window's idle work leaves a loaded picture.
TBitmap MakePicture(TPixelFormat format, TSize size) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture = picture.BlankOfSize(size.width, size.height, TPixelFill::kAny);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint8_t* bytes = picture.ScanLine(0);
  for (std::size_t i = 0; i < PictureBytes(picture); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<std::uint8_t>(state);
  }
  return picture;
}

// The pictures, made on first use and kept for the whole run, since the benchmarks run in
// random order; and for each size one touched buffer as large as its 32-bit picture, which
// the memcpy and the rotation into touched storage write to.
class TPictures {
 public:
  TBitmap& Picture(TPixelFormat format, TSize size) {
    auto found = pictures_.find(Key(format, size));
    if (found == pictures_.end()) {
      found = pictures_.emplace(Key(format, size), MakePicture(format, size)).first;
    }
    return found->second;
  }

  std::uint8_t* Scratch(TSize size) {
    auto found = scratch_.find(Key(TPixelFormat::pf32bit, size));
    if (found == scratch_.end()) {
      TPixelBuffer buffer(RowStrideFor(size.width, 32) * static_cast<std::size_t>(size.height),
                          TPixelFill::kAny);
      std::memset(buffer.Data(), 1, buffer.Size());
      found = scratch_.emplace(Key(TPixelFormat::pf32bit, size), std::move(buffer)).first;
    }
    return found->second.Data();
  }

 private:
  static std::string Key(TPixelFormat format, TSize size) {
    return FormatName(format) + SizeName(size);
  }

  std::map<std::string, TBitmap> pictures_;
  std::map<std::string, TPixelBuffer> scratch_;
};

void SetBytes(benchmark::State& state, const TBitmap& picture) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(PictureBytes(picture)));
}

template <typename Body>
void Add(TPictures& pictures, std::string operation, TPixelFormat format, TSize size, Body body) {
  operation.append("/").append(FormatName(format)).append("/").append(SizeName(size));
  benchmark::RegisterBenchmark(operation.c_str(),
                               [&pictures, format, size, body](benchmark::State& state) {
                                 TBitmap& picture = pictures.Picture(format, size);
                                 body(state, picture, pictures.Scratch(size), format);
                                 SetBytes(state, picture);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RegisterAll(TPictures& pictures) {
  ForEachPicture([&pictures](TPixelFormat format, TSize size) {
    Add(pictures, "memcpy", format, size,
        [](benchmark::State& state, TBitmap& picture, std::uint8_t* scratch, TPixelFormat) {
          const std::size_t bytes = PictureBytes(picture);
          for (auto _ : state) {
            std::memcpy(scratch, picture.ConstScanLine(0), bytes);
            benchmark::ClobberMemory();
          }
        });
    Add(pictures, "FlipTopBottom", format, size,
        [](benchmark::State& state, TBitmap& picture, std::uint8_t*, TPixelFormat) {
          for (auto _ : state) {
            FlipTopBottom(picture);
            benchmark::ClobberMemory();
          }
        });
    Add(pictures, "FlipLeftRight", format, size,
        [](benchmark::State& state, TBitmap& picture, std::uint8_t*, TPixelFormat) {
          for (auto _ : state) {
            FlipLeftRight(picture);
            benchmark::ClobberMemory();
          }
        });
    // The rotation proper, into storage that is already touched.
    Add(pictures, "RotateTouched", format, size,
        [](benchmark::State& state, TBitmap& picture, std::uint8_t* scratch,
           TPixelFormat pictureFormat) {
          const int bits = TransformBitsPerPixel(pictureFormat);
          const TRotateKernel rotate = GetTransformKernels(DetectSimdLevel()).ForBits(bits).rotate;
          const TConstPlane from{picture.ConstScanLine(0), picture.RowStride()};
          const TPlane to{scratch, static_cast<std::size_t>(RowStrideFor(picture.Height(), bits))};
          for (auto _ : state) {
            rotate(from, to, picture.Width(), picture.Height());
            benchmark::ClobberMemory();
          }
        });
    // The window's command, over and over: the rotation of a copy that shares the
    // picture, into new storage (that of the result before, see PixelBuffer), and the
    // release of the result before. One untimed round first, since the benchmarks run in
    // random order and the one before may have left storage of another size.
    Add(pictures, "Rotate", format, size,
        [](benchmark::State& state, TBitmap& picture, std::uint8_t*, TPixelFormat) {
          TBitmap work;
          work.Assign(picture);
          RotateCounterClockwise(work);
          for (auto _ : state) {
            work.Assign(picture);
            RotateCounterClockwise(work);
            benchmark::ClobberMemory();
          }
        });
  });
}

// What script/bench needs to lay out its table, from the same facts the benchmarks use.
void ListPictures() {
  ForEachPicture([](TPixelFormat format, TSize size) {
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
