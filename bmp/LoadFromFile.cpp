#include "bmp/LoadFromFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bmp/BmpDecoder.h"
#include "bmp/BmpFileSource.h"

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

// The file is read, never mapped: another program may shorten it while it loads (an editor
// saving over it), and a mapping would then fault where a read merely comes back short.
TBitmap DecodeFile(const std::string& path) {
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
  TBmpFileSource source(file.Get(), static_cast<std::uint64_t>(info.st_size));
  try {
    return DecodeBmp(source);
  } catch (const std::system_error& e) {
    throw EInvalidGraphic("Cannot read " + path + ": " + Reason(e.code().value()));
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(path + ": " + e.Message());
  }
}

}  // namespace

void LoadFromFile(TBitmap& bitmap, const std::string& path) {
  TBitmap decoded = DecodeFile(path);
  // Only a fully decoded picture replaces the bitmap.
  bitmap = std::move(decoded);
}
