#pragma once

#include <cstdint>
#include <string>

#include "bitmap/Bitmap.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpSource.h"

// Pictures stored as an embedded JPEG or PNG stream (compressions 4 and 5), decoded with the
// JPEG and PNG libraries. The stream is read from the layout's pixel offset through the source
// a window at a time, its rows top first whatever the header's height sign says. It must
// declare the header's size. The result is pf24bit, or pf32bit with alpha where a PNG stream
// has alpha. A stream that cannot be decoded up to its first row raises EInvalidGraphic; one
// damaged or cut short after that keeps the rows decoded, the rest zero, like stored rows.
TBitmap DecodeEmbeddedStream(const TBmpLayout& layout, TBmpSource& source);

// The two decoders behind it.
TBitmap DecodeJpegStream(const TBmpLayout& layout, TBmpSource& source);
TBitmap DecodePngStream(const TBmpLayout& layout, TBmpSource& source);

// What both share: refuses a stream of another size than the header's, or a bitmap past the
// reader's limit, before anything is allocated; then makes the zero-filled bitmap.
TBitmap NewEmbeddedBitmap(const TBmpLayout& layout, const std::string& kind, std::uint64_t width,
                          std::uint64_t height, bool alpha);

// The most bytes of the stream a decoder reads: what no stream of the picture's size needs
// more than, so that a file that goes on past its stream (garbage, endless markers or chunks)
// costs time in proportion to the picture, not to the file.
std::uint64_t EmbeddedStreamLimit(const TBmpLayout& layout);

// Raises EInvalidGraphic for a stream that cannot be decoded, with the library's reason.
[[noreturn]] void RefuseEmbedded(const std::string& kind, const std::string& reason);
