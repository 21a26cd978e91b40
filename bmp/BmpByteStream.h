#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "bitmap/PixelBuffer.h"
#include "bmp/BmpSource.h"

// The source's bytes from one offset to its end, read a bounded window at a time, so that a
// compressed stream costs the same memory however long the file is.
class TBmpByteStream {
 public:
  // Many times the longest run-length code, a literal of 255 three-byte pixels.
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  // At most `limit` bytes are read: a stream that goes on longer ends there.
  TBmpByteStream(TBmpSource& source, std::uint64_t offset,
                 std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
      : source_(source),
        windowStart_(offset),
        end_(offset + std::min(limit, source.Size() - std::min(source.Size(), offset))) {}

  // Makes `count` bytes (at most kWindowBytes) readable from Here() on, fewer only where the
  // stream ends; returns how many are.
  std::size_t Ensure(std::size_t count) {
    if (Left() < count && !ended_) {
      windowStart_ += pos_;
      pos_ = 0;
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, end_ - windowStart_));
      window_ = source_.Read(windowStart_, wanted, scratch_);
      // A short read means the file shrank: nothing lies beyond it any more.
      ended_ = window_.size() < kWindowBytes;
    }
    return Left();
  }

  const std::uint8_t* Here() const { return window_.data() + pos_; }
  // Bytes readable from Here() on without reading again.
  std::size_t Left() const { return window_.size() - pos_; }
  // Past what Ensure made readable only where the stream ends.
  void Skip(std::size_t count) { pos_ += std::min(count, Left()); }

  // The next bytes, as many as one read gives, empty once the stream ends; valid until the
  // next call.
  std::span<const std::uint8_t> Next() {
    const std::size_t count = Ensure(1);
    const std::span<const std::uint8_t> next(Here(), count);
    Skip(count);
    return next;
  }

  // Copies up to `length` of the next bytes to `out`; fewer only where the stream ends.
  std::size_t Copy(std::uint8_t* out, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
      const std::size_t count = std::min(length - done, Ensure(1));
      if (count == 0) {
        break;
      }
      std::memcpy(out + done, Here(), count);
      Skip(count);
      done += count;
    }
    return done;
  }

 private:
  TBmpSource& source_;
  std::uint64_t windowStart_;
  std::uint64_t end_;
  TPixelBuffer scratch_;
  std::span<const std::uint8_t> window_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};
