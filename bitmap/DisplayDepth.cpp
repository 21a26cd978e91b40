#include "bitmap/DisplayDepth.h"

// X11 and Wayland keep 24- and 30-bit colour in 32-bit pixels, and Qt's raster surfaces are
// 32-bit too, so every display we draw on, and the case of no display at all, is 32 bits.
int QueryDisplayBitsPerPixel() {
  return 32;
}

int QueryDisplayBytesPerPixel() {
  const int bits = QueryDisplayBitsPerPixel();
  return bits / 8 + (bits % 8 > 0 ? 1 : 0);
}
