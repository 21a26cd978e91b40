#include "bitmap/PixelBuffer.h"

#include <fcntl.h>
#include <linux/mman.h>  // MADV_COLLAPSE, which the C library's header may lack
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "bitmap/Exceptions.h"

namespace {

// Pictures of this size or more get their own mapping, so that they can ask for huge pages
// and go straight back to the system when freed.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;

// Transparent huge pages cover only whole, aligned 2 MiB pieces of a mapping, so mappings start
// on a 2 MiB boundary and hold whole huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t PageRounded(std::size_t size) {
  const std::size_t page = PageSize();
  return (size + page - 1) / page * page;
}

// The address space a mapping for `size` bytes takes, or 0 where there is not that much: its
// huge pages and one more. A picture and its quarter turn differ in size by their rows'
// padding, a few bytes a row, so either fits the other's storage.
std::size_t CapacityFor(std::size_t size) {
  std::size_t padded = 0;
  if (__builtin_add_overflow(size, 2 * kHugePage - 1, &padded)) {
    return 0;
  }
  return padded / kHugePage * kHugePage;
}

// Whether storage of `capacity` bytes is sized for a buffer of `size`: it holds it with no more
// room to spare than the mapping of a buffer a little larger has.
bool SizedFor(std::size_t capacity, std::size_t size) {
  return size <= capacity && capacity - size < 3 * kHugePage;
}

struct TMapping {
  void* data = nullptr;
  std::size_t capacity = 0;
};

void Unmap(TMapping mapping) {
  if (mapping.data != nullptr) {
    munmap(mapping.data, mapping.capacity);
  }
}

// A private anonymous mapping of `capacity` bytes (a multiple of kHugePage) that starts on a
// kHugePage boundary, or nullptr. The extra room taken to find the boundary goes back at once.
void* MapAligned(std::size_t capacity) {
  std::size_t padded = 0;
  if (__builtin_add_overflow(capacity, kHugePage, &padded)) {
    return nullptr;
  }
  void* p = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    return nullptr;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = aligned + capacity;
  if (aligned > start) {
    munmap(p, aligned - start);
  }
  if (start + padded > end) {
    munmap(reinterpret_cast<void*>(end), start + padded - end);
  }
  return reinterpret_cast<void*>(aligned);
}

// A fresh zero-filled mapping for `size` bytes. Huge pages only where asked: a fresh one costs
// a fault far dearer than a small page's wherever the system must first find it, by compaction
// on a machine that has run a while, or from the host on a virtual machine that hands free
// memory back; that cost pays for itself only in storage used again and again. A zero-filled
// picture may also stay mostly unwritten, where each page touched costs its whole size.
TMapping MapFresh(std::size_t size, bool hugePages) {
  const std::size_t capacity = CapacityFor(size);
  void* p = capacity == 0 ? nullptr : MapAligned(capacity);
  if (p == nullptr) {
    return {};
  }
#ifdef MADV_HUGEPAGE
  // Only the huge pages that lie within the buffer: one reaching past its end would cost up
  // to 2 MiB that the buffer never uses. A hint only; failure costs nothing but speed.
  const std::size_t whole = size / kHugePage * kHugePage;
  if (hugePages && whole > 0) {
    madvise(p, whole, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(hugePages);
#endif
  return {p, capacity};
}

// Tells the kernel that the pages may go under memory pressure: until then they stay, and
// writing to them again costs no fault.
void MarkFree(void* data, std::size_t size) {
#ifdef MADV_FREE
  madvise(data, size, MADV_FREE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

// Gives the pages at `data` memory of their own now, rather than at their first write; false
// where memory cannot be had.
bool Populate(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (madvise(data, size, MADV_POPULATE_WRITE) == 0) {
    return true;
  }
  if (errno != EINVAL) {  // EINVAL: a kernel before 5.14, which does not know the advice
    return false;
  }
#endif
  // A zero written to each page does it: fresh pages read as zero already, and a spare's
  // contents do not matter.
  const std::size_t page = PageSize();
  for (std::size_t at = 0; at < size; at += page) {
    static_cast<volatile std::uint8_t*>(data)[at] = 0;
  }
  return true;
}

// Whether every page of [data, data + size) holds memory written by this process, not the
// shared zero page that reading an unwritten page maps, nor swap: by /proc/self/pagemap, whose
// entries say "present" (bit 63) and "mapped by this process alone" (bit 56).
bool AllWritten(const void* data, std::size_t size) {
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  constexpr std::uint64_t kPresentAndOwn = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 56);
  const std::size_t page = PageSize();
  const std::size_t pages = PageRounded(size) / page;
  std::uint64_t entries[4096];
  bool written = true;
  const std::size_t first = reinterpret_cast<std::uintptr_t>(data) / page;
  for (std::size_t done = 0; written && done < pages;) {
    const std::size_t count = std::min(pages - done, std::size(entries));
    const ssize_t got = pread(fd, entries, count * sizeof entries[0],
                              static_cast<off_t>((first + done) * sizeof entries[0]));
    if (got != static_cast<ssize_t>(count * sizeof entries[0])) {
      written = false;
      break;
    }
    written = std::all_of(entries, entries + count,
                          [](std::uint64_t e) { return (e & kPresentAndOwn) == kPresentAndOwn; });
    done += count;
  }
  close(fd);
  return written;
}

// Whether the system lets programs have huge pages at all: not where they are turned off
// ("never"), which moving pages onto huge pages would otherwise ignore.
bool HugePagesAllowed() {
  std::FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
  if (setting == nullptr) {
    return false;
  }
  char text[128] = {};
  const bool read = std::fgets(text, sizeof text, setting) != nullptr;
  std::fclose(setting);
  return read && std::strstr(text, "[never]") == nullptr;
}

// The memory the system can still give without swapping (MemAvailable), or 0 where unknown.
std::uint64_t AvailableMemory() {
  std::FILE* info = std::fopen("/proc/meminfo", "re");
  if (info == nullptr) {
    return 0;
  }
  unsigned long long kib = 0;
  char line[128];
  while (std::fgets(line, sizeof line, info) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      break;
    }
  }
  std::fclose(info);
  return kib * 1024;
}

// The mappings of large buffers: the sizes of those alive, and the spare. The spare is the
// storage of a buffer released while another of its size lives on, kept for the next buffer
// whose contents do not matter: the window's commands make a new picture of the shown one's size
// (or its quarter turn's) and then release the old, so two pictures' storage takes turns.
// Giving it back and asking again costs a page fault per page, on a virtual machine whose host
// took the freed memory back a fault in the host too: several times a rotation. It goes back
// once no buffer of its size is alive, so a large picture leaves nothing behind. It is the one
// piece of state shared by all buffers, so a lock guards it.
class TMappedStorage {
 public:
  ~TMappedStorage() { Unmap(spare_); }

  // Storage for a new buffer of `size` bytes, from kMapThreshold on: the spare where the
  // contents do not matter and it is sized for them, else a fresh mapping. The spare is never
  // the reason that memory runs out: when a fresh mapping fails, a zero-filled buffer takes
  // the spare (cleared) where it is large enough, and otherwise the spare is released before
  // the mapping is tried again. data is nullptr where there is no memory.
  TMapping Acquire(std::size_t size, TPixelFill fill) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      try {
        live_.insert(size);
      } catch (const std::bad_alloc&) {
        return {};
      }
    }
    const bool written = fill == TPixelFill::kAny;
    TMapping mapping = written ? TakeSpare(size) : TMapping{};
    if (mapping.data == nullptr) {
      mapping = MapFresh(size, written);
      if (mapping.data != nullptr && fill == TPixelFill::kZeroForWriting) {
        Populate(mapping.data, size);  // where memory is short, the writes fault as usual
      }
    }
    if (mapping.data == nullptr && !written) {
      mapping = TakeSpareCleared(size);
    }
    if (mapping.data == nullptr) {
      ReleaseSpare();
      mapping = MapFresh(size, written);
    }
    if (mapping.data == nullptr) {
      const std::lock_guard<std::mutex> lock(mutex_);
      Forget(size);
    }
    return mapping;
  }

  // The storage of a buffer of `size` bytes, released: kept as the spare where another buffer
  // that it is sized for lives on, else unmapped; and the spare before it goes once it is sized
  // for none.
  void Release(TMapping mapping, std::size_t size) noexcept {
    bool keep = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Forget(size);
      keep = AnyAliveSizedFor(mapping.capacity);
      if (settling_.data == mapping.data) {
        settling_ = {};
      }
    }
    if (keep) {
      MarkFree(mapping.data, mapping.capacity);
    }
    TMapping gone[2];
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (keep) {
        gone[0] = std::exchange(spare_, mapping);
        spareReady_ = mapping.capacity;
      } else {
        gone[0] = mapping;
      }
      if (spare_.data != nullptr && !AnyAliveSizedFor(spare_.capacity)) {
        gone[1] = std::exchange(spare_, TMapping{});
      }
    }
    Unmap(gone[0]);
    Unmap(gone[1]);
  }

  void ReleaseSpare() noexcept {
    TMapping gone;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      gone = std::exchange(spare_, TMapping{});
    }
    Unmap(gone);
  }

  // See TPixelBuffer::PrepareForNext; `owner` is the live buffer the work is for. The lock is
  // held throughout: no buffer may take the spare while its pages are marked free.
  bool Prepare(const TPixelBuffer& owner, std::size_t size, std::chrono::nanoseconds budget) {
    const TPieces pieces{std::chrono::steady_clock::now() + budget};
    const std::lock_guard<std::mutex> lock(mutex_);
    if (owner.Data() != settling_.data) {
      settling_ = {owner.Data(), AllWritten(owner.Data(), owner.Size()), 0};
    }
    if (!settling_.written) {
      return true;
    }
    return ReadySpare(owner, size, pieces) && MoveOntoHugePages(owner, pieces);
  }

 private:
  // Idle work in pieces of a huge page: at least one per call, more while time is left.
  struct TPieces {
    std::chrono::steady_clock::time_point deadline;
    mutable bool started = false;

    bool Another() const {
      const bool go = !started || std::chrono::steady_clock::now() < deadline;
      started = true;
      return go;
    }
  };

  // A spare sized for `size` bytes with memory in every page; true once there is one, or where
  // there can be none. With the lock held.
  bool ReadySpare(const TPixelBuffer& owner, std::size_t size, const TPieces& pieces) {
    const std::size_t capacity = CapacityFor(size);
    if (capacity == 0 || !SizedFor(capacity, owner.Size())) {
      return true;
    }
    if (spare_.data == nullptr || !SizedFor(spare_.capacity, size)) {
      if (size > AvailableMemory() / 2) {
        return true;
      }
      const TMapping fresh = MapFresh(size, true);
      if (fresh.data == nullptr) {
        return true;
      }
      Unmap(std::exchange(spare_, fresh));
      spareReady_ = 0;
    }
    const std::size_t end = PageRounded(size);
    while (spareReady_ < end) {
      if (!pieces.Another()) {
        return false;
      }
      // Each piece is marked free once it has its memory.
      const std::size_t piece = std::min(kHugePage, end - spareReady_);
      std::uint8_t* at = static_cast<std::uint8_t*>(spare_.data) + spareReady_;
      if (!Populate(at, piece)) {
        spareReady_ = end;  // no memory to spare: the spare stays as it is
        break;
      }
      MarkFree(at, piece);
      spareReady_ += piece;
    }
    return true;
  }

  // Moves the owner's pages onto huge pages, one at a time, where they are small (a load's);
  // the addresses stay, so nothing that points into the rows notices. A picture read from huge
  // pages turns and mirrors a third faster or more (fewer misses in the address translation
  // caches). True once done, or where the kernel cannot (before Linux 6.1, no huge page to be
  // had, or huge pages turned off). With the lock held.
  bool MoveOntoHugePages(const TPixelBuffer& owner, const TPieces& pieces) {
#ifdef MADV_COLLAPSE
    const std::size_t whole = hugePagesAllowed_ ? owner.Size() / kHugePage * kHugePage : 0;
    auto* data = const_cast<std::uint8_t*>(owner.Data());
    while (settling_.collapsed < whole) {
      if (!pieces.Another()) {
        return false;
      }
      if (madvise(data + settling_.collapsed, kHugePage, MADV_COLLAPSE) != 0) {
        settling_.collapsed = whole;
        break;
      }
      settling_.collapsed += kHugePage;
    }
#else
    static_cast<void>(owner);
    static_cast<void>(pieces);
#endif
    return true;
  }

  // The spare, where it is sized for a buffer of `size` bytes.
  TMapping TakeSpare(std::size_t size) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.data == nullptr || !SizedFor(spare_.capacity, size)) {
      return {};
    }
    return std::exchange(spare_, TMapping{});
  }

  // The spare where it holds `size` bytes, cut down to a mapping of that size's capacity and
  // reading as zero bytes: its pages are dropped, so that the next touch of each gets a fresh
  // zero page, as a new mapping's would.
  TMapping TakeSpareCleared(std::size_t size) {
    TMapping mapping;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (spare_.data == nullptr || spare_.capacity < size) {
        return {};
      }
      mapping = std::exchange(spare_, TMapping{});
    }
    const std::size_t kept = CapacityFor(size);
    if (mapping.capacity > kept) {
      munmap(static_cast<std::uint8_t*>(mapping.data) + kept, mapping.capacity - kept);
      mapping.capacity = kept;
    }
    if (madvise(mapping.data, size, MADV_DONTNEED) != 0) {
      std::memset(mapping.data, 0, size);
    }
    return mapping;
  }

  // With the lock held.
  void Forget(std::size_t size) noexcept {
    const auto found = live_.find(size);
    if (found != live_.end()) {
      live_.erase(found);
    }
  }

  // Whether storage of `capacity` bytes is sized for a buffer alive; with the lock held.
  bool AnyAliveSizedFor(std::size_t capacity) const {
    const std::size_t smallest = capacity >= 3 * kHugePage ? capacity - 3 * kHugePage + 1 : 0;
    const auto found = live_.lower_bound(smallest);
    return found != live_.end() && *found <= capacity;
  }

  const bool hugePagesAllowed_ = HugePagesAllowed();
  std::mutex mutex_;
  std::multiset<std::size_t> live_;
  TMapping spare_;
  std::size_t spareReady_ = 0;  // bytes from its start that have memory of their own
  // The buffer the idle work is for: whether its pages are all written, and how many of its
  // bytes have been moved onto huge pages.
  struct {
    const void* data = nullptr;
    bool written = false;
    std::size_t collapsed = 0;
  } settling_;
};

TMappedStorage& MappedStorage() {
  static TMappedStorage storage;
  return storage;
}

// Heap storage for a small buffer, zero-filled; the spare makes way for it where memory runs
// short.
void* AllocateBuffer(std::size_t size) {
  void* p = std::calloc(size, 1);
  if (p == nullptr) {
    MappedStorage().ReleaseSpare();
    p = std::calloc(size, 1);
  }
  return p;
}

}  // namespace

void ReadyForWriting(std::uint8_t* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  if (first < end) {
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

TPixelBuffer::TPixelBuffer(std::size_t size, TPixelFill fill) : size_(size) {
  if (size == 0) {
    return;
  }
  if (size >= kMapThreshold) {
    const TMapping mapping = MappedStorage().Acquire(size, fill);
    if (mapping.data == nullptr) {
      throw EOutOfMemory();
    }
    data_ = static_cast<std::uint8_t*>(mapping.data);
    capacity_ = mapping.capacity;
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
      capacity_(std::exchange(other.capacity_, 0)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool TPixelBuffer::PrepareForNext(std::size_t size, std::chrono::nanoseconds budget) const {
  if (capacity_ == 0 || size < size_) {
    return true;
  }
  return MappedStorage().Prepare(*this, size, budget);
}

void TPixelBuffer::Release() noexcept {
  if (data_ == nullptr) {
    return;
  }
  if (capacity_ > 0) {
    MappedStorage().Release(TMapping{data_, capacity_}, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}
