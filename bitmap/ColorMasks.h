#pragma once

#include <cstdint>
#include <vector>

// Where each channel sits in a pixel read as a little-endian integer; a zero mask means the
// channel is absent.
struct TColorMasks {
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  std::uint64_t alpha = 0;

  friend bool operator==(const TColorMasks&, const TColorMasks&) = default;
};

// One channel of pixels that a mask (one run of bits) describes, scaled to 8 bits with
// rounding; a zero mask reads every pixel as `absent`.
class TMaskChannel {
 public:
  TMaskChannel(std::uint64_t mask, std::uint8_t absent);

  std::uint8_t Scale(std::uint64_t pixel) const {
    const std::uint64_t value = (pixel >> shift_) & max_;
    if (!table_.empty()) {
      return table_[value];
    }
    return ScaleWide(value);
  }

 private:
  std::uint8_t ScaleWide(std::uint64_t value) const;

  int shift_ = 0;
  std::uint64_t max_ = 0;
  // Channels up to 16 bits wide (all but a few odd layouts) are looked up, since a decoder
  // scales every pixel of a picture.
  std::vector<std::uint8_t> table_;
};

// The four channels of masks: a missing colour reads as 0, a missing alpha as 255 (opaque).
struct TMaskChannels {
  explicit TMaskChannels(const TColorMasks& masks);

  TMaskChannel red, green, blue, alpha;
};
