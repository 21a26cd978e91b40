#pragma once

#include "bmp/BmpSource.h"

// An open file, read with pread and preadv as the reader asks. It is never mapped: a file that
// another program shrinks meanwhile gives short reads, where a mapping would fault. A failed
// read raises std::system_error.
class TBmpFileSource final : public TBmpSource {
 public:
  // `size` is the file's size when it was opened; the descriptor stays the caller's.
  TBmpFileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  std::uint64_t Size() const override { return size_; }
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t length,
                                     TPixelBuffer& scratch) override;
  std::uint64_t ReadInto(std::uint64_t offset,
                         std::span<const std::span<std::uint8_t>> buffers) override;

 private:
  int fd_;
  std::uint64_t size_;
};
