#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A file of the test's bytes that reports a size of 0, as files under /proc do: a helper
// process's arguments, /proc/<pid>/cmdline. It holds the bytes and one zero byte after them,
// which ends the last argument. A run of more than 128 KiB without a zero byte cannot be an
// argument.
class TProcFile {
 public:
  explicit TProcFile(const std::vector<std::uint8_t>& bytes);
  ~TProcFile();
  TProcFile(const TProcFile&) = delete;
  TProcFile& operator=(const TProcFile&) = delete;

  std::string Path() const { return "/proc/" + std::to_string(pid_) + "/cmdline"; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// A 24-bit bitmap of `width` x `height` pixels, each unlike its neighbours; the first of each
// row is black, so that a TProcFile can hold it.
std::vector<std::uint8_t> ProcFileBitmap(std::int32_t width, std::int32_t height);

// `file` with `count` bytes after it, letters with a zero byte after every 4095, which a
// TProcFile can hold.
std::vector<std::uint8_t> WithTextAfter(std::vector<std::uint8_t> file, std::size_t count);

// The bytes this process has read from files so far (rchar of /proc/self/io), so that a test
// bounds what a read costs whatever the machine's speed; 0 where it cannot be read.
std::uint64_t BytesReadSoFar();
