/*
 * Reads an open file at given offsets through one preadv loop. Read cuts the request to the
 * recorded size and hands its scratch buffer to ReadInto as a single span. ReadInto gathers the
 * unfilled space, reads, and advances the cursor by what arrived, so a short read resumes
 * mid-buffer.
 */
#include "bmp/BmpFileSource.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <system_error>

namespace {

[[noreturn]] void RaiseReadError() {
  throw std::system_error(errno, std::generic_category());
}

// The buffers still to fill: which one is next, and how much of it is filled already.
class TBufferCursor {
 public:
  explicit TBufferCursor(std::span<const std::span<std::uint8_t>> buffers) : buffers_(buffers) {}

  bool Done() const { return next_ == buffers_.size(); }

  // Up to `count` of the next buffers as iovecs, together at most `limit` bytes long.
  std::size_t Gather(iovec* vectors, std::size_t count, std::uint64_t limit) const {
    std::size_t used = 0;
    for (std::size_t i = next_; i < buffers_.size() && used < count && limit > 0; ++i) {
      // Only the first buffer gathered can be partly filled; later ones start at their beginning.
      const std::span<std::uint8_t> rest = buffers_[i].subspan(i == next_ ? filled_ : 0);
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), limit));
      vectors[used++] = {rest.data(), length};
      limit -= length;
    }
    return used;
  }

  // With buffers of 10 and 20 bytes, 15 bytes read finish the first and leave filled_ at 5 in the
  // second. The >= also steps over empty buffers.
  void Advance(std::size_t bytes) {
    while (!Done() && bytes >= buffers_[next_].size() - filled_) {
      bytes -= buffers_[next_].size() - filled_;
      ++next_;
      filled_ = 0;
    }
    filled_ += bytes;
  }

 private:
  std::span<const std::span<std::uint8_t>> buffers_;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace

std::span<const std::uint8_t> TBmpFileSource::Read(std::uint64_t offset, std::size_t length,
                                                   TPixelBuffer& scratch) {
  if (offset >= size_) {
    return {};
  }
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  // The returned span points into scratch, so it holds only until scratch is reused or replaced.
  if (scratch.Size() < length) {
    scratch = TPixelBuffer(length);
  }
  const std::span<std::uint8_t> buffer(scratch.Data(), length);
  const std::span<const std::span<std::uint8_t>> buffers(&buffer, 1);
  return {scratch.Data(), static_cast<std::size_t>(ReadInto(offset, buffers))};
}

std::uint64_t TBmpFileSource::ReadInto(std::uint64_t offset,
                                       std::span<const std::span<std::uint8_t>> buffers) {
  std::array<iovec, IOV_MAX> vectors;
  TBufferCursor cursor(buffers);
  std::uint64_t done = 0;
  // Checking the offset first keeps the unsigned subtraction below from wrapping.
  while (!cursor.Done() && offset + done < size_) {
    // preadv refuses more than IOV_MAX vectors, so longer lists take several rounds.
    const std::size_t count = cursor.Gather(vectors.data(), vectors.size(), size_ - offset - done);
    const ssize_t got =
        preadv(fd_, vectors.data(), static_cast<int>(count), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      RaiseReadError();
    }
    if (got == 0) {
      break;  // the file ends sooner than it did when opened
    }
    done += static_cast<std::uint64_t>(got);
    cursor.Advance(static_cast<std::size_t>(got));
  }
  return done;
}
