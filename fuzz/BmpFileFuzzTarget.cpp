#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/LoadFromFile.h"

// The bitmap file reader through LoadFromFile: the input becomes a file in memory, read with
// positioned reads a window at a time as a picked file is. Refusals are expected; crashes,
// hangs and sanitizer reports are the findings.

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As in the byte-level target: converting reads every pixel written, for small pictures.
  constexpr std::int64_t kMaxConvertedPixels = std::int64_t{1} << 16;
  const TMemoryFile file;
  if (!file.Write(data, size)) {
    return 0;
  }
  try {
    TBitmap bitmap;
    LoadFromFile(bitmap, file.Path());
    if (std::int64_t{bitmap.Width()} * bitmap.Height() <= kMaxConvertedPixels) {
      static_cast<void>(ToRgba32(bitmap));
    }
  } catch (const Exception&) {
  }
  return 0;
}
