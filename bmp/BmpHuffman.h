#pragma once

#include "bmp/BmpLayout.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpSource.h"

// OS/2 1-bit Huffman compression: ITU-T T.4 one-dimensional modified Huffman coding, each row
// alternating white and black runs from a white one, codes read most significant bit first.
// Paints 1-bit rows as the other decoders do: a run past the right edge is cut off there, and a
// damaged or short stream keeps the rows and runs decoded before it.
void DecodeHuffmanRows(const TBmpLayout& layout, TBmpSource& source, TBmpRowSink& sink);
