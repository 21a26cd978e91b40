#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bmp/BmpFileSource.h"
#include "bmp/BmpSource.h"

// Files that another program shortens while the reader reads them, as an editor saving over a
// file does.

struct TShrinkCase {
  std::string name;
  std::vector<std::uint8_t> file;
  int cutAt;          // the read before which the file is cut: 0 is the first, the headers'
  std::size_t cutTo;  // bytes left
};

// Files of every kind of row reading, each cut before and after its headers are read, at
// lengths inside the headers, at the pixel data and inside it.
std::vector<TShrinkCase> ShrinkCases();

// Counts the reads passed on to the source underneath and cuts the file before read `cutAt`.
class TShrinkingSource : public TBmpSource {
 public:
  explicit TShrinkingSource(const TShrinkCase& shrink)
      : cutAt_(shrink.cutAt), cutTo_(shrink.cutTo) {}

  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t length,
                                     TPixelBuffer& scratch) final;
  std::uint64_t ReadInto(std::uint64_t offset,
                         std::span<const std::span<std::uint8_t>> buffers) final;

 protected:
  virtual TBmpSource& Inner() = 0;
  virtual void Cut(std::size_t length) = 0;

 private:
  void CountRead();

  int cutAt_;
  std::size_t cutTo_;
  int reads_ = 0;
};

// The file in memory; once cut, reads see only its first bytes.
class TShrinkingMemory final : public TShrinkingSource {
 public:
  explicit TShrinkingMemory(const TShrinkCase& shrink)
      : TShrinkingSource(shrink), file_(shrink.file), bytes_(file_) {}
  std::uint64_t Size() const override { return file_.size(); }

 private:
  TBmpSource& Inner() override { return bytes_; }
  void Cut(std::size_t length) override {
    bytes_ = TBmpMemorySource(std::span(file_).first(length));
  }

  const std::vector<std::uint8_t>& file_;
  TBmpMemorySource bytes_;
};

// A real file, read through the reader's own file source and truncated on disk.
class TShrinkingFile final : public TShrinkingSource {
 public:
  TShrinkingFile(const TShrinkCase& shrink, std::string path);
  ~TShrinkingFile() override;
  TShrinkingFile(const TShrinkingFile&) = delete;
  TShrinkingFile& operator=(const TShrinkingFile&) = delete;
  std::uint64_t Size() const override { return file_.Size(); }

 private:
  TBmpSource& Inner() override { return file_; }
  void Cut(std::size_t length) override;

  std::string path_;
  int fd_;
  TBmpFileSource file_;
};

// Whether the bytes past each row's pixels are all zero.
bool PaddingIsZero(const TBitmap& bitmap);

// Decodes through `source` and checks what a file cut while it loads must give: cut before
// its headers are read, exactly what the cut file gives (or its refusal); cut after, the
// picture at its full size with the pixels the cut file holds and the rest zero.
void ExpectLoadsAsCut(TBmpSource& source, const TShrinkCase& shrink);
