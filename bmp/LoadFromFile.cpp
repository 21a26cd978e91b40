#include "bmp/LoadFromFile.h"

#include <utility>

#include "bmp/BmpFile.h"
#include "bmp/BmpSourceDecoder.h"

void LoadFromFile(TBitmap& bitmap, const std::string& path) {
  TBitmap decoded;
  ReadBmpFile(path, [&decoded](TBmpSource& source) { decoded = DecodeBmp(source); });
  // Only a fully decoded picture replaces the bitmap.
  bitmap = std::move(decoded);
}
