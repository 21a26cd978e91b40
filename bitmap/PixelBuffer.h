#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// What a new buffer holds.
enum class TPixelFill : std::uint8_t {
  kZero,  // zero bytes
  // Zero bytes with memory in every page from the start, for a caller about to write nearly
  // all of them (a decoder that converts every row of a file): the kernel gives the pages in
  // one pass, cheaper than a fault at each.
  kZeroForWriting,
  kAny,  // anything: the caller writes every byte before reading one
};

// Gives the whole pages inside [data, data + size) memory now, in one call, rather than a fault
// at each as it is first written: for a caller about to write every byte of them. A hint only;
// where the system cannot, the writes fault as usual. The contents stay as they are.
void ReadyForWriting(std::uint8_t* data, std::size_t size) noexcept;

// Memory for picture rows; failure to get it raises EOutOfMemory. From 1 MiB on a buffer is a
// mapping of its own. A zero-filled one takes fresh small pages, which cost nothing until
// touched; one whose contents do not matter asks for huge pages, and takes the spare where
// there is one: the storage of a large buffer released while a buffer of its size lives on,
// kept for the next one instead of going back at once. The spare goes back once no buffer of its
// size is left, and gives way where memory runs short: it never makes an allocation fail that fits
// without it.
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

  // Idle work for what is to come, a piece per call for about `budget` at most; true once
  // done, or where there is nothing to do. First the spare is readied for a buffer of `size`
  // bytes (this one's size or a little more) whose contents do not matter, so that it meets no
  // fresh memory; then this buffer's own storage, written on small pages, moves onto huge
  // pages. Only for a buffer of the mapping size whose pages are all written (not a picture
  // that stays mostly unwritten), and a spare only of at most half the memory the system has
  // free.
  bool PrepareForNext(std::size_t size, std::chrono::nanoseconds budget) const;

 private:
  void Release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped; 0 for heap storage
};
