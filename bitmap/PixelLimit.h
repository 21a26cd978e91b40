#pragma once

#include <cstdint>
#include <string>

// The most pixel memory one picture may take, alignment bytes included: the reader refuses a
// file whose picture would take more, and a transform refuses to make a larger picture, so
// every picture the program holds keeps to it.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;

// How a refusal of a picture past the limit ends: "would need 2147483652 bytes, more than the
// limit of 2 GiB".
inline std::string PastPixelLimit(std::uint64_t bytes) {
  return "would need " + std::to_string(bytes) + " bytes, more than the limit of " +
         std::to_string(kMaxPixelBytes >> 30) + " GiB";
}
