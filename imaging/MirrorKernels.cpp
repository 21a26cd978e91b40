/*
 * Mirrors pictures in plain C++, either in place or from a source plane into a separate target.
 * Top-to-bottom flips move whole rows as bytes, while left-to-right reversals swap pixels from
 * both ends of a row inwards. Sizes below 8 bits go through packed pixel access and the others
 * through byte ranges. A table at the end offers one function for each pixel size.
 */
#include "imaging/MirrorKernels.h"

#include <algorithm>
#include <cstring>

#include "imaging/KernelTables.h"
#include "imaging/PackedPixels.h"

namespace {

template <int Bits>
void ReversePacked(std::uint8_t* row, std::size_t count) {
  // Needs a count of at least 1: at 0, `count - 1` would wrap and the loop run far past the row.
  // ReversePackedPixels returns early for such rows.
  for (std::size_t i = 0, j = count - 1; i < j; ++i, --j) {
    const unsigned left = GetPackedPixel<Bits>(row, i);
    SetPackedPixel<Bits>(row, i, GetPackedPixel<Bits>(row, j));
    SetPackedPixel<Bits>(row, j, left);
  }
}

template <int Bits>
void ReverseAnyPixels(std::uint8_t* row, std::size_t count) {
  if constexpr (Bits < 8) {
    ReversePackedPixels(row, count, Bits);
  } else {
    ReversePixels(row, count, Bits / 8);
  }
}

// The copy of source's rows, each reversed after it is copied.
template <int Bits>
void CopyReversedRows(TConstPlane source, TPlane target, std::int32_t height, std::size_t count) {
  for (std::int32_t r = 0; r < height; ++r) {
    std::uint8_t* row = target.rows + static_cast<std::size_t>(r) * target.stride;
    // The whole stride is copied, so the bytes after the last pixel arrive unchanged; each target
    // row must have room for it.
    std::memcpy(row, source.rows + static_cast<std::size_t>(r) * source.stride, source.stride);
    ReverseAnyPixels<Bits>(row, count);
  }
}

}  // namespace

void SwapRows(std::uint8_t* a, std::uint8_t* b, std::size_t bytes) {
  std::swap_ranges(a, a + bytes, b);
}

void FlipRows(TPlane plane, std::int32_t height, std::size_t rowBytes) {
  // Half the height, rounded down: with 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2 stays.
  for (std::int32_t r = 0; r < height / 2; ++r) {
    SwapRows(plane.rows + static_cast<std::size_t>(r) * plane.stride,
             plane.rows + static_cast<std::size_t>(height - 1 - r) * plane.stride, rowBytes);
  }
}

void CopyFlippedRows(TConstPlane source, TPlane target, std::int32_t height, std::size_t rowBytes) {
  for (std::int32_t r = 0; r < height; ++r) {
    std::uint8_t* row = target.rows + static_cast<std::size_t>(r) * target.stride;
    const std::uint8_t* same = source.rows + static_cast<std::size_t>(r) * source.stride;
    const std::uint8_t* mirrored =
        source.rows + static_cast<std::size_t>(height - 1 - r) * source.stride;
    std::memcpy(row, mirrored, rowBytes);
    // The tail comes from the row of the same number, not the mirrored one, matching FlipRows,
    // which leaves tails where they are. `rowBytes` must not exceed the stride, or the length
    // wraps.
    std::memcpy(row + rowBytes, same + rowBytes, source.stride - rowBytes);
  }
}

void ReversePixels(std::uint8_t* row, std::size_t count, int pixelBytes) {
  if (count < 2) {
    return;
  }
  const auto p = static_cast<std::size_t>(pixelBytes);
  std::uint8_t* left = row;
  std::uint8_t* right = row + (count - 1) * p;
  // Stops when the ends meet or cross, so the swapped ranges never overlap. Three 3-byte pixels
  // swap offsets 0 and 6, then both ends reach 3.
  for (; left < right; left += p, right -= p) {
    std::swap_ranges(left, left + p, right);
  }
}

void ReversePackedPixels(std::uint8_t* row, std::size_t count, int bits) {
  if (count < 2) {
    return;
  }
  if (bits == 1) {
    ReversePacked<1>(row, count);
  } else {
    // Any size other than 1 is handled as 4 bits.
    ReversePacked<4>(row, count);
  }
}

namespace portable {

// External linkage comes from the `extern` declaration in KernelTables.h; without it, a constexpr
// table would be local to this source.
constexpr TMirrorKernels kMirrorKernels = {
    .flipRows = FlipRows,
    .copyFlippedRows = CopyFlippedRows,
    .reverse =
        {
            .bits1 = ReverseAnyPixels<1>,
            .bits4 = ReverseAnyPixels<4>,
            .bits8 = ReverseAnyPixels<8>,
            .bits16 = ReverseAnyPixels<16>,
            .bits24 = ReverseAnyPixels<24>,
            .bits32 = ReverseAnyPixels<32>,
        },
    .copyReversed =
        {
            .bits1 = CopyReversedRows<1>,
            .bits4 = CopyReversedRows<4>,
            .bits8 = CopyReversedRows<8>,
            .bits16 = CopyReversedRows<16>,
            .bits24 = CopyReversedRows<24>,
            .bits32 = CopyReversedRows<32>,
        },
};

}  // namespace portable
