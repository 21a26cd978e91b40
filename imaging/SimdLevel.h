#pragma once

#include <cstdint>
#include <vector>

// The instruction sets the transform kernels come in, each level including those before it.
// kPortable is plain C++ and the reference the others are tested against.
enum class TSimdLevel : std::uint8_t {
  kPortable,
  kSsse3,
  kAvx2,
  kAvx512,  // with byte and word lanes, byte permutes and bit-matrix products (BW, VL, VBMI, GFNI)
};

// The best level this processor runs.
TSimdLevel DetectSimdLevel() noexcept;

// Every level this processor runs, kPortable first.
std::vector<TSimdLevel> SupportedSimdLevels();

const char* SimdLevelName(TSimdLevel level) noexcept;
