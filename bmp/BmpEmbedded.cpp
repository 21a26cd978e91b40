/*
 * Chooses the decoder for an embedded stream; anything but kJpeg goes to PNG, so callers must rule
 * out other encodings first.
 */
#include "bmp/BmpEmbedded.h"

#include "bmp/BmpEmbeddedJpeg.h"
#include "bmp/BmpEmbeddedPng.h"

TBitmap DecodeEmbeddedStream(const TBmpLayout& layout, TBmpSource& source) {
  return layout.encoding == TBmpEncoding::kJpeg ? DecodeJpegStream(layout, source)
                                                : DecodePngStream(layout, source);
}
