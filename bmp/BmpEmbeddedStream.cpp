#include "bmp/BmpEmbeddedStream.h"

#include <algorithm>

#include "bitmap/Exceptions.h"
#include "bitmap/PixelLimit.h"
#include "bitmap/RowStride.h"

std::uint64_t EmbeddedStreamLimit(const TBmpLayout& layout) {
  // Sixteen bytes a pixel leave room for the least efficient coding (PNG in one-byte chunks,
  // JPEG at its worst); the constant for headers, tables and metadata.
  constexpr std::uint64_t kPerPixel = 16;
  constexpr std::uint64_t kFixed = 16u << 20;
  constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 40;
  const std::uint64_t pixels = std::min(kMaxPixels, static_cast<std::uint64_t>(layout.width) *
                                                        static_cast<std::uint64_t>(layout.height));
  return kFixed + kPerPixel * pixels;
}

void RefuseEmbedded(const std::string& kind, const std::string& reason) {
  throw EInvalidGraphic("Bitmap holds embedded " + kind +
                        " data that cannot be decoded: " + reason);
}

TBitmap NewEmbeddedBitmap(const TBmpLayout& layout, const std::string& kind, std::uint64_t width,
                          std::uint64_t height, bool alpha) {
  const auto headerWidth = static_cast<std::uint64_t>(layout.width);
  const auto headerHeight = static_cast<std::uint64_t>(layout.height);
  if (width != headerWidth || height != headerHeight) {
    throw EInvalidGraphic("Bitmap holds an embedded " + kind + " stream of " +
                          std::to_string(width) + " x " + std::to_string(height) +
                          " pixels, where its header says " + std::to_string(headerWidth) + " x " +
                          std::to_string(headerHeight));
  }
  // The width and height are the header's, 31 bits each, so the product cannot wrap.
  const std::uint64_t bytes = RowStrideFor(layout.width, alpha ? 32 : 24) * height;
  if (bytes > kMaxPixelBytes) {
    throw EInvalidGraphic("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels " + PastPixelLimit(bytes));
  }
  TBitmap bitmap;
  bitmap.SetPixelFormat(alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  bitmap.SetAlphaChannel(alpha);
  bitmap.SetSize(layout.width, layout.height);
  return bitmap;
}
