#include "bmp/BmpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bmp/BmpFileSource.h"
#include "bmp/FileDescriptor.h"

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// The bytes the file holds. Files under /proc and /sys, and some network file systems, report
// a size of 0 whatever they hold; for them the size is found by reading, a window at a time.
std::uint64_t SizeOf(int fd, const struct stat& info) {
  if (info.st_size > 0) {
    return static_cast<std::uint64_t>(info.st_size);
  }
  std::vector<std::uint8_t> window(64 * 1024);
  std::uint64_t size = 0;
  for (;;) {
    const ssize_t got = pread(fd, window.data(), window.size(), static_cast<off_t>(size));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw std::system_error(errno, std::generic_category());
    }
    if (got == 0) {
      return size;
    }
    size += static_cast<std::uint64_t>(got);
  }
}

}  // namespace

// The file is read, never mapped: another program may shorten it while it is read (an editor
// saving over it), and a mapping would then fault where a read merely comes back short.
void ReadBmpFile(const std::string& path, const std::function<void(TBmpSource&)>& read) {
  // Non-blocking, so that opening a FIFO by mistake cannot hang the program.
  const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0) {
    throw EInvalidGraphic("Cannot open " + path + ": " + Reason(errno));
  }
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) {
    throw EInvalidGraphic("Cannot read " + path + ": " + Reason(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    throw EInvalidGraphic("Cannot read " + path + ": " +
                          (S_ISDIR(info.st_mode) ? "it is a directory" : "not a regular file"));
  }
  try {
    TBmpFileSource source(file.Get(), SizeOf(file.Get(), info));
    read(source);
  } catch (const std::system_error& e) {
    throw EInvalidGraphic("Cannot read " + path + ": " + Reason(e.code().value()));
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(path + ": " + e.Message());
  }
}
