#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A fuzz input as a file in memory, at a path the reader opens as any picked file.
class TMemoryFile {
 public:
  TMemoryFile() : fd_(memfd_create("flipside-fuzz", MFD_CLOEXEC)) {}
  ~TMemoryFile() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  bool Write(const std::uint8_t* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t written = write(fd_, data + done, size - done);
      if (written <= 0) {
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    return fd_ >= 0;
  }

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};
