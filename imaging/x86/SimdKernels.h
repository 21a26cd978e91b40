#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/RotateKernels.h"

// The x86-64 kernels, one per pixel size and level, with the signatures and contracts of
// TTransformKernels. Only GetTransformKernels hands them out, and only for a level that the
// processor runs.
#if defined(__x86_64__)

// SSSE3 byte shuffles in 16-byte vectors.
namespace ssse3 {
void FlipRows(TPlane plane, std::int32_t height, std::size_t rowBytes);
void ReversePixels1(std::uint8_t* row, std::size_t count);
void ReversePixels4(std::uint8_t* row, std::size_t count);
void ReversePixels8(std::uint8_t* row, std::size_t count);
void ReversePixels16(std::uint8_t* row, std::size_t count);
void ReversePixels24(std::uint8_t* row, std::size_t count);
void ReversePixels32(std::uint8_t* row, std::size_t count);
void RotatePixels1(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels4(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels8(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels16(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels24(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels32(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
}  // namespace ssse3

// AVX2 in 32-byte vectors where that pays; the rest is the SSSE3 kernel.
namespace avx2 {
void FlipRows(TPlane plane, std::int32_t height, std::size_t rowBytes);
void ReversePixels1(std::uint8_t* row, std::size_t count);
void ReversePixels4(std::uint8_t* row, std::size_t count);
void ReversePixels8(std::uint8_t* row, std::size_t count);
void ReversePixels16(std::uint8_t* row, std::size_t count);
void ReversePixels24(std::uint8_t* row, std::size_t count);
void ReversePixels32(std::uint8_t* row, std::size_t count);
void RotatePixels1(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels4(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels8(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels16(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels24(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
void RotatePixels32(TConstPlane source, TPlane target, std::int32_t width, std::int32_t height);
}  // namespace avx2

#endif
