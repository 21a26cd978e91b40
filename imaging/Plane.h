#pragma once

#include <cstddef>
#include <cstdint>

// A picture's rows in one block of memory, `stride` bytes apart.
struct TPlane {
  std::uint8_t* rows;
  std::size_t stride;
};

struct TConstPlane {
  const std::uint8_t* rows;
  std::size_t stride;
};
