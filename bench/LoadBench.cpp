#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/RowStride.h"
#include "bmp/LoadFromFile.h"

// Loading a 24-bit bitmap file from the page cache, next to merely reading the same file into
// memory: the load should cost at most 1.1 times allocating a buffer and read()ing the file
// into it. Run-length files whose size is out of all proportion to their 1 x 1 picture: 64 MiB
// of runs past the row's end at most 10 times the read() of the file, and a file of 3 GiB whose
// codes end in its first bytes at most twice the load of a 1 KB one. Run-length files of runs
// alone that cover a 4000 x 3000 picture, RLE4 and RLE8, at most 1.5 times the load of the same
// picture stored uncompressed. And the load of a large file against read() into a fresh mapping
// that asks for nothing (as any program gets memory): below 1, with the minimum and maximum over
// the repetitions.

namespace {

namespace fs = std::filesystem;

void PutLittleEndian(std::vector<char>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  }
}

// A bottom-up 24-bit file of the given size, written once and removed at exit.
class TBenchFile {
 public:
  TBenchFile(std::int32_t width, std::int32_t height)
      : path_(fs::temp_directory_path() /
              ("flipside-load-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
               std::to_string(getpid()) + ".bmp")) {
    const std::size_t stride = RowStrideFor(width, 24);
    std::vector<char> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLittleEndian(header, 2, static_cast<std::uint32_t>(54 + stride * height));
    PutLittleEndian(header, 10, 54);
    PutLittleEndian(header, 14, 40);
    PutLittleEndian(header, 18, static_cast<std::uint32_t>(width));
    PutLittleEndian(header, 22, static_cast<std::uint32_t>(height));
    header[26] = 1;
    header[28] = 24;
    std::ofstream out(path_, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(stride);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::size_t i = 0; i < stride; ++i) {
        row[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(y));
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    size_ = 54 + stride * static_cast<std::size_t>(height);
  }
  // `contents` at the start of a file of `size` bytes, whose rest is a hole: it reads as
  // zeros and takes no disk.
  TBenchFile(const std::string& name, const std::vector<char>& contents, std::uint64_t size)
      : path_(fs::temp_directory_path() /
              ("flipside-load-" + name + "-" + std::to_string(getpid()) + ".bmp")),
        size_(static_cast<std::size_t>(size)) {
    {
      std::ofstream out(path_, std::ios::binary);
      out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }
    fs::resize_file(path_, size);
  }
  ~TBenchFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TBenchFile(const TBenchFile&) = delete;
  TBenchFile& operator=(const TBenchFile&) = delete;

  std::string Path() const { return path_.string(); }
  std::size_t Size() const { return size_; }

 private:
  fs::path path_;
  std::size_t size_ = 0;
};

const TBenchFile& FileOfSize(std::int32_t width, std::int32_t height) {
  static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<TBenchFile>> files;
  auto& file = files[{width, height}];
  if (!file) {
    file = std::make_unique<TBenchFile>(width, height);
  }
  return *file;
}

// A 1 x 1 RLE8 file: headers, a two-colour palette, then `codes`.
std::vector<char> Rle8File(const std::vector<char>& codes) {
  std::vector<char> file(62 + codes.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLittleEndian(file, 10, 62);
  PutLittleEndian(file, 14, 40);
  PutLittleEndian(file, 18, 1);
  PutLittleEndian(file, 22, 1);
  file[26] = 1;
  file[28] = 8;
  file[30] = 1;  // RLE8
  PutLittleEndian(file, 46, 2);
  PutLittleEndian(file, 58, 0xFFFFFF);
  std::copy(codes.begin(), codes.end(), file.begin() + 62);
  PutLittleEndian(file, 2, static_cast<std::uint32_t>(file.size()));
  return file;
}

// 64 MiB of runs of 255 pixels: all but the first pixel of the first run fall past the row.
const TBenchFile& LongRunsFile() {
  static const TBenchFile file = [] {
    std::vector<char> codes(std::size_t{64} << 20);
    for (std::size_t i = 0; i < codes.size(); i += 2) {
      codes[i] = static_cast<char>(255);
      codes[i + 1] = 1;
    }
    const std::vector<char> contents = Rle8File(codes);
    return TBenchFile("long-runs", contents, contents.size());
  }();
  return file;
}

// One pixel and the end of the picture, then zeros to `size` bytes.
const TBenchFile& PaddedRleFile(std::uint64_t size) {
  static std::map<std::uint64_t, std::unique_ptr<TBenchFile>> files;
  auto& file = files[size];
  if (!file) {
    file = std::make_unique<TBenchFile>("padded-" + std::to_string(size), Rle8File({1, 1, 0, 1}),
                                        size);
  }
  return *file;
}

// The headers and a palette of a 4000 x 3000 paletted file of `bits` bits and `compression`.
constexpr std::uint32_t kPalettedWidth = 4000;
constexpr std::uint32_t kPalettedHeight = 3000;

std::vector<char> PalettedHead(int bits, int compression) {
  const std::size_t colours = std::size_t{1} << bits;
  std::vector<char> head(54 + 4 * colours, 0);
  head[0] = 'B';
  head[1] = 'M';
  PutLittleEndian(head, 10, static_cast<std::uint32_t>(head.size()));
  PutLittleEndian(head, 14, 40);
  PutLittleEndian(head, 18, kPalettedWidth);
  PutLittleEndian(head, 22, kPalettedHeight);
  head[26] = 1;
  head[28] = static_cast<char>(bits);
  head[30] = static_cast<char>(compression);
  return head;
}

// A run-length file (RLE4 or RLE8) of runs alone, of every length from 1 to 255 pixels in turn,
// each of its own value (for RLE4 two nibbles that differ).
const TBenchFile& RunsFile(int bits) {
  static std::map<int, std::unique_ptr<TBenchFile>> files;
  auto& file = files[bits];
  if (!file) {
    std::vector<char> contents = PalettedHead(bits, bits == 8 ? 1 : 2);
    std::uint32_t n = 0;
    for (std::uint32_t y = 0; y < kPalettedHeight; ++y) {
      for (std::uint32_t x = 0; x < kPalettedWidth; ++n) {
        const std::uint32_t run = std::min(1 + n % 255, kPalettedWidth - x);
        contents.push_back(static_cast<char>(run));
        contents.push_back(static_cast<char>(bits == 8 ? n : (n % 16) << 4 | (n + 5) % 16));
        x += run;
      }
      contents.insert(contents.end(), {0, 0});
    }
    contents.insert(contents.end(), {0, 1});
    PutLittleEndian(contents, 2, static_cast<std::uint32_t>(contents.size()));
    file = std::make_unique<TBenchFile>("runs-" + std::to_string(bits), contents, contents.size());
  }
  return *file;
}

// The same picture's size stored uncompressed; its rows are a hole of zeros on disk.
const TBenchFile& PlainPalettedFile(int bits) {
  static std::map<int, std::unique_ptr<TBenchFile>> files;
  auto& file = files[bits];
  if (!file) {
    std::vector<char> contents = PalettedHead(bits, 0);
    const std::uint64_t size =
        contents.size() + RowStrideFor(kPalettedWidth, bits) * std::uint64_t{kPalettedHeight};
    PutLittleEndian(contents, 2, static_cast<std::uint32_t>(size));
    file = std::make_unique<TBenchFile>("plain-" + std::to_string(bits), contents, size);
  }
  return *file;
}

void ReadInto(const TBenchFile& file, std::uint8_t* buffer) {
  const int fd = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t done = 0;
  while (done < file.Size()) {
    const ssize_t got = read(fd, buffer + done, file.Size() - done);
    if (got <= 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  close(fd);
}

void SetCounters(benchmark::State& state, const TBenchFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.Size()));
}

// The baseline: read() into memory that is new each time, as a decoded picture's is.
void BM_ReadFileIntoNewBuffer(benchmark::State& state) {
  const TBenchFile& file = FileOfSize(static_cast<std::int32_t>(state.range(0)),
                                      static_cast<std::int32_t>(state.range(1)));
  for (auto _ : state) {
    TPixelBuffer buffer(file.Size());
    ReadInto(file, buffer.Data());
    benchmark::DoNotOptimize(buffer.Data());
  }
  SetCounters(state, file);
}

// read() into the same memory each time: the floor, without any page faults.
void BM_ReadFileIntoReusedBuffer(benchmark::State& state) {
  const TBenchFile& file = FileOfSize(static_cast<std::int32_t>(state.range(0)),
                                      static_cast<std::int32_t>(state.range(1)));
  TPixelBuffer buffer(file.Size());
  for (auto _ : state) {
    ReadInto(file, buffer.Data());
    benchmark::DoNotOptimize(buffer.Data());
  }
  SetCounters(state, file);
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

void Load(const TBenchFile& file) {
  TBitmap bitmap;
  LoadFromFile(bitmap, file.Path());
  benchmark::DoNotOptimize(bitmap.ConstScanLine(0));
}

// The load, timed turn about with a baseline, so that whatever else runs on the machine slows
// both alike; which of the two goes first alternates. `ratio` names the ratio of their medians,
// the figure the load is held to, and `baselineMs` the baseline's median.
void TimeLoadAgainst(benchmark::State& state, const TBenchFile& file,
                     const std::function<void()>& baseline, const std::string& baselineMs,
                     const std::string& ratio) {
  std::vector<double> loads;
  std::vector<double> baselines;
  for (auto _ : state) {
    const bool baselineFirst = loads.size() % 2 == 0;
    if (baselineFirst) {
      baselines.push_back(SecondsOf(baseline));
    }
    loads.push_back(SecondsOf([&file] { Load(file); }));
    if (!baselineFirst) {
      baselines.push_back(SecondsOf(baseline));
    }
    state.SetIterationTime(loads.back());
  }
  state.counters[baselineMs] = Median(baselines) * 1e3;
  state.counters[ratio] = Median(loads) / Median(baselines);
  SetCounters(state, file);
}

// Against the baseline read into a new buffer: `vs_read`.
void TimeLoadAgainstRead(benchmark::State& state, const TBenchFile& file) {
  const auto read = [&file] {
    TPixelBuffer buffer(file.Size());
    ReadInto(file, buffer.Data());
    benchmark::DoNotOptimize(buffer.Data());
  };
  TimeLoadAgainst(state, file, read, "read_ms", "vs_read");
}

void BM_LoadFromFile(benchmark::State& state) {
  TimeLoadAgainstRead(state, FileOfSize(static_cast<std::int32_t>(state.range(0)),
                                        static_cast<std::int32_t>(state.range(1))));
}

// Against read() into a fresh private mapping that asks for nothing (no huge pages):
// `vs_plain_read`.
void BM_LoadVsPlainRead(benchmark::State& state) {
  const TBenchFile& file = FileOfSize(static_cast<std::int32_t>(state.range(0)),
                                      static_cast<std::int32_t>(state.range(1)));
  const auto read = [&file] {
    void* p =
        mmap(nullptr, file.Size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      return;
    }
    ReadInto(file, static_cast<std::uint8_t*>(p));
    benchmark::DoNotOptimize(p);
    munmap(p, file.Size());
  };
  TimeLoadAgainst(state, file, read, "plain_read_ms", "vs_plain_read");
}

double MinOf(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}
double MaxOf(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Rows of 24 bytes: the reader must not pay a read per row.
void BM_LoadNarrowTallFile(benchmark::State& state) {
  TimeLoadAgainstRead(state, FileOfSize(8, 2'000'000));
}

// Runs past the row's end must cost nothing per pixel they ask for: the work follows the file.
void BM_LoadLongRunsPastTheRow(benchmark::State& state) {
  TimeLoadAgainstRead(state, LongRunsFile());
}

// Runs that cover the picture, against the same picture stored uncompressed: filling the rows
// from the codes should cost about what reading them whole does, for RLE4 as for RLE8.
void BM_LoadRunLengthRuns(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const TBenchFile& plain = PlainPalettedFile(bits);
  TimeLoadAgainst(
      state, RunsFile(bits), [&plain] { Load(plain); }, "plain_ms", "vs_plain");
}

// Codes that end the picture in the first bytes of 3 GiB: nothing after them is read.
void BM_LoadPaddedRleFile(benchmark::State& state) {
  const TBenchFile& small = PaddedRleFile(1024);
  TimeLoadAgainst(
      state, PaddedRleFile(std::uint64_t{3} << 30), [&small] { Load(small); }, "small_ms",
      "vs_small");
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({8192, 8192})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadFileIntoNewBuffer)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_ReadFileIntoReusedBuffer)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_LoadVsPlainRead)
    ->Args({16384, 16384})
    ->Args({8192, 8192})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", MinOf)
    ->ComputeStatistics("max", MaxOf);
BENCHMARK(BM_LoadNarrowTallFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadLongRunsPastTheRow)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadRunLengthRuns)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadPaddedRleFile)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
