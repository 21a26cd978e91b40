#include "imaging/ImgFlip.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap/PixelFormat.h"
#include "bitmap/PixelLimit.h"
#include "bitmap/RowStride.h"
#include "imaging/MirrorKernels.h"
#include "imaging/TransformKernels.h"

namespace {

// Bits a transform moves per pixel: the 1- and 4-bit formats are moved bit- or nibble-exact,
// so that no row is read or written past its own bytes. Raises EInvalidPixelFormat for
// pfCustom.
int TransformBits(const TBitmap& bitmap) {
  const int bits = TransformBitsPerPixel(bitmap.PixelFormat());
  if (bits == 0) {
    throw EInvalidPixelFormat();
  }
  return bits;
}

// Raises EOutOfMemory where the result of a transform, width x height pixels of the bitmap's
// format, would take more memory than any picture may (the limit that loading keeps to), so
// that a transform refuses it before it takes memory or changes anything. After
// TransformBits: at most 32 bits a pixel, so the byte count cannot wrap.
void CheckResultSize(const TBitmap& bitmap, std::int32_t width, std::int32_t height) {
  const std::uint64_t stride = RowStrideFor(width, bitmap.BitsPerPixel());
  const auto rows = static_cast<std::uint64_t>(height);
  if (rows == 0 || stride <= kMaxPixelBytes / rows) {
    return;
  }
  throw EOutOfMemory("The result, " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, " + PastPixelLimit(stride * rows));
}

// Zeroes what follows the last whole byte of pixels in each row: a partly used last byte and
// the alignment bytes. Storage reused from an earlier picture then shows nothing of it.
void ClearRowTails(TPlane plane, std::int32_t rows, std::int32_t width, int bits) {
  const std::size_t wholeBytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) / 8;
  if (wholeBytes == plane.stride) {
    return;
  }
  for (std::int32_t r = 0; r < rows; ++r) {
    std::uint8_t* row = plane.rows + static_cast<std::size_t>(r) * plane.stride;
    std::memset(row + wholeBytes, 0, plane.stride - wholeBytes);
  }
}

const TTransformKernels& Kernels() noexcept {
  return GetTransformKernels(DetectSimdLevel());
}

// A mirror of a shared image writes its result straight into storage of its own, one pass
// instead of a copy and then the mirror over it: storage of the same layout, taken before
// anything changes, that `copy` fills from the shared rows with all their bytes mirrored or
// copied. False where the image is private, for the mirror to work in place.
template <typename Copy>
bool MirrorIntoOwnStorage(TBitmap& bitmap, Copy copy) {
  if (!bitmap.ImageShared()) {
    return false;
  }
  TBitmap mirrored = bitmap.BlankOfSize(bitmap.Width(), bitmap.Height(), TPixelFill::kAny);
  copy(TConstPlane{bitmap.ConstScanLine(0), bitmap.RowStride()},
       TPlane{mirrored.ScanLine(0), mirrored.RowStride()});
  bitmap = std::move(mirrored);
  return true;
}

}  // namespace

std::int32_t GetBytesPerPixel(const TBitmap& bitmap) {
  // Whole bytes: the 1- and 4-bit formats take 1.
  return (TransformBits(bitmap) + 7) / 8;
}

// Rows lie `RowStride()` apart from row 0, so a transform asks for one row address only; the
// asking makes the image private, before anything has moved.

void FlipTopBottom(TBitmap& bitmap) {
  static_cast<void>(GetBytesPerPixel(bitmap));  // refuses a custom layout before anything else
  CheckResultSize(bitmap, bitmap.Width(), bitmap.Height());
  const std::size_t rowBytes = bitmap.RowBytes();
  const std::int32_t height = bitmap.Height();
  if (rowBytes == 0 || height < 2) {
    return;
  }
  const bool copied = MirrorIntoOwnStorage(bitmap, [&](TConstPlane source, TPlane target) {
    Kernels().copyFlippedRows(source, target, height, rowBytes);
  });
  if (!copied) {
    Kernels().flipRows(TPlane{bitmap.ScanLine(0), bitmap.RowStride()}, height, rowBytes);
  }
}

void FlipLeftRight(TBitmap& bitmap) {
  const int bits = TransformBits(bitmap);
  CheckResultSize(bitmap, bitmap.Width(), bitmap.Height());
  const auto width = static_cast<std::size_t>(bitmap.Width());
  const std::int32_t height = bitmap.Height();
  if (width < 2 || height < 1) {
    return;
  }
  const TPixelKernels& kernels = Kernels().ForBits(bits);
  if (MirrorIntoOwnStorage(bitmap, [&](TConstPlane source, TPlane target) {
        kernels.copyReversed(source, target, height, width);
      })) {
    return;
  }
  const TReverseKernel reverse = kernels.reverse;
  std::uint8_t* row = bitmap.ScanLine(0);
  const std::size_t stride = bitmap.RowStride();
  const std::size_t rowBytes = bitmap.RowBytes();
  for (std::int32_t r = 0; r < height; ++r, row += stride) {
    // A row is reversed from both ends at once; the hardware prefetchers follow the end that
    // goes down in memory poorly, so the next row is asked for ahead of time.
    if (r + 1 < height) {
      for (std::size_t k = 0; k < rowBytes; k += 64) {
        __builtin_prefetch(row + stride + k);
      }
    }
    reverse(row, width);
  }
}

void ReverseRowPixels(std::uint8_t* row, std::int32_t rowBytes, std::int32_t pixelBytes) {
  if (row == nullptr || rowBytes <= 0 || pixelBytes <= 0) {
    return;
  }
  ReversePixels(row, static_cast<std::size_t>(rowBytes / pixelBytes), pixelBytes);
}

void RotateCounterClockwise(TBitmap& bitmap) {
  const int bits = TransformBits(bitmap);
  const std::int32_t height = bitmap.Height();
  const std::int32_t width = bitmap.Width();
  CheckResultSize(bitmap, height, width);
  // The new picture is built in its own storage, so the old one stays intact until the end
  // and an image shared with another bitmap is read without being copied. The kernels write
  // every pixel, so the storage need not be zero-filled first.
  TBitmap rotated = bitmap.BlankOfSize(height, width, TPixelFill::kAny);
  if (width > 0 && height > 0) {
    const TConstPlane source{bitmap.ConstScanLine(0), bitmap.RowStride()};
    const TPlane target{rotated.ScanLine(0), rotated.RowStride()};
    ClearRowTails(target, width, height, bits);
    Kernels().ForBits(bits).rotate(source, target, width, height);
  }
  bitmap = std::move(rotated);
}
