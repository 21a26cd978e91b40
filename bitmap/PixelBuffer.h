#pragma once

#include <cstddef>
#include <cstdint>

// What a new buffer holds.
enum class TPixelFill : std::uint8_t {
  kZero,  // zero bytes
  kAny,   // anything: the caller writes every byte before reading one
};

// Memory for picture rows; failure to get it raises EOutOfMemory. From 1 MiB on a buffer is a
// mapping of its own, asking for huge pages. The storage of the last such buffer released is
// kept for the next buffer whose contents do not matter, instead of going back at once: a
// zero-filled buffer takes fresh pages, which cost nothing until they are touched. Where memory
// runs short the spare gives way: it never makes an allocation fail that fits without it.
class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  explicit TPixelBuffer(std::size_t size, TPixelFill fill = TPixelFill::kZero);
  ~TPixelBuffer();

  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;

  std::uint8_t* Data() noexcept { return data_; }
  const std::uint8_t* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }

 private:
  void Release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};
