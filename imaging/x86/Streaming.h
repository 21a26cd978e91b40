#pragma once

// Part of the kernel bodies (see Vectors128.h): writes of whole pictures that go past the
// caches. A picture this large does not stay in the caches anyway, and reading each target
// line in before overwriting it would cost half as much memory traffic again.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FLIPSIDE_SIMD_LEVEL {
namespace {

// From this many target bytes on, a transform writes its target with streaming stores.
constexpr size_t kStreamFromBytes = size_t{4} << 20;

// Bytes from p to the next cache-line boundary, 0 on one.
size_t ToLineEnd(const uint8_t* p) {
  return (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
}

// `bytes` bytes from src to dst: the part before the first whole cache line and after the
// last one with ordinary stores, the whole lines with streaming stores. After the last
// streaming store of a transform, _mm_sfence orders them before what follows.
void StreamSpan(uint8_t* dst, const uint8_t* src, size_t bytes) {
  using W = TVectors::TWidest;
  const size_t head = bytes < ToLineEnd(dst) ? bytes : ToLineEnd(dst);
  std::memcpy(dst, src, head);
  size_t k = head;
  for (; bytes - k >= 64; k += 64) {
    for (size_t j = 0; j < 64; j += W::kBytes) {
      W::Stream(dst + k + j, W::Load(src + k + j));
    }
  }
  std::memcpy(dst + k, src + k, bytes - k);
}

}  // namespace
}  // namespace FLIPSIDE_SIMD_LEVEL
