#include "bitmap/PixelBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "bitmap/Exceptions.h"

namespace {

// Pictures of this size or more get their own mapping, so that they can ask for huge pages
// and go straight back to the system when freed.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;

// Transparent huge pages cover only whole, aligned 2 MiB pieces of a mapping. Older kernels
// place anonymous mappings on any page, so mappings of this size or more are placed on a
// 2 MiB boundary here: the first touches of a fresh picture then cost one fault per 2 MiB
// instead of one per 4 KiB, which for a large picture costs more than a rotation.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageRounded(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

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
  const std::uintptr_t end = aligned + PageRounded(size);
  if (aligned > start) {
    munmap(p, aligned - start);
  }
  if (start + padded > end) {
    munmap(reinterpret_cast<void*>(end), start + padded - end);
  }
  return reinterpret_cast<void*>(aligned);
}

// The storage of the last large buffer released, kept for the next large one whose contents
// do not matter. Giving it back to the system and asking again costs a page fault per page,
// and on a virtual machine whose host took the freed memory back, a fault in the host too:
// several times a rotation. The spare is marked free to the kernel, which may take it under
// memory pressure. It is the one piece of state shared by all buffers, so a lock guards it.
class TSpareMapping {
 public:
  ~TSpareMapping() {
    if (data_ != nullptr) {
      munmap(data_, size_);
    }
  }

  // The spare, cut down to `size` bytes, if it holds that many; else nullptr, and the spare,
  // too small to be of use, is released.
  void* Take(std::size_t size) {
    void* data = nullptr;
    std::size_t spareSize = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      data = std::exchange(data_, nullptr);
      spareSize = std::exchange(size_, 0);
    }
    if (data == nullptr) {
      return nullptr;
    }
    if (spareSize < size) {
      munmap(data, spareSize);
      return nullptr;
    }
    const std::size_t kept = PageRounded(size);
    if (PageRounded(spareSize) > kept) {
      munmap(static_cast<std::uint8_t*>(data) + kept, PageRounded(spareSize) - kept);
    }
    return data;
  }

  // The spare as Take gives it, but reading as zero bytes: its pages are dropped, so that the
  // next touch of each gets a fresh zero page, as a new mapping's would.
  void* TakeCleared(std::size_t size) {
    void* data = Take(size);
    if (data != nullptr && madvise(data, size, MADV_DONTNEED) != 0) {
      std::memset(data, 0, size);
    }
    return data;
  }

  void Release() {
    void* data = nullptr;
    std::size_t size = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      data = std::exchange(data_, nullptr);
      size = std::exchange(size_, 0);
    }
    if (data != nullptr) {
      munmap(data, size);
    }
  }

  // Keeps the mapping at data as the spare, releasing the spare before it.
  void Keep(void* data, std::size_t size) {
#ifdef MADV_FREE
    madvise(data, size, MADV_FREE);
#endif
    void* older = nullptr;
    std::size_t olderSize = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      older = std::exchange(data_, data);
      olderSize = std::exchange(size_, size);
    }
    if (older != nullptr) {
      munmap(older, olderSize);
    }
  }

 private:
  std::mutex mutex_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

TSpareMapping& Spare() {
  static TSpareMapping spare;
  return spare;
}

// A fresh zero-filled mapping of `size` bytes, or nullptr.
void* Map(std::size_t size) {
  void* p = size >= kHugePage
                ? MapAligned(size)
                : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  if (p != nullptr) {
    madvise(p, size, MADV_HUGEPAGE);  // a hint only; failure costs nothing but speed
  }
#endif
  return p;
}

// Storage for a buffer of `size` bytes, from 1 MiB on: the spare where the contents do not
// matter, else a fresh mapping. The spare is never the reason that memory runs out: when a
// fresh mapping fails, a zero-filled buffer takes the spare (cleared) where it is large
// enough, and otherwise the spare is released before the mapping is tried again.
void* MapBuffer(std::size_t size, TPixelFill fill) {
  void* p = fill == TPixelFill::kAny ? Spare().Take(size) : nullptr;
  if (p == nullptr) {
    p = Map(size);
  }
  if (p == nullptr && fill == TPixelFill::kZero) {
    p = Spare().TakeCleared(size);
  }
  if (p == nullptr) {
    Spare().Release();
    p = Map(size);
  }
  return p;
}

// Heap storage for a small buffer, zero-filled; the spare makes way for it where memory runs
// short.
void* AllocateBuffer(std::size_t size) {
  void* p = std::calloc(size, 1);
  if (p == nullptr) {
    Spare().Release();
    p = std::calloc(size, 1);
  }
  return p;
}

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size, TPixelFill fill) : size_(size) {
  if (size == 0) {
    return;
  }
  if (size >= kMapThreshold) {
    void* p = MapBuffer(size, fill);
    if (p == nullptr) {
      throw EOutOfMemory();
    }
    data_ = static_cast<std::uint8_t*>(p);
    mapped_ = true;
    return;
  }
  data_ = static_cast<std::uint8_t*>(AllocateBuffer(size));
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
    Spare().Keep(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
}
