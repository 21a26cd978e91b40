/*
 * Creates the folder named by its one argument and fills it with a .bmp file for each fixture of
 * the accepted, refused, sweep, format and JPEG lists, then prints how many it wrote.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BmpCases.h"
#include "BmpFormatCases.h"

// Writes the reader's test fixtures as files, the fuzzer's seed corpus beside the BMP suite.

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  int count = 0;
  // The count runs on across the kinds instead of starting again for each: after accepted-0 to
  // accepted-2 the first refused file would be refused-3.
  auto write = [&](const char* kind, const std::vector<std::uint8_t>& file) {
    Write(folder / (std::string(kind) + "-" + std::to_string(count++) + ".bmp"), file);
  };
  for (const auto& c : AcceptedBmps()) {
    write("accepted", c.file);
  }
  for (const auto& c : RefusedBmps()) {
    write("refused", c.file);
  }
  for (const auto& c : SweepBmps()) {
    write("sweep", c.file);
  }
  // The JPEG fixtures share the format prefix.
  for (const auto& cases : {FormatAcceptedBmps(), JpegBmps()}) {
    for (const auto& c : cases) {
      write("format", c.file);
    }
  }
  for (const auto& c : FormatRefusedBmps()) {
    write("format-refused", c.file);
  }
  std::printf("wrote %d seeds to %s\n", count, folder.c_str());
  return 0;
}
