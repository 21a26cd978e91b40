// What fresh memory costs the window's commands.
//
// FreshProcess/<command>/<format>/<width>x<height>: the window's command
// "WorkBitmap.Assign(shown); T(WorkBitmap); shown.Assign(WorkBitmap)" on a picture that was just
// made (new storage, every byte written, as a load leaves it), twice, in a process of its own
// for every sample, so that the first command is the first use of its storage's size. Before
// each command the storage for it is readied, as the window does in the idle time after the
// picture changes. The time is the first command's; `second_ms` is the second's and
// `vs_second` the ratio of the two in the same process (target 1.3).
// FreshProcessNoIdle/...: the same without that idle work, so the first command meets memory
// the process never had: what fresh memory costs.
//
// Every row also reports the minimum and maximum over its repetitions.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"
#include "imaging/ImgFlip.h"

extern char** environ;

namespace {

constexpr std::string_view kChildFlag = "--fresh-process-child";

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// ---- The first command in a fresh process -------------------------------------------------

using TTransform = void (*)(TBitmap&);

struct TCommand {
  const char* name;
  TTransform transform;
};

constexpr TCommand kCommands[] = {
    {"Rotate", RotateCounterClockwise},
    {"FlipLeftRight", FlipLeftRight},
    {"FlipTopBottom", FlipTopBottom},
};

TTransform CommandNamed(std::string_view name) {
  for (const TCommand& command : kCommands) {
    if (name == command.name) {
      return command.transform;
    }
  }
  return nullptr;
}

TPixelFormat FormatNamed(std::string_view name) {
  for (const TPixelFormatFacts& facts : kPixelFormats) {
    if (name == facts.name) {
      return facts.format;
    }
  }
  return TPixelFormat::pfDevice;
}

// A picture as a load leaves it: new storage with every byte written.
TBitmap MakePicture(TPixelFormat format, std::int32_t width, std::int32_t height) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(width, height);
  if (!picture.Empty()) {
    std::uint8_t* bytes = picture.ScanLine(0);
    const std::size_t size = picture.RowStride() * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    }
  }
  return picture;
}

// The child's part: makes the picture, runs the command twice as the window does and prints
// both times in seconds.
int RunChild(int argc, char** argv) {
  if (argc != 7) {
    return 2;
  }
  const bool idle = std::string_view(argv[6]) == "idle";
  const TTransform transform = CommandNamed(argv[2]);
  const TPixelFormat format = FormatNamed(argv[3]);
  const auto width = static_cast<std::int32_t>(std::atol(argv[4]));
  const auto height = static_cast<std::int32_t>(std::atol(argv[5]));
  if (transform == nullptr) {
    return 2;
  }
  TBitmap shown = MakePicture(format, width, height);
  TBitmap workBitmap;
  double seconds[2] = {};
  for (double& s : seconds) {
    while (idle && !shown.PrepareForTransform(std::chrono::milliseconds(8))) {
    }
    s = SecondsOf([&] {
      workBitmap.Assign(shown);
      transform(workBitmap);
      shown.Assign(workBitmap);
    });
  }
  benchmark::DoNotOptimize(shown.ConstScanLine(0));
  std::printf("%.9f %.9f\n", seconds[0], seconds[1]);
  return 0;
}

// Runs this program again with `args` and returns what it printed; empty where it failed.
std::string RunSelf(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char chunk[256];
  for (;;) {
    const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    out.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  if (spawned != 0) {
    return {};
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

void BM_FreshProcess(benchmark::State& state, const char* command, TPixelFormat format,
                     std::int32_t width, std::int32_t height, bool idle) {
  std::vector<double> seconds;
  std::vector<double> ratios;
  for (auto _ : state) {
    const std::string out =
        RunSelf({std::string(kChildFlag), command, std::string(FactsOf(format).name),
                 std::to_string(width), std::to_string(height), idle ? "idle" : "at-once"});
    double first = 0;
    double second = 0;
    if (std::sscanf(out.c_str(), "%lf %lf", &first, &second) != 2 || second <= 0) {
      state.SkipWithError("the child process failed");
      return;
    }
    seconds.push_back(second);
    ratios.push_back(first / second);
    state.SetIterationTime(first);
  }
  state.counters["second_ms"] = Median(seconds) * 1e3;
  state.counters["vs_second"] = Median(ratios);
}

void RegisterBenchmarks() {
  const struct {
    const char* command;
    TPixelFormat format;
    std::int32_t width;
    std::int32_t height;
  } kFresh[] = {
      {"Rotate", TPixelFormat::pf24bit, 8192, 8192},
      {"Rotate", TPixelFormat::pf1bit, 65536, 65536},
      {"FlipLeftRight", TPixelFormat::pf24bit, 8192, 8192},
  };
  for (const bool idle : {true, false}) {
    for (const auto& c : kFresh) {
      const std::string name = std::string(idle ? "FreshProcess/" : "FreshProcessNoIdle/") +
                               c.command + "/" + std::string(FactsOf(c.format).name) + "/" +
                               std::to_string(c.width) + "x" + std::to_string(c.height);
      auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_FreshProcess, c.command, c.format,
                                             c.width, c.height, idle);
      b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
      WithSpread(b);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1] == kChildFlag) {
    return RunChild(argc, argv);
  }
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
