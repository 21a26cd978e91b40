#pragma once

// Bits per pixel of the display, the layout of a device-dependent bitmap's pixels.
int QueryDisplayBitsPerPixel();

// The same depth rounded up to whole bytes.
int QueryDisplayBytesPerPixel();
