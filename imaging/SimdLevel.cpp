/*
 * Probes the processor from the strongest instruction set down, then derives the list of usable
 * levels from that single answer.
 */
#include "imaging/SimdLevel.h"

TSimdLevel DetectSimdLevel() noexcept {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // All six must be present: a processor with AVX2 and AVX-512F but no GFNI gets kAvx2.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni")) {
    return TSimdLevel::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) {
    return TSimdLevel::kAvx2;
  }
  if (__builtin_cpu_supports("ssse3")) {
    return TSimdLevel::kSsse3;
  }
#endif
  return TSimdLevel::kPortable;
}

std::vector<TSimdLevel> SupportedSimdLevels() {
  std::vector<TSimdLevel> levels;
  const auto best = static_cast<int>(DetectSimdLevel());
  // Relies on the enumerators ascending from 0 without gaps: best = 2 yields kPortable, kSsse3,
  // kAvx2.
  for (int level = 0; level <= best; ++level) {
    levels.push_back(static_cast<TSimdLevel>(level));
  }
  return levels;
}

const char* SimdLevelName(TSimdLevel level) noexcept {
  switch (level) {
    case TSimdLevel::kPortable:
      return "portable";
    case TSimdLevel::kSsse3:
      return "ssse3";
    case TSimdLevel::kAvx2:
      return "avx2";
    case TSimdLevel::kAvx512:
      return "avx512";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}
