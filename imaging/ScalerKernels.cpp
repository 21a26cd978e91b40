/*
 * Reduces a picture to screen pixels by weighted sums and turns the sums into colours. Down the
 * picture, 1-bit rows are counted in bit planes, while byte rows add into 16-bit sums that are
 * then weighted into 32 or 64 bits. Across it, each span of those totals is weighted and added to
 * four 64-bit sums per screen pixel, from which the final colours are written. Other loops first
 * expand indexed, 16-bit or alpha pixels. Most loops are always-inline bodies called from
 * target-cloned functions, so each clone compiles the body for its own instruction set.
 */
#include "imaging/ScalerKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/x86/SimdKernels.h"

// Rows are read in machine words whose bytes keep the rows' order.
static_assert(std::endian::native == std::endian::little);

namespace {

// 256 bits of any 1-bit row at once (GCC and Clang vector types: one AVX2 register, or two
// SSE2 ones in the default build).
typedef std::uint64_t TBits __attribute__((vector_size(32)));

constexpr std::size_t kBitStep = sizeof(TBits);

// `first` is read in every case and must not be null; only `wide` and `last` may be. The
// arithmetic stays in TAcc throughout, so the 32-bit form is exact only while the finished sum is
// below 2^32.
template <class TAcc>
[[gnu::always_inline]] inline void CombineBody(TAcc* __restrict out,
                                               const std::uint16_t* __restrict narrow,
                                               const TAcc* __restrict wide,
                                               const std::uint8_t* __restrict first,
                                               const std::uint8_t* __restrict last,
                                               TRowWeights weights, std::size_t bytes) {
  const auto full = static_cast<TAcc>(weights.full);
  const auto firstWeight = static_cast<TAcc>(weights.first);
  const auto lastWeight = static_cast<TAcc>(weights.last);
  // One loop per case, so that each is a plain loop the compiler vectorises.
  if (wide == nullptr && last == nullptr) {
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = full * narrow[i] + firstWeight * first[i];
    }
  } else if (wide == nullptr) {
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = full * narrow[i] + firstWeight * first[i] + lastWeight * last[i];
    }
  } else if (last == nullptr) {
    for (std::size_t i = 0; i < bytes; ++i) {
      // The two parts of the inner rows' sum are added before the multiplication, so one product
      // serves both.
      out[i] = full * (narrow[i] + wide[i]) + firstWeight * first[i];
    }
  } else {
    for (std::size_t i = 0; i < bytes; ++i) {
      out[i] = full * (narrow[i] + wide[i]) + firstWeight * first[i] + lastWeight * last[i];
    }
  }
}

// `narrow` is left as it was: before more rows go into it, it has to be started over, as
// AddByteRows does when `fresh` is set, or its rows would count twice.
template <class TAcc>
[[gnu::always_inline]] inline void AddNarrowBody(TAcc* __restrict wide,
                                                 const std::uint16_t* __restrict narrow,
                                                 std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    wide[i] += narrow[i];
  }
}

// sums[i] += the rows' bytes i, for a number of rows the compiler knows: a plain loop that it
// vectorises, reading the sums once for all of them.
template <int kRows, bool kFresh>
[[gnu::always_inline]] inline void AddByteRowsBody(std::uint16_t* __restrict sums,
                                                   const std::uint8_t* const* rows,
                                                   std::size_t bytes) {
  // The restrict copies promise that storing a sum changes no row byte. Byte pointers may
  // otherwise alias anything, which would hinder vectorising.
  const std::uint8_t* __restrict in[kRows];
  for (int r = 0; r < kRows; ++r) {
    in[r] = rows[r];
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    // Fresh sums are never read, so their memory may hold anything beforehand.
    unsigned sum = kFresh ? 0 : sums[i];
#pragma GCC unroll 8
    for (int r = 0; r < kRows; ++r) {
      sum += in[r][i];
    }
    // The cast loses nothing up to 257 rows in total: 257 * 255 is 65535, the largest 16-bit
    // value.
    sums[i] = static_cast<std::uint16_t>(sum);
  }
}

// 256 pixels of each row at once, `take` bytes of them read: the rows' count at each bit, 4
// bits deep, then added into the planes' 8 (a whole step of each, the planes being padded).
[[gnu::always_inline]] inline void AddBitStep(
    std::uint8_t* planes, std::size_t planeBytes,
    const std::array<const std::uint8_t*, kBitRowsAtOnce>& rows, std::size_t at, std::size_t take) {
  // Together these are 256 separate 4-bit counters, one digit of each per vector.
  TBits ones = {}, twos = {}, fours = {}, eights = {};
#pragma GCC unroll 15
  for (int r = 0; r < kBitRowsAtOnce; ++r) {
    // Starting from zeros makes the pixels past a short last step count as unset, so the counters
    // there keep their values.
    TBits x = {};
    std::memcpy(&x, rows[static_cast<std::size_t>(r)] + at, take);
    // Adds one bit to each counter, the carry rippling upwards. A counter at 3 has ones and twos
    // set: adding 1 clears both and sets fours. Nothing can carry out of eights, as 15 rows reach
    // 15 at most.
    const TBits c1 = ones & x;
    ones ^= x;
    const TBits c2 = twos & c1;
    twos ^= c1;
    const TBits c3 = fours & c2;
    fours ^= c2;
    eights ^= c3;
  }
  const TBits digits[4] = {ones, twos, fours, eights};
  TBits carry = {};
#pragma GCC unroll 8
  for (int k = 0; k < kBitPlanes; ++k) {
    std::uint8_t* plane = planes + static_cast<std::size_t>(k) * planeBytes;
    TBits bits;
    std::memcpy(&bits, plane, kBitStep);
    TBits sum;
    // The low four planes need a full adder, for the plane, the new digit and the carry; the upper
    // four only take the carry on. A carry out of the last plane is dropped, which is why the
    // counters may not pass 255 rows.
    if (k < 4) {
      const TBits half = bits ^ digits[k];
      sum = half ^ carry;
      carry = (bits & digits[k]) | (half & carry);
    } else {
      sum = bits ^ carry;
      carry = bits & carry;
    }
    std::memcpy(plane, &sum, kBitStep);
  }
}

// Pixels `at * 8` onwards, the leftmost in the top bit; no byte at or past `size` is read.
[[gnu::always_inline]] inline std::uint64_t LoadPixels(const std::uint8_t* bytes, std::size_t at,
                                                       std::size_t size) {
  std::uint64_t word = 0;
  if (at + 8 <= size) {
    std::memcpy(&word, bytes + at, 8);
  } else {
    // The bytes that are left fill the word's low end, which the swap below makes the leftmost
    // pixels, with zeros after them. `at` must not exceed `size`, or the unsigned difference
    // wraps.
    std::memcpy(&word, bytes + at, size - at);
  }
  return __builtin_bswap64(word);
}

// Pixel 10, for example, is in byte 1, shifted down by 7 - 2 = 5.
inline std::uint64_t BitAt(const std::uint8_t* bytes, std::uint64_t pixel) {
  return (bytes[pixel / 8] >> (7 - pixel % 8)) & 1u;
}

// Set bits among pixels [lo, hi).
[[gnu::always_inline]] inline std::uint64_t CountBits(const std::uint8_t* bytes, std::size_t size,
                                                      std::uint64_t lo, std::uint64_t hi) {
  std::uint64_t count = 0;
  while (lo < hi) {
    const auto skip = static_cast<unsigned>(lo % 8);
    // A word starts at a whole byte, so up to 7 of its pixels may lie before `lo`. For pixels 5 to
    // 99 the first turn skips 5 and takes 59, and the second takes the 36 from pixel 64 on. `take`
    // is at least 1 here, so the shift by 64 - take stays below 64.
    const std::uint64_t take = std::min<std::uint64_t>(64 - skip, hi - lo);
    const std::uint64_t word = LoadPixels(bytes, static_cast<std::size_t>(lo / 8), size);
    count += static_cast<std::uint64_t>(std::popcount(word << skip >> (64 - take)));
    lo += take;
  }
  return count;
}

// Four channels of a pixel at once, each widened to 64 bits.
typedef std::uint64_t TLanes __attribute__((vector_size(32)));

// sum += weight times the four values at `at`, each widened to 64 bits (through a reference:
// vector types by value would change the ABI between the clones).
template <class TAcc>
[[gnu::always_inline]] inline void AddPixel(TLanes& sum, const TAcc* at, std::uint64_t weight) {
  // Four values are loaded even where a pixel has three channels; the fourth is then the next
  // pixel's first value, or padding after the last pixel.
  typedef TAcc TIn __attribute__((vector_size(4 * sizeof(TAcc))));
  TIn in;
  std::memcpy(&in, at, sizeof(in));
  sum += weight * __builtin_convertvector(in, TLanes);
}

// The values of `count` pixels from `at`, `channels` apart, summed in 32-bit lanes: the caller
// keeps the sum below 2^32.
[[gnu::always_inline]] inline void AddPixels(TLanes& sum, const std::uint32_t* at,
                                             std::size_t channels, std::uint64_t count) {
  // Adding in 32-bit lanes and widening once per call saves a conversion per pixel.
  typedef std::uint32_t TNarrow __attribute__((vector_size(16)));
  TNarrow narrow = {};
  for (std::uint64_t p = 0; p < count; ++p, at += channels) {
    TNarrow in;
    std::memcpy(&in, at, sizeof(in));
    narrow += in;
  }
  sum += __builtin_convertvector(narrow, TLanes);
}

// 64-bit values are added straight into the wide lanes, so here the length of a run sets no limit
// on the sum.
[[gnu::always_inline]] inline void AddPixels(TLanes& sum, const std::uint64_t* at,
                                             std::size_t channels, std::uint64_t count) {
  for (std::uint64_t p = 0; p < count; ++p, at += channels) {
    AddPixel(sum, at, 1);
  }
}

// Adds to `sums` rather than setting them, so several strips or rows can build up one screen
// pixel; the caller zeroes them first.
template <class TAcc>
[[gnu::always_inline]] inline void GatherBody(std::uint64_t* sums, const TSpan* spans,
                                              std::size_t count, const TAcc* row,
                                              std::size_t channels, std::uint64_t fullAcross,
                                              std::uint64_t run) {
  for (std::size_t j = 0; j < count; ++j) {
    const TSpan& span = spans[j];
    TLanes inner = {};
    // The inner pixels go in runs short enough for 32-bit lanes: pixels 2 to 11 with a run of 4
    // are summed as 4, 4 and 2. `run` must not be 0, or the loop would not advance.
    for (std::uint64_t p = span.lo; p < span.hi; p += run) {
      AddPixels(inner, row + static_cast<std::size_t>(p) * channels, channels,
                std::min(run, span.hi - p));
    }
    // Weighed a channel at a time: AVX2 has no multiplication of 64-bit lanes.
    const TAcc* first = row + span.first * channels;
    // Both border pixels are read even when their weight is 0, so their positions must lie within
    // the row all the same.
    const TAcc* last = row + span.last * channels;
    // Stopping at `channels` drops the fourth lane of a three-channel pixel, which holds a value
    // of its neighbour.
    for (std::size_t k = 0; k < channels; ++k) {
      sums[4 * j + k] +=
          fullAcross * inner[k] + span.firstWeight * first[k] + span.lastWeight * last[k];
    }
  }
}

}  // namespace

[[gnu::target_clones("avx2", "default")]] void GatherSpans(
    std::uint64_t* sums, const TSpan* spans, std::size_t count, const std::uint32_t* row,
    std::size_t channels, std::uint64_t fullAcross, std::uint64_t run) {
  GatherBody(sums, spans, count, row, channels, fullAcross, run);
}

[[gnu::target_clones("avx2", "default")]] void GatherSpans(
    std::uint64_t* sums, const TSpan* spans, std::size_t count, const std::uint64_t* row,
    std::size_t channels, std::uint64_t fullAcross, std::uint64_t run) {
  GatherBody(sums, spans, count, row, channels, fullAcross, run);
}

[[gnu::target_clones("avx2", "default")]] void AddBitRows(
    std::uint8_t* planes, std::size_t planeBytes,
    const std::array<const std::uint8_t*, kBitRowsAtOnce>& rows, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + kBitStep <= bytes; i += kBitStep) {
    AddBitStep(planes + i, planeBytes, rows, i, kBitStep);
  }
  // The rest is read only as far as the rows go, but a whole step of each plane is still written:
  // 40 bytes are one step of 32 and one that reads 8.
  if (i < bytes) {
    AddBitStep(planes + i, planeBytes, rows, i, bytes - i);
  }
}

// Only the first of a span's four sums is touched, as 1-bit planes carry a single value per pixel.
// The plane counts are weighted across first, and `weight` is applied to the total once.
[[gnu::target_clones("popcnt", "default")]] void AddSpanBits(std::uint64_t* sums,
                                                             const TSpan* spans, std::size_t count,
                                                             TBitPlanes bits,
                                                             std::uint64_t fullAcross,
                                                             std::uint64_t weight) {
  for (std::size_t j = 0; j < count; ++j) {
    const TSpan& span = spans[j];
    // The range takes in the border pixels as well as the inner ones, even those of weight 0, so
    // that every bit position worked out below falls inside the loaded word.
    const std::uint64_t from = std::min(span.lo, span.first);
    const std::uint64_t to = std::max({span.hi, span.first + 1, span.last + 1});
    const auto at = static_cast<std::size_t>(from / 8);
    std::uint64_t total = 0;
    // The word begins at a byte boundary, so the pixels before `from` use up room too: 10 to 69
    // need 62 bits from pixel 8 and fit, while 15 to 72 need 65 and do not.
    if (to - at * 8 <= 64) {
      // The whole span in one word: masks for its parts, then a few operations a plane.
      const auto bit = [at](std::uint64_t pixel) { return 63 - (pixel - at * 8); };
      // The first mask keeps pixels from `lo` on, the second removes those from `hi` on. With `at`
      // 0, lo 2 and hi 5, bits 61 to 59 remain. Shifting by 1 and then by hi - 1 avoids a shift by
      // 64 when the span is empty of later pixels, and testing lo < hi first keeps hi - 1 from
      // wrapping at 0.
      const std::uint64_t inner = span.lo < span.hi
                                      ? (~std::uint64_t{0} >> (span.lo - at * 8)) &
                                            ~(~std::uint64_t{0} >> 1 >> (span.hi - 1 - at * 8))
                                      : 0;
      const std::uint64_t firstBit = bit(span.first);
      const std::uint64_t lastBit = bit(span.last);
      for (int k = 0; k < bits.planeCount; ++k) {
        const std::uint64_t word =
            LoadPixels(bits.planes + static_cast<std::size_t>(k) * bits.planeBytes, at, bits.size);
        const std::uint64_t ones =
            fullAcross * static_cast<std::uint64_t>(std::popcount(word & inner)) +
            span.firstWeight * ((word >> firstBit) & 1) + span.lastWeight * ((word >> lastBit) & 1);
        // Plane k holds digit k of each count, so its ones are worth 2^k.
        total += ones << k;
      }
    } else {
      // Wider spans give the same total, with the inner pixels counted a word at a time.
      for (int k = 0; k < bits.planeCount; ++k) {
        const std::uint8_t* plane = bits.planes + static_cast<std::size_t>(k) * bits.planeBytes;
        const std::uint64_t ones = fullAcross * CountBits(plane, bits.size, span.lo, span.hi) +
                                   span.firstWeight * BitAt(plane, span.first) +
                                   span.lastWeight * BitAt(plane, span.last);
        total += ones << k;
      }
    }
    sums[4 * j] += weight * total;
  }
}

namespace {

// The body for `count` rows (1 to kRows), chosen at run time.
template <int kRows, bool kFresh>
[[gnu::always_inline]] inline void AddByteRowsOf(std::uint16_t* sums,
                                                 const std::uint8_t* const* rows, int count,
                                                 std::size_t bytes) {
  // Steps down at compile time until kRows equals `count`: for 3 rows, the instances from 8 to 4
  // each pass the call on and the body for 3 runs. A count below 1 would still end in the body for
  // one row, so there must be at least one.
  if constexpr (kRows > 1) {
    if (count < kRows) {
      AddByteRowsOf<kRows - 1, kFresh>(sums, rows, count, bytes);
      return;
    }
  }
  AddByteRowsBody<kRows, kFresh>(sums, rows, bytes);
}

}  // namespace

[[gnu::target_clones("avx2", "default")]] void AddByteRows(std::uint16_t* sums,
                                                           const std::uint8_t* const* rows,
                                                           int count, std::size_t bytes,
                                                           bool fresh) {
  // `fresh` becomes a template argument here, which keeps the test out of the loop over the bytes.
  if (fresh) {
    AddByteRowsOf<kByteRowsAtOnce, true>(sums, rows, count, bytes);
  } else {
    AddByteRowsOf<kByteRowsAtOnce, false>(sums, rows, count, bytes);
  }
}

[[gnu::target_clones("avx2", "default")]] void CombineRows(
    std::uint32_t* out, const std::uint16_t* narrow, const std::uint32_t* wide,
    const std::uint8_t* first, const std::uint8_t* last, TRowWeights weights, std::size_t bytes) {
  CombineBody(out, narrow, wide, first, last, weights, bytes);
}

[[gnu::target_clones("avx2", "default")]] void CombineRows(
    std::uint64_t* out, const std::uint16_t* narrow, const std::uint64_t* wide,
    const std::uint8_t* first, const std::uint8_t* last, TRowWeights weights, std::size_t bytes) {
  CombineBody(out, narrow, wide, first, last, weights, bytes);
}

[[gnu::target_clones("avx2", "default")]] void AddNarrow(std::uint32_t* wide,
                                                         const std::uint16_t* narrow,
                                                         std::size_t bytes) {
  AddNarrowBody(wide, narrow, bytes);
}

[[gnu::target_clones("avx2", "default")]] void AddNarrow(std::uint64_t* wide,
                                                         const std::uint16_t* narrow,
                                                         std::size_t bytes) {
  AddNarrowBody(wide, narrow, bytes);
}

// Plain lookups (AVX2's gathers are slower here), four pixels stored as three words: stores
// that overlap cost twice as much.
void ExpandIndices(std::uint8_t* out, const std::uint8_t* row, std::uint64_t x, std::size_t count,
                   const std::uint32_t* table) {
  const std::uint8_t* in = row + x;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4, out += 12) {
    const std::uint32_t a = table[in[i]];
    const std::uint32_t b = table[in[i + 1]];
    const std::uint32_t c = table[in[i + 2]];
    const std::uint32_t d = table[in[i + 3]];
    // Three stores of their own: one of all three words would go through the stack.
    const std::uint32_t first = a | b << 24;
    // The words' lowest byte is blue, so the four colours close up to 12 bytes. With a =
    // 0x00112233 and b = 0x00445566, the first store is 33 22 11 66 and this one begins 55 44. The
    // table's top bytes must be 0, or they would mix into the next pixel's blue.
    const std::uint32_t second = b >> 8 | c << 16;
    const std::uint32_t third = c >> 16 | d << 8;
    std::memcpy(out, &first, 4);
    std::memcpy(out + 4, &second, 4);
    std::memcpy(out + 8, &third, 4);
  }
  for (; i < count; ++i, out += 3) {
    // Four bytes are stored but `out` moves by three, so each pixel overwrites its predecessor's
    // spare byte and the last one leaves a byte past its end.
    std::memcpy(out, &table[in[i]], 4);
  }
}

void ExpandNibbles(std::uint8_t* out, const std::uint8_t* row, std::uint64_t x, std::size_t count,
                   const std::uint64_t* pairs) {
  const std::uint8_t* in = row + x / 2;
  // An odd count is rounded up to a whole byte, whose second pixel is written too, past the ones
  // asked for.
  const std::size_t bytes = (count + 1) / 2;
  std::size_t i = 0;
  // Two bytes, four pixels, as 12 bytes.
  for (; i + 2 <= bytes; i += 2, out += 12) {
    const std::uint64_t first = pairs[in[i]];
    const std::uint64_t second = pairs[in[i + 1]];
    // Each entry has its 6 bytes at the low end and zeros above. The first 8 bytes stored are all
    // of `first` and two of `second`; the other four of `second` follow.
    const std::uint64_t low = first | second << 48;
    const auto high = static_cast<std::uint32_t>(second >> 16);
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 4);
  }
  if (i < bytes) {
    // Eight bytes are stored for at most two pixels: 5 past the end when only one of them was
    // asked for.
    std::memcpy(out, &pairs[in[i]], 8);
  }
}

namespace {

// A channel of `kBits` bits to 8, rounded, as the row converter scales it.
template <unsigned kBits>
[[gnu::always_inline]] inline std::uint32_t Scaled(std::uint32_t value) {
  constexpr std::uint32_t kMax = (1u << kBits) - 1;
  // Adding half the divisor rounds to nearest: for 5 bits, 16 gives 4095 / 31 = 132, and 31 gives
  // exactly 255.
  return (value * 255 + kMax / 2) / kMax;
}

template <unsigned kGreen>
[[gnu::always_inline]] inline void ExpandFixed16Body(std::uint32_t* __restrict out,
                                                     const std::uint8_t* __restrict in,
                                                     std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Built from single bytes, the pixel needs no aligned row.
    const std::uint32_t pixel = in[2 * i] | static_cast<std::uint32_t>(in[2 * i + 1]) << 8;
    const std::uint32_t blue = Scaled<5>(pixel & 31);
    const std::uint32_t green = Scaled<kGreen>((pixel >> 5) & ((1u << kGreen) - 1));
    // Red sits above green, at bit 10 or 11. The mask drops the unused top bit of a 5-5-5 pixel.
    const std::uint32_t red = Scaled<5>((pixel >> (5 + kGreen)) & 31);
    out[i] = red << 16 | green << 8 | blue;
  }
}

}  // namespace

[[gnu::target_clones("avx2", "default")]] void ExpandFixed16(std::uint32_t* out,
                                                             const std::uint8_t* row,
                                                             std::uint64_t x, std::size_t count,
                                                             int greenBits) {
  // Any value other than 6 is taken as 5-5-5. `x` counts pixels, hence the two bytes for each.
  if (greenBits == 6) {
    ExpandFixed16Body<6>(out, row + 2 * x, count);
  } else {
    ExpandFixed16Body<5>(out, row + 2 * x, count);
  }
}

// Alpha itself is kept. The call must be made once per set of colours, since a second one would
// multiply by alpha again.
[[gnu::target_clones("avx2", "default")]] void Premultiply(std::uint32_t* colours,
                                                           std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t colour = colours[i];
    const std::uint32_t alpha = colour >> 24;
    // (c * alpha + 127) / 255, exactly, for every channel value and alpha.
    const auto times = [alpha](std::uint32_t channel) {
      // Shifts stand in for the division: channel 200 at alpha 128 gives t = 25728, then (25728 +
      // 100) >> 8 = 100. At alpha 255 a channel comes back unchanged.
      const std::uint32_t t = channel * alpha + 128;
      return (t + (t >> 8)) >> 8;
    };
    colours[i] = alpha << 24 | times((colour >> 16) & 0xFF) << 16 |
                 times((colour >> 8) & 0xFF) << 8 | times(colour & 0xFF);
  }
}

// Vectorised with AVX-512 (DQ) where the processor has it: a screen row's every channel costs
// as much as a picture row's few. The products are not fused into the additions, so every
// build rounds as Channel does (CMakeLists.txt).
[[gnu::target_clones("arch=x86-64-v4", "default")]] void WriteColours(std::uint32_t* out,
                                                                      const std::uint64_t* sums,
                                                                      std::size_t count,
                                                                      double scale, bool alpha) {
  // With the alpha byte already full, whatever the fourth sum adds by OR changes nothing.
  const std::uint32_t opaque = alpha ? 0u : 0xFF000000u;
  for (std::size_t x = 0; x < count; ++x) {
    std::uint32_t colour = opaque;
    for (std::size_t k = 0; k < 4; ++k) {
      // Channel stops at 255, so a value cannot spill into the next channel's byte.
      colour |= Channel(static_cast<double>(sums[4 * x + k]), scale) << (8 * k);
    }
    out[x] = colour;
  }
}

// A null result is an ordinary answer, and the caller has to test for it before using the table.
const TPlanarKernels* PlanarKernels(TSimdLevel level) noexcept {
#if defined(__x86_64__)
  if (level == TSimdLevel::kAvx512) {
    return &avx512::kPlanarKernels;
  }
#else
  static_cast<void>(level);
#endif
  return nullptr;
}

void MakeSpanWeights(TSpanWeights& out, const TSpan* spans, std::size_t count,
                     std::uint64_t fullAcross) {
  // Clearing lets one object be filled again for another strip, normally without allocating anew.
  out.weights.clear();
  out.at.clear();
  out.ends.clear();
  for (std::size_t j = 0; j < count; ++j) {
    const TSpan& span = spans[j];
    const std::uint64_t from = std::min(span.first, span.lo);
    const std::uint64_t to = std::max({span.hi, span.first + 1, span.last + 1});
    // Chunks start at the span's own first pixel, not at a multiple of 16: pixels 10 to 29 give
    // chunks at 10 and 26, the second with zeros from pixel 30 on.
    for (std::uint64_t at = from; at < to; at += 16) {
      out.at.push_back(static_cast<std::uint32_t>(at));
      for (std::uint64_t p = at; p < at + 16; ++p) {
        // The three parts are added, so a border entry of weight 0 that lies on an inner pixel
        // leaves that pixel's full weight as it is.
        const std::uint64_t weight = (p >= span.lo && p < span.hi ? fullAcross : 0) +
                                     (p == span.first ? span.firstWeight : 0) +
                                     (p == span.last ? span.lastWeight : 0);
        out.weights.push_back(static_cast<std::uint16_t>(weight));
      }
    }
    // A running total of chunks: spans of 2 and 1 chunks give ends 2 and 3, and each span starts
    // where the one before it ended.
    out.ends.push_back(static_cast<std::uint32_t>(out.at.size()));
  }
}
