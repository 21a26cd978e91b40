#include "bmp/BmpHuffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "bmp/BmpByteStream.h"

namespace {

// The code tables of ITU-T T.4 (section 4.1), each code as the standard prints it.

constexpr std::string_view kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// Runs of 64, 128, ... 1728.
constexpr std::string_view kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

constexpr std::string_view kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};

constexpr std::string_view kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101",
};

// The extended make-up codes, runs of 1792, 1856, ... 2560, shared by both colours.
constexpr std::string_view kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

// End of line: eleven zeros and a one, after any number of fill zeros.
constexpr int kEolZeros = 11;

constexpr int kMaxCodeBits = 13;
constexpr std::uint64_t kFillBits = 1 << 16;

// What the next kMaxCodeBits bits begin with.
struct TCode {
  std::int16_t run = 0;
  std::uint8_t bits = 0;  // 0: no code of this colour begins so
  bool eol = false;       // eleven zeros or more: fill before an end of line
};

using TCodeTable = std::vector<TCode>;

void AddCode(TCodeTable& table, std::string_view code, int run) {
  unsigned value = 0;
  for (const char bit : code) {
    value = value << 1 | (bit == '1' ? 1u : 0u);
  }
  const int spare = kMaxCodeBits - static_cast<int>(code.size());
  for (unsigned low = 0; low < (1u << spare); ++low) {
    table[(value << spare) | low] = {static_cast<std::int16_t>(run),
                                     static_cast<std::uint8_t>(code.size()), false};
  }
}

TCodeTable BuildTable(std::span<const std::string_view> terminating,
                      std::span<const std::string_view> makeUp) {
  TCodeTable table(std::size_t{1} << kMaxCodeBits);
  for (std::size_t i = 0; i < terminating.size(); ++i) {
    AddCode(table, terminating[i], static_cast<int>(i));
  }
  for (std::size_t i = 0; i < makeUp.size(); ++i) {
    AddCode(table, makeUp[i], static_cast<int>(64 * (i + 1)));
  }
  for (std::size_t i = 0; i < std::size(kExtendedMakeUp); ++i) {
    AddCode(table, kExtendedMakeUp[i], static_cast<int>(1792 + 64 * i));
  }
  // No run code begins with eleven zeros.
  for (unsigned low = 0; low < (1u << (kMaxCodeBits - kEolZeros)); ++low) {
    table[low].eol = true;
  }
  return table;
}

// The stream's bits, most significant first, with zeros past its end.
class TBitReader {
 public:
  TBitReader(TBmpSource& source, std::uint64_t offset) : stream_(source, offset) {}

  // Bits left, counting at most enough for the longest code.
  int Available() {
    if (count_ < kMaxCodeBits) {
      Fill();
    }
    return count_;
  }

  unsigned Peek() {
    Available();
    return static_cast<unsigned>(bits_ >> (64 - kMaxCodeBits));
  }

  void Skip(int count) {
    bits_ = count >= 64 ? 0 : bits_ << count;
    count_ -= count;
    consumed_ += static_cast<std::uint64_t>(count);
  }

  std::uint64_t Consumed() const { return consumed_; }

  // Consumes zeros up to and including the next one bit, and says how many zeros came before
  // it; false where the stream ends first or more than `limit` zeros come.
  bool SkipPastOne(std::uint64_t& zeros, std::uint64_t limit) {
    zeros = 0;
    while (Available() > 0 && zeros <= limit) {
      const int leading = bits_ == 0 ? count_ : std::min(count_, __builtin_clzll(bits_));
      if (leading < count_) {
        Skip(leading + 1);
        zeros += static_cast<std::uint64_t>(leading);
        return true;
      }
      zeros += static_cast<std::uint64_t>(count_);
      Skip(count_);
    }
    return false;
  }

 private:
  void Fill() {
    while (count_ <= 56 && !ended_) {
      if (next_ == window_.size()) {
        window_ = stream_.Next();
        next_ = 0;
        if (window_.empty()) {
          ended_ = true;
          return;
        }
      }
      bits_ |= std::uint64_t{window_[next_++]} << (56 - count_);
      count_ += 8;
    }
  }

  TBmpByteStream stream_;
  std::span<const std::uint8_t> window_;
  std::size_t next_ = 0;
  std::uint64_t bits_ = 0;  // the next bits, from the most significant one
  int count_ = 0;
  std::uint64_t consumed_ = 0;
  bool ended_ = false;
};

// Sets bits [from, to) of a 1-bit row, leftmost pixel in the most significant bit.
void SetBits(std::uint8_t* row, std::uint64_t from, std::uint64_t to) {
  while (from < to && from % 8 != 0) {
    row[from / 8] |= static_cast<std::uint8_t>(0x80u >> (from % 8));
    ++from;
  }
  const std::uint64_t wholeEnd = to - to % 8;
  if (from < wholeEnd) {
    std::memset(row + from / 8, 0xFF, static_cast<std::size_t>((wholeEnd - from) / 8));
    from = wholeEnd;
  }
  for (; from < to; ++from) {
    row[from / 8] |= static_cast<std::uint8_t>(0x80u >> (from % 8));
  }
}

enum class TRowEnd : std::uint8_t { kComplete, kStreamEnded };

class THuffmanDecoder {
 public:
  THuffmanDecoder(const TBmpLayout& layout, TBmpSource& source)
      : bits_(source, layout.pixelOffset),
        white_(BuildTable(kWhiteTerminating, kWhiteMakeUp)),
        black_(BuildTable(kBlackTerminating, kBlackMakeUp)),
        width_(static_cast<std::uint64_t>(layout.width)),
        rowBudget_(kMaxCodeBits * (2 * width_ + 2) + kFillBits) {}

  // One row's runs, until they fill the row or an end of line cuts it short. Where a code is
  // damaged the rest of the row is lost and decoding picks up after the next end of line. A
  // null row is decoded without painting.
  TRowEnd DecodeRow(std::uint8_t* row) {
    std::uint64_t x = 0;
    bool black = false;
    bool started = false;
    rowLimit_ = bits_.Consumed() + rowBudget_;
    while (true) {
      if (bits_.Available() == 0 || OverBudget()) {
        return TRowEnd::kStreamEnded;
      }
      const TCode code = (black ? black_ : white_)[bits_.Peek()];
      if (code.eol) {
        std::uint64_t zeros = 0;
        if (!bits_.SkipPastOne(zeros, rowBudget_)) {
          return TRowEnd::kStreamEnded;
        }
        // An end of line before a row's first code only marks where the row begins; one
        // after it ends the row early.
        if (!started) {
          continue;
        }
        return TRowEnd::kComplete;
      }
      if (code.bits == 0) {
        return SkipToEol() ? TRowEnd::kComplete : TRowEnd::kStreamEnded;
      }
      if (code.bits > bits_.Available()) {
        return TRowEnd::kStreamEnded;
      }
      bits_.Skip(code.bits);
      started = true;
      const auto run = static_cast<std::uint64_t>(code.run);
      // Clipped to the row, so a run past it costs nothing more than a short one.
      if (black && x < width_ && row != nullptr) {
        SetBits(row, x, std::min(x + run, width_));
      }
      x = std::min(x + run, width_);
      if (code.run < 64) {
        black = !black;
        if (x >= width_) {
          return TRowEnd::kComplete;
        }
      }
    }
  }

 private:
  bool OverBudget() const { return bits_.Consumed() > rowLimit_; }

  bool SkipToEol() {
    std::uint64_t zeros = 0;
    while (!OverBudget() && bits_.SkipPastOne(zeros, rowBudget_)) {
      if (zeros >= kEolZeros) {
        return true;
      }
    }
    return false;
  }

  TBitReader bits_;
  TCodeTable white_;
  TCodeTable black_;
  std::uint64_t width_;
  // The most bits one row may take: a code for every pixel twice over and plenty of fill. A
  // stream that goes on longer without filling the row (endless make-up codes, fill or
  // garbage) is taken to end there, so its cost follows the picture, not the file.
  std::uint64_t rowBudget_;
  std::uint64_t rowLimit_ = 0;
};

}  // namespace

void DecodeHuffmanRows(const TBmpLayout& layout, TBmpSource& source, TBmpRowSink& sink) {
  THuffmanDecoder decoder(layout, source);
  for (std::int32_t i = 0; i < layout.height; ++i) {
    std::uint8_t* row =
        sink.Row(static_cast<std::int32_t>(MapStoredRow(layout, static_cast<std::uint64_t>(i))));
    if (decoder.DecodeRow(row) == TRowEnd::kStreamEnded) {
      return;
    }
  }
}
