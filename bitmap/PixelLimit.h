#pragma once

#include <cstdint>

// The most pixel memory one picture may take, alignment bytes included: the reader refuses a
// file whose picture would take more, and a transform refuses to make a larger picture, so
// every picture the program holds keeps to it.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;
