#pragma once

#include <cstdint>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"

// Public: the file chooser's preview of a file, read the way LoadFromFile reads it but only as
// far as a small picture needs, so that it costs the same whatever size the file declares: the
// headers, then for uncompressed pixels only the bytes under the sampled points, through
// positioned reads; compressed pixels are decoded, within a budget. It says whether the file is
// a Windows bitmap at all, whether Load would refuse it, and what Load would give.
struct TBmpSample {
  enum class TKind : std::uint8_t {
    kNotBitmap,   // does not begin as a bitmap: a file of another type, for other readers
    kEmpty,       // zero bytes, which load as an empty picture
    kRefused,     // a bitmap that Load refuses; `reason` says why, as Load does
    kPastBudget,  // loads as far as its headers tell, but its compressed pixels would cost
                  // too much to decode for a preview
    kSampled,     // loads; `picture` shows it
  };
  TKind kind = TKind::kNotBitmap;
  std::string reason;

  // kPastBudget and kSampled: the picture Load gives, as its headers declare it. An embedded
  // JPEG or PNG stream says its format only once decoded: past the budget it reads as 24-bit.
  std::int32_t width = 0;
  std::int32_t height = 0;
  TPixelFormat format = TPixelFormat::pfDevice;
  bool alpha = false;
  int bitsPerPixel = 0;

  // kSampled: the picture fitted into the box with its proportions kept, at least 1 x 1, each
  // pixel the loaded picture's colour at its centre; pf32bit, with an alpha channel where the
  // picture has one. Empty for the other kinds.
  TBitmap picture;
};

// Samples the file at `path` for a box of `boxWidth` x `boxHeight` pixels. Raises only where
// memory runs out (EOutOfMemory); every way a file can fail is a kind of sample.
TBmpSample SampleBmpFile(const std::string& path, std::int32_t boxWidth, std::int32_t boxHeight);
