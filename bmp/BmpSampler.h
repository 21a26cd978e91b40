#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelFormat.h"

// Public: the file chooser's preview of a file, read the way LoadFromFile reads it but only as
// far as a small picture needs, so that it costs the same whatever size the file declares. A
// picture small enough is decoded whole; a larger one is sampled on a grid a few times finer
// than the preview, its headers read and then, for uncompressed pixels, only the bytes under
// the sampled points, through positioned reads, and for run-length and Huffman pixels the
// whole stream, decoded a row at a time, within a budget of file bytes. It says whether the
// file is a Windows bitmap at all, whether Load would refuse it, and what Load would give.
struct TBmpSample {
  enum class TKind : std::uint8_t {
    kNotBitmap,   // does not begin as a bitmap: a file of another type, for other readers
    kEmpty,       // zero bytes, which load as an empty picture
    kRefused,     // a bitmap that Load refuses; `reason` says why, as Load does
    kPastBudget,  // loads as far as its headers tell, but its pixels would cost too much to
                  // decode for a preview
    kSampled,     // loads; `picture` shows it
  };
  TKind kind = TKind::kNotBitmap;
  std::string reason;
  // kRefused: the file could not be opened or read, rather than refused for what it holds.
  bool unreadable = false;

  // kPastBudget and kSampled: the picture Load gives, as its headers declare it. An embedded
  // JPEG or PNG stream says its format only once decoded: past the budget it reads as 24-bit.
  std::int32_t width = 0;
  std::int32_t height = 0;
  TPixelFormat format = TPixelFormat::pfDevice;
  bool alpha = false;
  int bitsPerPixel = 0;

  // kSampled: the picture fitted into the box with its proportions kept, as large as fits (a
  // small picture is enlarged), at least 1 x 1; and what it is made from. That is the picture
  // Load gives where it is small enough; otherwise a grid of it, whose cells are each a pixel
  // of the loaded picture within the cell, at a place that varies from cell to cell (see
  // SampleBmpPositions), four cells per fitted pixel along each axis (down
  // the picture, as few as one where its stored rows take long to read), or one per picture
  // pixel along an axis that has fewer: in the loaded picture's format, or as
  // pf32bit colours (with an alpha channel where the picture has one) where the file stores
  // its pixels otherwise. Averaging what each fitted pixel covers of it gives the preview.
  std::int32_t fitWidth = 0;
  std::int32_t fitHeight = 0;
  TBitmap picture;

  // kNotBitmap and kRefused: the file's bytes, for other readers to show what they can, where
  // the file could be read and holds at most 16 MiB; empty otherwise.
  std::vector<std::uint8_t> bytes;
};

// Samples the file at `path` for a box of `boxWidth` x `boxHeight` pixels. Raises only where
// memory runs out (EOutOfMemory); every way a file can fail is a kind of sample.
TBmpSample SampleBmpFile(const std::string& path, std::int32_t boxWidth, std::int32_t boxHeight);

// Where the cells of a grid of `cells` along an axis of `pixels` (at least as many) take their
// pixels, in order, each its own. Cells go in pairs, the pair 2j, 2j + 1 taking two neighbouring
// pixels within its share [2j * pixels / cells, (2j + 2) * pixels / cells) of the axis, so that
// a pattern that alternates pixel by pixel (a checkerboard of single pixels) averages to its
// mean at any spacing of the cells. Where in its share a pair lies follows the van der Corput
// sequence, so that a pattern as coarse as the pairs' spacing cannot put every pair on the same
// part of it: any 2^k pairs in a row, aligned, take 2^k evenly spread places.
std::vector<std::uint64_t> SampleBmpPositions(std::uint64_t pixels, std::int32_t cells);
