#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

void TBitmap::LoadFromFile(const std::string& path) {
  throw EInvalidGraphic("Cannot read " + path + ": the bitmap reader is not built yet");
}
