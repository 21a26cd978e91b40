/*
 * Helpers for timing work on whole pictures: filling them, reading them, lending a buffer and
 * reporting spread. The picture helpers treat the rows as one block from ScanLine(0), padding
 * included.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

std::size_t PictureBytes(const TBitmap& picture) {
  return picture.RowStride() * static_cast<std::size_t>(picture.Height());
}

void FillWithNoise(TBitmap& picture) {
  if (picture.Empty()) {
    return;
  }
  // Fixed and nonzero: each run gets the same noise, and a zero state would stay zero through the
  // shifts and xors.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint8_t* bytes = picture.ScanLine(0);
  const std::size_t count = PictureBytes(picture);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes + i, &state, 8);
  }
  // The last count % 8 bytes: for 12, bytes 8 to 11 get their own index.
  for (; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
  }
}

[[gnu::target_clones("avx2", "default")]] std::uint64_t ReadPass(const std::uint8_t* bytes,
                                                                 std::size_t count) {
  std::uint64_t sum[8] = {};
  std::size_t i = 0;
  // Eight separate sums, so that no addition waits for the one before it in its block.
  for (; i + 64 <= count; i += 64) {
    for (std::size_t k = 0; k < 8; ++k) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i + 8 * k, 8);
      sum[k] += word;
    }
  }
  for (; i < count; ++i) {
    sum[0] += bytes[i];
  }
  return sum[0] + sum[1] + sum[2] + sum[3] + sum[4] + sum[5] + sum[6] + sum[7];
}

std::uint8_t* TScratch::Touched(std::size_t bytes) {
  if (buffer_.Size() < bytes) {
    // Lets go of the old storage before asking for the larger, so that both need not exist at
    // once.
    buffer_ = TPixelBuffer();
    buffer_ = TPixelBuffer(bytes, TPixelFill::kAny);
    std::memset(buffer_.Data(), 1, bytes);
  }
  return buffer_.Data();
}

void WithSpread(benchmark::internal::Benchmark* registered) {
  registered
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) {
                            // min_element of an empty vector returns end(), which must not be
                            // dereferenced.
                            return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
                          })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
      });
}
