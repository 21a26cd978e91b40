#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelBuffer.h"

// What the benchmark programs share: the pictures' bytes, a read-only pass as the floor of
// any work that reads every byte, touched storage to write into, and the spread of the runs.

std::size_t PictureBytes(const TBitmap& picture);

// Writes every byte of the picture's rows with noise, so that every page is touched.
void FillWithNoise(TBitmap& picture);

// The fastest way to read every byte: independent sums of whole words.
std::uint64_t ReadPass(const std::uint8_t* bytes, std::size_t count);

// One buffer, every byte written, as large as the largest asked for so far.
class TScratch {
 public:
  std::uint8_t* Touched(std::size_t bytes);

 private:
  TPixelBuffer buffer_;
};

// Adds the minimum and maximum over the repetitions to the median and mean, so that
// script/bench can print the spread of each row.
void WithSpread(benchmark::internal::Benchmark* registered);
