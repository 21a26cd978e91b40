#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/BmpDecoder.h"
#include "platform/Exceptions.h"
#include "platform/PixelBuffer.h"

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A whole file's bytes for reading: mapped from the page cache, or read into memory where the
// file system cannot map it. Either way the decoder sees one span and the file is never
// written.
class TFileBytes {
 public:
  explicit TFileBytes(const std::string& path) {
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
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) {
      return;
    }
    void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.Get(), 0);
    if (mapped != MAP_FAILED) {
      mapped_ = static_cast<const std::uint8_t*>(mapped);
      madvise(mapped, size_, MADV_SEQUENTIAL);  // a hint only
      return;
    }
    ReadWhole(file.Get(), path);
  }

  ~TFileBytes() {
    if (mapped_ != nullptr) {
      munmap(const_cast<std::uint8_t*>(mapped_), size_);
    }
  }
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;

  std::span<const std::uint8_t> Bytes() const {
    return {mapped_ != nullptr ? mapped_ : copy_.Data(), size_};
  }

 private:
  void ReadWhole(int fd, const std::string& path) {
    copy_ = TPixelBuffer(size_);
    std::size_t done = 0;
    while (done < size_) {
      const ssize_t got = pread(fd, copy_.Data() + done, size_ - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        throw EInvalidGraphic("Cannot read " + path + ": " + Reason(errno));
      }
      if (got == 0) {
        break;  // the file shrank since fstat: decode what is there
      }
      done += static_cast<std::size_t>(got);
    }
    size_ = done;
  }

  const std::uint8_t* mapped_ = nullptr;
  std::size_t size_ = 0;
  TPixelBuffer copy_;
};

}  // namespace

void TBitmap::LoadFromFile(const std::string& path) {
  const TFileBytes file(path);
  TBitmap decoded;
  try {
    decoded = DecodeBmp(file.Bytes());
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(path + ": " + e.Message());
  }
  // Only a fully decoded picture replaces this one.
  *this = std::move(decoded);
}
