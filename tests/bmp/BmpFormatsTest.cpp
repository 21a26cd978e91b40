#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "BmpFormatCases.h"
#include "bitmap/Exceptions.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/BmpDecoder.h"
#include "support/BitmapFixtures.h"

// The rarer variants: OS/2 Huffman, embedded PNG and JPEG, colour profiles; bitmap arrays refused.

namespace {

void ExpectShape(const TBitmap& bitmap, const TAcceptedBmp& c) {
  EXPECT_EQ(FormatName(bitmap.PixelFormat()), FormatName(c.format));
  EXPECT_EQ(bitmap.AlphaChannel(), c.alpha);
  EXPECT_EQ(bitmap.Width(), c.width);
  EXPECT_EQ(bitmap.Height(), c.height);
}

TEST(DecodeBmpFormats, AcceptedFilesGiveExactPixels) {
  for (const TAcceptedBmp& c : FormatAcceptedBmps()) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap = DecodeBmp(c.file));
    ExpectShape(bitmap, c);
    EXPECT_EQ(Hex(RgbaPixels(bitmap)), Hex(c.rgba));
  }
}

// JPEG changes flat blocks by a level or two at quality 100.
TEST(DecodeBmpFormats, EmbeddedJpegGivesItsPixelsWithinAFewLevels) {
  for (const TAcceptedBmp& c : JpegBmps()) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap = DecodeBmp(c.file));
    ExpectShape(bitmap, c);
    const auto pixels = RgbaPixels(bitmap);
    ASSERT_EQ(pixels.size(), c.rgba.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int got = static_cast<int>((pixels[i] >> shift) & 0xFF);
        const int want = static_cast<int>((c.rgba[i] >> shift) & 0xFF);
        ASSERT_LE(std::abs(got - want), 3) << "pixel " << i << ": " << Hex({pixels[i]});
      }
    }
  }
}

TEST(DecodeBmpFormats, RefusedFilesSayWhy) {
  for (const TRefusedBmp& c : FormatRefusedBmps()) {
    SCOPED_TRACE(c.name);
    try {
      DecodeBmp(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
  }
}

// A stream is read no further than a stream of its picture's size can need (16 MiB and 16
// bytes a pixel), so that a file going on past it costs no time: a chunk that takes the stream
// past that ends it there.
TEST(DecodeBmpFormats, EmbeddedStreamIsReadNoFurtherThanItsPictureNeeds) {
  const TBitmap small = DecodeBmp(PngWithPrivateChunk(1 << 20));
  EXPECT_EQ(small.Width(), 1);
  try {
    DecodeBmp(PngWithPrivateChunk(17 << 20));
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("ends early"), std::string::npos) << e.Message();
  }
}

// Whatever is cut or damaged, a file either loads at its header's size or is refused; the
// sanitizer build checks that no byte outside a buffer is touched and nothing leaks on the way.
void ExpectLoadsOrRefuses(const std::vector<std::uint8_t>& file, std::int32_t width,
                          std::int32_t height) {
  try {
    const TBitmap bitmap = DecodeBmp(file);
    EXPECT_EQ(bitmap.Width(), width);
    EXPECT_EQ(bitmap.Height(), height);
    static_cast<void>(ToRgba32(bitmap));
  } catch (const EInvalidGraphic&) {
  }
}

TEST(DecodeBmpFormats, CutAndDamagedStreamsLoadOrAreRefused) {
  for (const TNamedBmp& c : StreamSweepBmps()) {
    SCOPED_TRACE(c.name);
    const TBitmap whole = DecodeBmp(c.file);
    const std::int32_t width = whole.Width();
    const std::int32_t height = whole.Height();
    // The headers end before byte 14 + 124; from there on is the stream.
    for (std::size_t length = 14 + 124; length < c.file.size(); ++length) {
      SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
      ExpectLoadsOrRefuses({c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(length)},
                           width, height);
    }
    for (std::size_t at = 14 + 124; at < c.file.size(); ++at) {
      for (const auto flip : std::initializer_list<std::uint8_t>{0xFF, 0x01, 0x80}) {
        SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(flip));
        std::vector<std::uint8_t> damaged = c.file;
        damaged[at] ^= flip;
        ExpectLoadsOrRefuses(damaged, width, height);
      }
    }
  }
}

}  // namespace
