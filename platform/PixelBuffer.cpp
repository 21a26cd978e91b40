#include "platform/PixelBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

#include "platform/Exceptions.h"

namespace {

// Pictures of this size or more get their own mapping, so that they can ask for huge pages
// and go straight back to the system when freed.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size) : size_(size) {
  if (size == 0) {
    return;
  }
  if (size >= kMapThreshold) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      throw EOutOfMemory();
    }
#ifdef MADV_HUGEPAGE
    madvise(p, size, MADV_HUGEPAGE);  // a hint only; failure costs nothing but speed
#endif
    data_ = static_cast<std::uint8_t*>(p);
    mapped_ = true;
    return;
  }
  data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (data_ == nullptr) {
    throw EOutOfMemory();
  }
}

TPixelBuffer::~TPixelBuffer() {
  Release();
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void TPixelBuffer::Release() noexcept {
  if (data_ == nullptr) {
    return;
  }
  if (mapped_) {
    munmap(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
}
