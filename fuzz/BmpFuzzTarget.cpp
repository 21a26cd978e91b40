#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/BmpDecoder.h"

// The bitmap file reader's byte-level entry point, for libFuzzer and for the replay main.
// Refusals are expected; crashes, hangs and sanitizer reports are the findings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Converting reads every pixel the decoder wrote, so that bad rows surface here too; huge
  // pictures are left out to keep each run short.
  constexpr std::int64_t kMaxConvertedPixels = std::int64_t{1} << 16;
  try {
    const TBitmap bitmap = DecodeBmp(std::span<const std::uint8_t>(data, size));
    if (std::int64_t{bitmap.Width()} * bitmap.Height() <= kMaxConvertedPixels) {
      static_cast<void>(ToRgba32(bitmap));
    }
  } catch (const Exception&) {
  }
  return 0;
}
