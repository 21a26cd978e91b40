#pragma once

#include <cstdint>

// The nine pixel layouts of a bitmap; the ordinals 0 to 8 are fixed.
enum class TPixelFormat : std::uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom,
};
