#include <png.h>

#include <cstdio>
#include <exception>

#include "bitmap/Exceptions.h"
#include "bmp/BmpByteStream.h"
#include "bmp/BmpEmbeddedPng.h"
#include "bmp/BmpEmbeddedStream.h"

// libpng reports errors by longjmp. The functions that call into it with setjmp hold no object
// with a destructor, so a jump out of them skips nothing; everything they use lives in the
// caller, and libpng's own memory goes with the read struct.

namespace {

struct TPngContext {
  TPngContext(TBmpSource& source, std::uint64_t offset, std::uint64_t limit)
      : stream(source, offset, limit) {}

  TBmpByteStream stream;
  std::exception_ptr failure;  // a read of the source that raised
  char message[160] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Copies the stream's next bytes; the source's exceptions stop here and become libpng errors.
bool CopyStream(TPngContext& context, png_bytep out, std::size_t length) noexcept {
  try {
    return context.stream.Copy(out, length) == length;
  } catch (...) {
    context.failure = std::current_exception();
    return false;
  }
}

void ReadPngBytes(png_structp png, png_bytep out, std::size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  if (!CopyStream(*context, out, length)) {
    png_error(png, "the stream ends early");
  }
}

class TPngReader {
 public:
  explicit TPngReader(TPngContext& context)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {
    if (info_ == nullptr) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw EOutOfMemory();
    }
    png_set_read_fn(png_, &context, ReadPngBytes);
  }
  ~TPngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

struct TPngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool alpha = false;
  int passes = 1;
};

// Reads the chunks up to the pixels and asks for 8-bit blue, green, red (and alpha) rows.
bool ReadPngHeader(png_structp png, png_infop info, TPngHeader* header) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // The reader's own limit applies once the size is known; libpng's smaller default would
  // refuse wide pictures the reader takes.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  const png_byte colorType = png_get_color_type(png, info);
  header->alpha =
      (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  header->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Decodes the rows straight into the bitmap's, every pass over all of them for an interlaced
// stream. Rows decoded before an error stay.
bool ReadPngRows(png_structp png, png_bytep top, std::size_t stride, png_uint_32 height,
                 int passes) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, top + y * stride, nullptr);
    }
  }
  return true;
}

}  // namespace

TBitmap DecodePngStream(const TBmpLayout& layout, TBmpSource& source) {
  TPngContext context(source, layout.pixelOffset, EmbeddedStreamLimit(layout));
  const TPngReader reader(context);
  TPngHeader header;
  if (!ReadPngHeader(reader.Png(), reader.Info(), &header)) {
    if (context.failure) {
      std::rethrow_exception(context.failure);
    }
    RefuseEmbedded("PNG", context.message);
  }
  TBitmap bitmap = NewEmbeddedBitmap(layout, "PNG", header.width, header.height, header.alpha);
  if (!ReadPngRows(reader.Png(), bitmap.ScanLine(0), bitmap.RowStride(), header.height,
                   header.passes) &&
      context.failure) {
    std::rethrow_exception(context.failure);
  }
  return bitmap;
}
