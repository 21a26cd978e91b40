#include "platform/PixelBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/Exceptions.h"

namespace {

// Pictures of this size or more get their own mapping, so that they can ask for huge pages
// and go straight back to the system when freed.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;

// Transparent huge pages cover only whole, aligned 2 MiB pieces of a mapping. Older kernels
// place anonymous mappings on any page, so mappings of this size or more are placed on a
// 2 MiB boundary here: the first touches of a fresh picture then cost one fault per 2 MiB
// instead of one per 4 KiB, which for a large picture costs more than a rotation.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A private anonymous mapping of `size` bytes that starts on a kHugePage boundary, or
// nullptr. The extra room taken to find the boundary goes back at once.
void* MapAligned(std::size_t size) {
  std::size_t padded = 0;
  if (__builtin_add_overflow(size, kHugePage, &padded)) {
    return nullptr;
  }
  void* p = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    return nullptr;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = aligned + (size + pageSize - 1) / pageSize * pageSize;
  if (aligned > start) {
    munmap(p, aligned - start);
  }
  if (start + padded > end) {
    munmap(reinterpret_cast<void*>(end), start + padded - end);
  }
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size) : size_(size) {
  if (size == 0) {
    return;
  }
  if (size >= kMapThreshold) {
    void* p = size >= kHugePage
                  ? MapAligned(size)
                  : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == nullptr || p == MAP_FAILED) {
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
