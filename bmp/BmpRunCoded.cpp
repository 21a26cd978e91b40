/*
 * Picks the decoder for run-coded pixels, Huffman having its own and the three RLE encodings
 * sharing one.
 */
#include "bmp/BmpRunCoded.h"

#include "bmp/BmpHuffman.h"
#include "bmp/BmpRows.h"

bool IsRunCoded(TBmpEncoding encoding) {
  return encoding == TBmpEncoding::kRle4 || encoding == TBmpEncoding::kRle8 ||
         encoding == TBmpEncoding::kRle24 || encoding == TBmpEncoding::kHuffman;
}

void DecodeRunCodedRows(const TBmpLayout& layout, TBmpSource& source, TBmpRowSink& sink) {
  if (layout.encoding == TBmpEncoding::kHuffman) {
    DecodeHuffmanRows(layout, source, sink);
  } else {
    // Any encoding but Huffman lands here, so IsRunCoded must hold beforehand.
    DecodeRleRows(layout, source, sink);
  }
}
