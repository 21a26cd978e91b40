#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/SimdLevel.h"

// The loops of the stretched view's reduction that touch every byte of a picture, each built
// for AVX2 as well where the processor has it. Private to imaging/ (PictureScaler).

// Rows of 1-bit pixels are added up as bit-sliced counters: bit i of plane k is bit k of the
// count of ones at bit i, so a row adds with a few logical operations per 64 pixels. The
// counters are planes of `planeBytes` bytes each (a multiple of 8), plane k at
// `planes + k * planeBytes`, bytes laid out as the rows' own.
inline constexpr int kBitPlanes = 8;       // counts up to 255 rows
inline constexpr int kBitRowsAtOnce = 15;  // added at once: a 4-bit count
inline constexpr int kBitPlaneRows = (1 << kBitPlanes) - 1;

// Adds rows[0 .. kBitRowsAtOnce) (each `bytes` bytes; a row of zeros where fewer are to be
// added) into the counters, which must hold no more than kBitPlaneRows - kBitRowsAtOnce rows.
void AddBitRows(std::uint8_t* planes, std::size_t planeBytes,
                const std::array<const std::uint8_t*, kBitRowsAtOnce>& rows, std::size_t bytes);

// One screen column's share of a strip of pixels along a row: pixels [lo, hi) of the axis's
// full weight and two of partial weight (a weight of 0 where there is none, at a pixel of the
// span), counted from the strip's first pixel.
struct TSpan {
  std::uint64_t lo;
  std::uint64_t hi;
  std::uint64_t first;
  std::uint64_t firstWeight;
  std::uint64_t last;
  std::uint64_t lastWeight;
};

// For each span j: sums[4 * j] += weight * (the sum over planes k < planeCount of 2^k times the
// span's ones in plane k, weighted across). Planes of 1-bit pixels, the leftmost in the top bit
// of its byte, each `planeBytes` long from `planes`, of which `size` bytes may be read.
struct TBitPlanes {
  const std::uint8_t* planes;
  std::size_t planeBytes;
  int planeCount;
  std::size_t size;
};
void AddSpanBits(std::uint64_t* sums, const TSpan* spans, std::size_t count, TBitPlanes bits,
                 std::uint64_t fullAcross, std::uint64_t weight);

// Byte rows add into 16-bit sums, which hold 257 rows: sums[i] += rows[0][i] + ... for the
// first `count` rows (1 to kByteRowsAtOnce); `fresh` sums start at 0 instead.
inline constexpr int kByteRowsAtOnce = 8;
inline constexpr int kNarrowRows = 257;
void AddByteRows(std::uint16_t* sums, const std::uint8_t* const* rows, int count, std::size_t bytes,
                 bool fresh);

// A screen row's sums, byte by byte, in 32 bits where 255 times the picture's height fits and
// in 64 otherwise: out[i] = full * (narrow[i] + (wide ? wide[i] : 0)) + firstWeight * first[i]
// + (last ? lastWeight * last[i] : 0).
struct TRowWeights {
  std::uint64_t full;
  std::uint64_t first;
  std::uint64_t last;
};
void CombineRows(std::uint32_t* out, const std::uint16_t* narrow, const std::uint32_t* wide,
                 const std::uint8_t* first, const std::uint8_t* last, TRowWeights weights,
                 std::size_t bytes);
void CombineRows(std::uint64_t* out, const std::uint16_t* narrow, const std::uint64_t* wide,
                 const std::uint8_t* first, const std::uint8_t* last, TRowWeights weights,
                 std::size_t bytes);
// wide[i] += narrow[i].
void AddNarrow(std::uint32_t* wide, const std::uint16_t* narrow, std::size_t bytes);
void AddNarrow(std::uint64_t* wide, const std::uint16_t* narrow, std::size_t bytes);

// For each span j and channel k < channels (3 or 4): sums[4 * j + k] += the span's values of
// channel k in `row` (`channels` a pixel), weighted across; `run` values of a channel add up
// to less than 2^32 (for 32-bit values). Reads up to kGatherPadding values past the last
// pixel's.
inline constexpr std::size_t kGatherPadding = 4;
void GatherSpans(std::uint64_t* sums, const TSpan* spans, std::size_t count,
                 const std::uint32_t* row, std::size_t channels, std::uint64_t fullAcross,
                 std::uint64_t run);
void GatherSpans(std::uint64_t* sums, const TSpan* spans, std::size_t count,
                 const std::uint64_t* row, std::size_t channels, std::uint64_t fullAcross,
                 std::uint64_t run);

// Pixels x .. x + count - 1 of a row to their colours' bytes, blue, green, red, 3 bytes a
// pixel (writing up to 5 bytes past the last pixel's): 8-bit indices through `table` (256
// 0x00RRGGBB words); 4-bit indices, x even, through `pairs` (each byte's two colours, 6 bytes).
void ExpandIndices(std::uint8_t* out, const std::uint8_t* row, std::uint64_t x, std::size_t count,
                   const std::uint32_t* table);
void ExpandNibbles(std::uint8_t* out, const std::uint8_t* row, std::uint64_t x, std::size_t count,
                   const std::uint64_t* pairs);
// To 0x00RRGGBB words: 16-bit pixels of 5-5-5 or 5-6-5 bits (`greenBits` 5 or 6) scaled to 8
// bits with rounding.
void ExpandFixed16(std::uint32_t* out, const std::uint8_t* row, std::uint64_t x, std::size_t count,
                   int greenBits);
// 0xAARRGGBB words with straight alpha to premultiplied ones, rounded, in place.
void Premultiply(std::uint32_t* colours, std::size_t count);

// The average rounded, from a sum that is never negative.
inline std::uint32_t Channel(double sum, double scale) {
  const double rounded = sum * scale + 0.5;
  return rounded >= 255.0 ? 255u : static_cast<std::uint32_t>(rounded);
}

// out[x] = the colour of sums[4 * x .. 4 * x + 3] (blue, green, red, alpha), each channel
// Channel(sum, scale), for x < count; opaque unless `alpha`.
void WriteColours(std::uint32_t* out, const std::uint64_t* sums, std::size_t count, double scale,
                  bool alpha);

// Where a level has them (see PlanarKernels), layouts whose channels come by table lookup, and
// those of whole colour bytes, are reduced in planes: a strip's channel k at `k * planeStride`
// of its sums and border rows (planeStride a multiple of 64), pixel by pixel, so that a row's
// channels are looked up 64 pixels at a time and added straight into the sums, and the sums
// are weighed across without a wider row of them written in between.
struct TPlanarPixels {
  enum class TKind : std::uint8_t {
    kIndices8,      // channel k of a pixel is bytes[k][index]
    kIndices4,      // the same, two pixels a byte, the first in the high nibble
    kWords16,       // little-endian words: channel k is words[k][(pixel >> shift[k]) % 64]
    kBytes24,       // blue, green, red: channel k of pixel i is byte 3 * i + k
    kBytes32,       // the same, byte 4 * i + k: the fourth byte is not a colour and is not read
    kBytes32Alpha,  // the same with alpha, byte 4 * i + 3: the colours are premultiplied
  };
  TKind kind = TKind::kIndices8;
  // 3, or 4 where the last is alpha (kWords16, kBytes32Alpha): the colours are then
  // premultiplied.
  std::size_t channels = 3;
  std::array<std::array<std::uint8_t, 256>, 3> bytes{};
  // kIndices8: bytes[k][128 ..] are all 0 (palettes of up to 128 colours, past which an index
  // is black), so that half the table is looked up.
  bool lowHalf = false;
  std::array<std::array<std::uint16_t, 64>, 4> words{};
  std::array<std::uint8_t, 4> shift{};
  // How far on from a row the rows read after it lie: asked for as the row is read.
  std::size_t ahead = 0;
};

// sums[k * planeStride + i] += channel k of pixel x + i of each of rows[0 .. count) (count 1 to
// kPlanarNarrowRows), for i < count of pixels `n`; `fresh` sums start at 0 instead. The sums
// from n up to the next multiple of 64 get values that mean nothing.
using TAddPlaneRowsKernel = void (*)(std::uint16_t* sums, std::size_t planeStride,
                                     const std::uint8_t* const* rows, int count, std::uint64_t x,
                                     std::size_t n, const TPlanarPixels& pixels, bool fresh);
// out[k * planeStride + i] = channel k of pixel x + i of `row`, as AddPlaneRows adds it.
using TExpandPlanesKernel = void (*)(std::uint8_t* out, std::size_t planeStride,
                                     const std::uint8_t* row, std::uint64_t x, std::size_t n,
                                     const TPlanarPixels& pixels);
// A strip's spans as weights of 16 pixels at a time: chunk c weighs pixels at[c] .. at[c] + 15
// by weights[16 * c ..] (0 past the span), span j's chunks end at ends[j].
struct TSpanWeights {
  std::vector<std::uint16_t> weights;
  std::vector<std::uint32_t> at;
  std::vector<std::uint32_t> ends;
};
// The weights of `count` spans, each below 2^15 (PlanarWeighsFit).
void MakeSpanWeights(TSpanWeights& out, const TSpan* spans, std::size_t count,
                     std::uint64_t fullAcross);
// Planes are read 16 values from a chunk's first: this many past the last plane's strip.
inline constexpr std::size_t kWeighPadding = 16;

// For each span j: out[4 * j + k] = the span's values of channel k weighted across, for k <
// channels (3 or 4), and 0 for k = 3 where there are 3: planes of sums of up to
// kPlanarNarrowRows rows, or of one row's bytes. Weighs in 16-bit products summed in 32 bits,
// which PlanarWeighsFit tells hold.
using TWeighSumsKernel = void (*)(std::uint32_t* out, const TSpanWeights& spans,
                                  const std::uint16_t* planes, std::size_t channels,
                                  std::size_t planeStride);
using TWeighBytesKernel = void (*)(std::uint32_t* out, const TSpanWeights& spans,
                                   const std::uint8_t* planes, std::size_t channels,
                                   std::size_t planeStride);
// A strip of a screen row in planes, as its rows are weighed: the inner rows' sums `narrow`
// (null where it has none) and what earlier sums of its inner rows came to weighed across
// (`innerWeighed`, four per span; null where there were none), its first row weighed across
// (four per span), and its last row's bytes (null where it has one row), to be weighed across
// into `lastWeighed`.
struct TPlanarStrip {
  const std::uint16_t* narrow;
  const std::uint64_t* innerWeighed;
  const std::uint32_t* firstWeighed;
  const std::uint8_t* last;
  std::uint32_t* lastWeighed;
  std::size_t channels;
  std::size_t planeStride;
};
// For each span j and channel k (and 0 for k = 3 where there are 3): sums[4 * j + k] +=
// weights.full * the inner rows weighed across + weights.first * firstWeighed[4 * j + k] +
// weights.last * the last row weighed across.
using TFinishPlanesKernel = void (*)(std::uint64_t* sums, const TSpanWeights& spans,
                                     const TPlanarStrip& strip, TRowWeights weights);
struct TPlanarKernels {
  TAddPlaneRowsKernel addRows;
  TExpandPlanesKernel expand;
  TWeighSumsKernel weighSums;
  TWeighBytesKernel weighBytes;
  TFinishPlanesKernel finish;
};
// Rows of bytes whose sums stay below 2^15, the products' signed words.
inline constexpr int kPlanarNarrowRows = 128;
// Whether the weights of a picture `width` pixels wide, shown `fullAcross` units a pixel, fit:
// below 2^15 each, and a screen pixel's weighed sums of 128 rows of bytes below 2^32 (its
// weights add up to the picture's width).
inline bool PlanarWeighsFit(std::uint64_t width, std::uint64_t fullAcross) {
  return fullAcross < (1u << 15) && width * 255 * kPlanarNarrowRows < (std::uint64_t{1} << 32);
}
// The planar kernels of `level` (which the processor must run), or null below the level that
// has byte permutes: there the channels are converted a pixel at a time as before.
const TPlanarKernels* PlanarKernels(TSimdLevel level) noexcept;
