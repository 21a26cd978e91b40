#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"

// Bitmap files made in code, shared by the reader's tests and the fuzzer's seed corpus.

struct TAcceptedBmp {
  std::string name;
  std::vector<std::uint8_t> file;
  TPixelFormat format;
  bool alpha;
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, top row first
};

struct TRefusedBmp {
  std::string name;
  std::vector<std::uint8_t> file;
  std::string reason;  // a part of the message
};

struct TNamedBmp {
  std::string name;
  std::vector<std::uint8_t> file;
};

// Small pictures of every variant the reader accepts, with the exact pixels they give.
std::vector<TAcceptedBmp> AcceptedBmps();
// Hostile or unsupported files, each with the reason the reader gives.
std::vector<TRefusedBmp> RefusedBmps();
// Valid files of several encodings, for sweeping every prefix length.
std::vector<TNamedBmp> SweepBmps();
