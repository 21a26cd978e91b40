#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/PixelBuffer.h"

// Where the bitmap reader takes a file's bytes from, at any offset: memory, or a file read as
// it decodes. A file may shrink while it is read; reads then find fewer bytes than Size()
// promised, and the reader decodes what they found.
class TBmpSource {
 public:
  virtual ~TBmpSource() = default;

  // The bytes the source held when the reader began; no read goes past them.
  virtual std::uint64_t Size() const = 0;

  // Up to `length` bytes from `offset`, fewer only where the source ends: where the source
  // already holds them, or in `scratch` (grown to fit), valid until `scratch` is used again.
  virtual std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t length,
                                             TPixelBuffer& scratch) = 0;

  // Fills `buffers` one after another with the bytes from `offset` on; returns how many it
  // put, fewer than they hold only where the source ends.
  virtual std::uint64_t ReadInto(std::uint64_t offset,
                                 std::span<const std::span<std::uint8_t>> buffers) = 0;
};

// A whole file held in memory.
class TBmpMemorySource final : public TBmpSource {
 public:
  explicit TBmpMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Size() const override { return bytes_.size(); }
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t length,
                                     TPixelBuffer& scratch) override;
  std::uint64_t ReadInto(std::uint64_t offset,
                         std::span<const std::span<std::uint8_t>> buffers) override;

 private:
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::size_t length) const;

  std::span<const std::uint8_t> bytes_;
};
