#pragma once

#include <cstdint>
#include <vector>

// Picture rows [first, first + count) (top first) whose first `pixels` pixels a decoder
// painted; the rest of the picture is the zero it came with.
struct TPaintedRows {
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t pixels = 0;
};

// Adds one painted row to `runs`, joined to the last run where it lies next to it.
inline void AddPaintedRow(std::vector<TPaintedRows>& runs, std::int32_t row, std::int32_t pixels) {
  if (!runs.empty() && runs.back().pixels == pixels) {
    TPaintedRows& last = runs.back();
    if (row == last.first + last.count) {
      ++last.count;
      return;
    }
    if (row == last.first - 1) {
      --last.first;
      ++last.count;
      return;
    }
  }
  runs.push_back({row, 1, pixels});
}
