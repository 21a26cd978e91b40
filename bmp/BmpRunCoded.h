#pragma once

#include "bmp/BmpLayout.h"
#include "bmp/BmpRowSink.h"
#include "bmp/BmpSource.h"

// Whether the layout's pixels are painted run by run: RLE4, RLE8, the OS/2 24-bit RLE and OS/2
// Huffman. Their rows come in the layout's format (4, 8, 24 or 1 bits a pixel).
bool IsRunCoded(TBmpEncoding encoding);

// Decodes such pixels from the source into the sink's rows.
void DecodeRunCodedRows(const TBmpLayout& layout, TBmpSource& source, TBmpRowSink& sink);
