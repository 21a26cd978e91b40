/*
 * Serves reads from a byte span that the caller keeps alive. Both kinds of read go through one
 * clamping helper, so a request past the end comes back short or empty instead of failing.
 */
#include "bmp/BmpSource.h"

#include <algorithm>
#include <cstring>

std::span<const std::uint8_t> TBmpMemorySource::Bytes(std::uint64_t offset,
                                                      std::size_t length) const {
  // Also keeps the subtraction below from wrapping. With 10 bytes held, offset 8 and length 5 give
  // 2 bytes.
  if (offset >= bytes_.size()) {
    return {};
  }
  const auto start = static_cast<std::size_t>(offset);
  return bytes_.subspan(start, std::min(length, bytes_.size() - start));
}

std::span<const std::uint8_t> TBmpMemorySource::Read(std::uint64_t offset, std::size_t length,
                                                     TPixelBuffer& /*scratch*/) {
  return Bytes(offset, length);
}

std::uint64_t TBmpMemorySource::ReadInto(std::uint64_t offset,
                                         std::span<const std::span<std::uint8_t>> buffers) {
  std::uint64_t done = 0;
  for (const std::span<std::uint8_t> buffer : buffers) {
    const std::span<const std::uint8_t> bytes = Bytes(offset + done, buffer.size());
    if (!bytes.empty()) {
      std::memcpy(buffer.data(), bytes.data(), bytes.size());
    }
    done += bytes.size();
    // A short piece means the source has ended, so later buffers stay untouched.
    if (bytes.size() < buffer.size()) {
      break;
    }
  }
  return done;
}
