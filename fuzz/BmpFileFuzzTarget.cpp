#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/LoadFromFile.h"
#include "fuzz/MemoryFile.h"

// The bitmap file reader through LoadFromFile: the input becomes a file in memory, read with
// positioned reads a window at a time as a picked file is. Refusals are expected; crashes,
// hangs and sanitizer reports are the findings.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As in the byte-level target: converting reads every pixel written, for small pictures.
  constexpr std::int64_t kMaxConvertedPixels = std::int64_t{1} << 16;
  const TMemoryFile file;
  if (!file.Write(data, size)) {
    return 0;
  }
  try {
    TBitmap bitmap;
    LoadFromFile(bitmap, file.Path());
    if (std::int64_t{bitmap.Width()} * bitmap.Height() <= kMaxConvertedPixels) {
      static_cast<void>(ToRgba32(bitmap));
    }
  } catch (const Exception&) {
  }
  return 0;
}
