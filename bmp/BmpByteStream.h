#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "bitmap/PixelBuffer.h"
#include "bmp/BmpSource.h"

// The source's bytes from one offset to its end, handed out a bounded window at a time, so
// that a compressed stream costs the same memory however long the file is.
class TBmpByteStream {
 public:
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  // At most `limit` bytes are handed out: a stream that goes on longer ends there.
  TBmpByteStream(TBmpSource& source, std::uint64_t offset,
                 std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
      : source_(source),
        offset_(offset),
        end_(offset + std::min(limit, source.Size() - std::min(source.Size(), offset))) {}

  // The next window, empty once the source ends; valid until the next call.
  std::span<const std::uint8_t> Next() {
    if (next_ < window_.size()) {
      const std::span<const std::uint8_t> rest = window_.subspan(next_);
      next_ = window_.size();
      return rest;
    }
    return NextWindow();
  }

  // Copies up to `length` of the next bytes to `out`; fewer only where the source ends.
  std::size_t Copy(std::uint8_t* out, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
      if (next_ == window_.size()) {
        window_ = NextWindow();
        next_ = 0;
        if (window_.empty()) {
          break;
        }
      }
      const std::size_t count = std::min(length - done, window_.size() - next_);
      std::memcpy(out + done, window_.data() + next_, count);
      next_ += count;
      done += count;
    }
    return done;
  }

 private:
  std::span<const std::uint8_t> NextWindow() {
    if (offset_ >= end_) {
      return {};
    }
    const std::span<const std::uint8_t> window = source_.Read(
        offset_, static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, end_ - offset_)),
        scratch_);
    // A short read means the file shrank: nothing lies beyond it any more.
    offset_ = window.empty() ? end_ : offset_ + window.size();
    return window;
  }

  TBmpSource& source_;
  std::uint64_t offset_;
  std::uint64_t end_;
  TPixelBuffer scratch_;
  std::span<const std::uint8_t> window_;
  std::size_t next_ = 0;
};
