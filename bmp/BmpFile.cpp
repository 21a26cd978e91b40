#include "bmp/BmpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "bitmap/Exceptions.h"
#include "bmp/BmpFileSource.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpPlan.h"
#include "bmp/FileDescriptor.h"

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// The window in which files that report no size are read to size them. It is large and round:
// some of these files take reads only in whole records (pagemap's are eight bytes).
constexpr std::uint64_t kSizingWindow = 64 * 1024;
static_assert(kSizingWindow >= kBmpPrefixBytes);

// Reads the window at `offset` until it is full or the file ends; returns how many bytes of it
// the file holds.
std::uint64_t ReadWindow(int fd, std::uint64_t offset, std::span<std::uint8_t> window) {
  std::size_t done = 0;
  while (done < window.size()) {
    const ssize_t got =
        pread(fd, window.data() + done, window.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw std::system_error(errno, std::generic_category());
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Where a file whose first window is full ends, or `limit` where it goes on that far. Windows
// are probed, not read through: first the last one the limit needs, which a file that holds
// its whole picture fills, then halves of what lies between.
std::uint64_t SizeUpTo(int fd, std::uint64_t limit, std::span<std::uint8_t> window) {
  // The file fills every window before `full` and holds nothing that matters from window
  // `end` on.
  std::uint64_t full = 1;
  std::uint64_t end = (limit + kSizingWindow - 1) / kSizingWindow;
  std::uint64_t probe = end - 1;
  while (full < end) {
    const std::uint64_t got = ReadWindow(fd, probe * kSizingWindow, window);
    if (got > 0 && got < kSizingWindow) {
      return std::min(limit, probe * kSizingWindow + got);
    }
    if (got == kSizingWindow) {
      full = probe + 1;
    } else {
      end = probe;
    }
    probe = full + (end - full) / 2;
  }
  return std::min(limit, full * kSizingWindow);
}

// Hands `read` a file that reports a size of 0 whatever it holds (files under /proc and /sys,
// some network file systems; /proc/self/pagemap: hundreds of gigabytes). Its first window is
// read and its headers checked first. A file that ends inside the window, or that its headers
// refuse or let reach no further, is read from that window alone, the same bytes each time and
// in no odd-sized reads; any other is sized by probing, no further than its headers let a
// picture reach, and read as a file of that size.
void ReadSizelessFile(int fd, const std::function<void(TBmpSource&)>& read) {
  std::vector<std::uint8_t> first(kSizingWindow);
  const std::uint64_t held = ReadWindow(fd, 0, first);
  const std::uint64_t reach = held < kSizingWindow ? held : BmpReach(first);
  if (reach <= kSizingWindow) {
    const std::span<const std::uint8_t> bytes(first.data(), static_cast<std::size_t>(reach));
    TBmpMemorySource source(bytes);
    read(source);
    return;
  }
  TBmpFileSource source(fd, SizeUpTo(fd, reach, first));
  read(source);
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
    if (info.st_size > 0) {
      TBmpFileSource source(file.Get(), static_cast<std::uint64_t>(info.st_size));
      read(source);
    } else {
      ReadSizelessFile(file.Get(), read);
    }
  } catch (const std::system_error& e) {
    throw EInvalidGraphic("Cannot read " + path + ": " + Reason(e.code().value()));
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(path + ": " + e.Message());
  }
}
