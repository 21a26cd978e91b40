/*
 * Gathers the files given as arguments, searching folders recursively, then passes each one's
 * bytes to the fuzz target within this one process. A crash or abort ends the run at that input,
 * so the closing count is printed only after every input has returned.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Runs the fuzz target over files and folders of inputs, for builds without libFuzzer.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = argv[i];
    if (!fs::exists(arg)) {
      std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
      return 2;
    }
    if (!fs::is_directory(arg)) {
      inputs.push_back(arg);
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(arg)) {
      if (entry.is_regular_file()) {
        inputs.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no specified order; sorting replays the same inputs in the same
  // sequence each time.
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    Replay(input);
  }
  std::printf("replay: %zu inputs, no crash\n", inputs.size());
  // Finding no inputs counts as failure, so an empty folder cannot pass as a successful run.
  return inputs.empty() ? 1 : 0;
}
