#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>

// The JPEG library's header needs the standard types declared first.
#include <jpeglib.h>
// After it: the message codes.
#include <jerror.h>

#include "bitmap/Exceptions.h"
#include "bmp/BmpByteStream.h"
#include "bmp/BmpEmbeddedJpeg.h"
#include "bmp/BmpEmbeddedStream.h"

// The JPEG library reports errors through error_exit, which longjmps here. The functions that
// call into it with setjmp hold no object with a destructor, so a jump out of them skips
// nothing; everything they use lives in the caller, and the library's own memory goes with
// the decompressor.

namespace {

// A progressive stream may hold any number of scans, each a pass over the whole picture; past
// this many it is taken for a hostile one rather than decoded for minutes.
constexpr int kMaxScans = 256;
// Working memory the library may take beyond the picture (a progressive stream keeps every
// coefficient until its last scan).
constexpr long kWorkingBytes = 64L << 20;

struct TJpegContext {
  TJpegContext(TBmpSource& source, std::uint64_t offset, std::uint64_t limit)
      : stream(source, offset, limit) {}

  jpeg_error_mgr errors{};
  jpeg_source_mgr input{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  TBmpByteStream stream;
  std::exception_ptr failure;  // a read of the source that raised
  char message[JMSG_LENGTH_MAX] = "";
};

TJpegContext& ContextOf(j_common_ptr info) {
  return *static_cast<TJpegContext*>(info->client_data);
}

void OnJpegError(j_common_ptr info) {
  TJpegContext& context = ContextOf(info);
  (*info->err->format_message)(info, context.message);
  std::longjmp(context.jump, 1);
}

void OnJpegMessage(j_common_ptr /*info*/) {}

void OnJpegProgress(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    TJpegContext& context = ContextOf(info);
    std::snprintf(context.message, sizeof context.message, "more than %d scans", kMaxScans);
    std::longjmp(context.jump, 1);
  }
}

void StartSource(j_decompress_ptr /*info*/) {}
void EndSource(j_decompress_ptr /*info*/) {}

// The next window of the stream; the source's exceptions stop here and become library errors.
bool NextWindow(TJpegContext& context) noexcept {
  try {
    const std::span<const std::uint8_t> window = context.stream.Next();
    context.input.next_input_byte = window.data();
    context.input.bytes_in_buffer = window.size();
    return true;
  } catch (...) {
    context.failure = std::current_exception();
    return false;
  }
}

boolean FillInput(j_decompress_ptr info) {
  static constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
  TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
  if (!NextWindow(context)) {
    std::snprintf(context.message, sizeof context.message, "the file cannot be read");
    std::longjmp(context.jump, 1);
  }
  // A stream cut short ends as if complete: the library keeps what it decoded.
  if (context.input.bytes_in_buffer == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    context.input.next_input_byte = kEndOfImage;
    context.input.bytes_in_buffer = sizeof kEndOfImage;
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr& input = *info->src;
  while (count > static_cast<long>(input.bytes_in_buffer)) {
    count -= static_cast<long>(input.bytes_in_buffer);
    input.bytes_in_buffer = 0;
    FillInput(info);
  }
  if (count > 0) {
    input.next_input_byte += count;
    input.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

class TJpegDecompressor {
 public:
  explicit TJpegDecompressor(TJpegContext& context) : context_(context) {
    info_.err = jpeg_std_error(&context.errors);
    context.errors.error_exit = OnJpegError;
    context.errors.output_message = OnJpegMessage;
    info_.client_data = &context;
    if (!Create(&info_, &context)) {
      throw EOutOfMemory();
    }
    context.input = {nullptr,  0, StartSource, FillInput, SkipInput, jpeg_resync_to_restart,
                     EndSource};
    info_.src = &context.input;
    context.progress.progress_monitor = OnJpegProgress;
    info_.progress = &context.progress;
  }
  ~TJpegDecompressor() { jpeg_destroy_decompress(&info_); }
  TJpegDecompressor(const TJpegDecompressor&) = delete;
  TJpegDecompressor& operator=(const TJpegDecompressor&) = delete;

  j_decompress_ptr Get() { return &info_; }
  TJpegContext& Context() { return context_; }

 private:
  static bool Create(j_decompress_ptr info, TJpegContext* context) {
    if (setjmp(context->jump)) {
      return false;
    }
    jpeg_create_decompress(info);
    return true;
  }

  TJpegContext& context_;
  jpeg_decompress_struct info_{};
};

bool ReadJpegHeader(j_decompress_ptr info, TJpegContext* context) {
  if (setjmp(context->jump)) {
    return false;
  }
  jpeg_read_header(info, TRUE);
  return true;
}

bool IsCmyk(J_COLOR_SPACE space) {
  return space == JCS_CMYK || space == JCS_YCCK;
}

// Starts decoding to blue, green, red, or to CMYK where the library cannot give those, with
// at most `memory` bytes for its own buffers.
bool StartJpeg(j_decompress_ptr info, TJpegContext* context, long memory) {
  if (setjmp(context->jump)) {
    return false;
  }
  info->mem->max_memory_to_use = memory;
  info->out_color_space = IsCmyk(info->jpeg_color_space) ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(info);
  return true;
}

// CMYK as such writers store it, inverted (255 is no ink), to blue, green, red.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3];
    bgr[0] = static_cast<std::uint8_t>((cmyk[2] * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((cmyk[1] * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((cmyk[0] * k + 127) / 255);
  }
}

// Decodes the rows into the bitmap's, through `cmykRow` for CMYK. Rows decoded before an
// error stay.
bool ReadJpegRows(j_decompress_ptr info, TJpegContext* context, std::uint8_t* top,
                  std::size_t stride, JSAMPLE* cmykRow) {
  if (setjmp(context->jump)) {
    return false;
  }
  while (info->output_scanline < info->output_height) {
    std::uint8_t* row = top + static_cast<std::size_t>(info->output_scanline) * stride;
    JSAMPROW target = cmykRow != nullptr ? cmykRow : row;
    if (jpeg_read_scanlines(info, &target, 1) != 1) {
      break;
    }
    if (cmykRow != nullptr) {
      CmykToBgr(cmykRow, row, info->output_width);
    }
  }
  return true;
}

}  // namespace

TBitmap DecodeJpegStream(const TBmpLayout& layout, TBmpSource& source) {
  TJpegContext context(source, layout.pixelOffset, EmbeddedStreamLimit(layout));
  TJpegDecompressor decompressor(context);
  j_decompress_ptr info = decompressor.Get();
  const auto refuse = [&context]() {
    if (context.failure) {
      std::rethrow_exception(context.failure);
    }
    RefuseEmbedded("JPEG", context.message);
  };
  if (!ReadJpegHeader(info, &context)) {
    refuse();
  }
  TBitmap bitmap = NewEmbeddedBitmap(layout, "JPEG", info->image_width, info->image_height, false);
  const std::size_t pictureBytes = bitmap.RowStride() * static_cast<std::size_t>(layout.height);
  if (!StartJpeg(info, &context, static_cast<long>(2 * pictureBytes) + kWorkingBytes)) {
    refuse();
  }
  TPixelBuffer cmykRow;
  if (IsCmyk(info->jpeg_color_space)) {
    cmykRow = TPixelBuffer(static_cast<std::size_t>(info->output_width) * 4);
  }
  if (!ReadJpegRows(info, &context, bitmap.ScanLine(0), bitmap.RowStride(),
                    IsCmyk(info->jpeg_color_space) ? cmykRow.Data() : nullptr) &&
      context.failure) {
    std::rethrow_exception(context.failure);
  }
  return bitmap;
}
