#pragma once

#include <cstdint>
#include <string>

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"

// What the JPEG and PNG decoders share.

// Refuses a stream of another size than the header's, or a bitmap past the reader's limit,
// before anything is allocated; then makes the zero-filled bitmap.
TBitmap NewEmbeddedBitmap(const TBmpLayout& layout, const std::string& kind, std::uint64_t width,
                          std::uint64_t height, bool alpha);

// The most bytes of the stream a decoder reads: what no stream of the picture's size needs
// more than, so that a file that goes on past its stream (garbage, endless markers or chunks)
// costs time in proportion to the picture, not to the file.
std::uint64_t EmbeddedStreamLimit(const TBmpLayout& layout);

// Raises EInvalidGraphic for a stream that cannot be decoded, with the library's reason.
[[noreturn]] void RefuseEmbedded(const std::string& kind, const std::string& reason);
