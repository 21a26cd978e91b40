/*
 * Passes bytes to a child process as its arguments, so that they can be read back through /proc,
 * and makes content that fits there. The constructor returns once the child has written a byte;
 * the destructor closes the child's input, then reaps it.
 */
#include "ProcFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/BmpBuilder.h"

extern char** environ;

TProcFile::TProcFile(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> arguments(1);
  for (const std::uint8_t byte : bytes) {
    // Bytes "BM", 0, "x" become the arguments "BM" and "x"; a final zero leaves an empty last
    // argument.
    if (byte == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(byte));
    }
  }
  std::vector<char*> argv;
  // Pointers are taken only now, as growing the vector could move the strings.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  int input[2] = {-1, -1};
  int ready[2] = {-1, -1};
  // Close-on-exec keeps input[1] out of the child, which would otherwise hold its own input open.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
  const int failed =
      posix_spawn(&pid_, FLIPSIDE_HOLD_ARGUMENTS, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // With this copy open, the read below would never end if the child exited without writing.
  close(ready[1]);
  input_ = input[1];
  char byte = 0;
  const bool started = failed == 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!started) {
    close(input_);
    if (failed == 0) {
      waitpid(pid_, nullptr, 0);
    }
    throw std::runtime_error("cannot start " FLIPSIDE_HOLD_ARGUMENTS);
  }
}

TProcFile::~TProcFile() {
  close(input_);
  if (pid_ > 0) {
    waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::uint8_t> ProcFileBitmap(std::int32_t width, std::int32_t height) {
  std::vector<std::vector<std::uint64_t>> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width); ++x) {
      // Colour bytes stay within 1 to 255 (x = 85 gives blue 1), so only the black first pixel
      // brings zeros into a row's pixels.
      const std::uint64_t blue = 1 + (x * 3) % 255;
      const std::uint64_t green = 1 + (y * 7) % 255;
      rows[y].push_back(x == 0 ? 0 : 0x800000 | green << 8 | blue);
    }
  }
  TBmpBuilder b;
  b.width = width;
  b.height = height;
  b.pixels = PackRows(24, rows);
  return b.Build();
}

std::vector<std::uint8_t> WithTextAfter(std::vector<std::uint8_t> file, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    file.push_back(i % 4096 == 4095 ? 0 : 'x');
  }
  return file;
}

std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") {
      return value;
    }
  }
  return 0;
}
