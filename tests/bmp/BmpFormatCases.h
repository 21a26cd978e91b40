#pragma once

#include <vector>

#include "BmpCases.h"

// Files of the rarer variants, made in code: OS/2 Huffman, embedded PNG and JPEG streams,
// embedded colour profiles, and the OS/2 bitmap arrays that are refused. Shared by the reader's
// tests and the fuzzer's seeds.

// Pictures with the exact pixels they give.
std::vector<TAcceptedBmp> FormatAcceptedBmps();
// Embedded JPEG pictures: their pixels are what the file was encoded from, within the few
// levels a JPEG stream changes them by.
std::vector<TAcceptedBmp> JpegBmps();
// Files these variants refuse, with the reason.
std::vector<TRefusedBmp> FormatRefusedBmps();
// A 1 x 1 embedded PNG whose stream holds a private chunk of `size` bytes before its pixels.
std::vector<std::uint8_t> PngWithPrivateChunk(std::size_t size);
// `file`, whose info header is 124 bytes long, with an embedded colour profile appended that
// exchanges red and green.
std::vector<std::uint8_t> WithSwappingProfile(std::vector<std::uint8_t> file);
// Valid files whose streams are cut and damaged at every byte by the sweep tests.
std::vector<TNamedBmp> StreamSweepBmps();
