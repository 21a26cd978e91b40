/*
 * Encodes pictures into PNG and JPEG streams in memory through libpng and libjpeg, writes bare PNG
 * chunks by hand, and builds ICC profiles with Little CMS. Each encoder is split in two: the outer
 * function owns the library state and the output, while the inner one sets the jump point and
 * makes the library calls. A library error jumps back into the inner function, which returns
 * false. The outer function then releases the state before it throws, so cleanup runs on both
 * paths.
 */
#include "BmpStreamWriters.h"

#include <lcms2.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

// After <cstdio>, which the JPEG library's header needs first.
#include <jpeglib.h>

namespace {

void AppendPngBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Holds no object with a destructor, as libpng longjmps out of it.
bool WritePng(png_structp png, png_infop info, const TPngPicture& p,
              std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // AppendPngBytes gets `out` back through png_get_io_ptr, so the vector must outlive the write
  // calls.
  png_set_write_fn(png, out, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.paletteRgb.empty()) {
    // A plain array, since a vector's destructor would be skipped by a longjmp. It has room for
    // 256 colours, the most a PNG palette can hold; six bytes of paletteRgb make two entries.
    png_color colors[256];
    const std::size_t count = p.paletteRgb.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
      colors[i] = {p.paletteRgb[3 * i], p.paletteRgb[3 * i + 1], p.paletteRgb[3 * i + 2]};
    }
    png_set_PLTE(png, info, colors, static_cast<int>(count));
  }
  if (!p.transparency.empty()) {
    png_set_tRNS(png, info, p.transparency.data(), static_cast<int>(p.transparency.size()),
                 nullptr);
  }
  png_write_info(png, info);
  // Rows in `samples` are packed to whole bytes with no further padding: 10 pixels at 1 bit take 2
  // bytes.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Gives 7 for Adam7 and 1 otherwise. Every pass is handed all the full rows, and libpng picks
  // out the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < p.height; ++y) {
      png_write_row(png, p.samples.data() + y * rowBytes);
    }
  }
  png_write_end(png, info);
  return true;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
      // the polynomial is applied without a branch.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length field, because a chunk's CRC covers its type and data but not its
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// `manager` must stay the first member: error_exit gets a pointer to it and casts that back to the
// whole struct to reach `jump`.
struct TJpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Holds no object with a destructor, as the library longjmps out of it.
bool WriteJpeg(jpeg_compress_struct* info, TJpegErrors* errors, const TJpegPicture& p,
               unsigned char** buffer, unsigned long* size) {
  if (setjmp(errors->jump)) {
    return false;
  }
  // With a null `*buffer` the library allocates the memory itself; the final pointer and size are
  // stored by jpeg_finish_compress.
  jpeg_mem_dest(info, buffer, size);
  info->image_width = p.width;
  info->image_height = p.height;
  info->input_components = p.components;
  info->in_color_space =
      p.components == 1 ? JCS_GRAYSCALE : (p.components == 4 ? JCS_CMYK : JCS_RGB);
  // Reads in_color_space, so that is set first, and it resets quality and sampling, so those are
  // set after it.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, 100, TRUE);
  for (int i = 0; i < info->num_components; ++i) {
    // The defaults for RGB input halve the chroma resolution both ways; factors of 1 keep every
    // component at full size.
    info->comp_info[i].h_samp_factor = 1;
    info->comp_info[i].v_samp_factor = 1;
  }
  if (p.progressive) {
    jpeg_simple_progression(info);
  }
  jpeg_start_compress(info, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * p.components;
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.samples.data() + info->next_scanline * rowBytes);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

// Takes over `profile` and closes it. The first save, with no buffer, only reports the size
// needed.
std::vector<std::uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TPngPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  const bool written = WritePng(png, info, picture, &out);
  png_destroy_write_struct(&png, &info);
  if (!written) {
    throw std::runtime_error("cannot encode the PNG fixture");
  }
  return out;
}

std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height, int colorType) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  // Bit depth 8, the colour type, then default compression, default filtering and no interlacing.
  // With both sizes this makes IHDR's 13 bytes, and the whole stream is 45 bytes whatever size it
  // declares.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(colorType), 0, 0, 0});
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", {});
  return out;
}

std::vector<std::uint8_t> WithPrivateChunk(const std::vector<std::uint8_t>& png, std::size_t size) {
  // The 25 bytes are 4 of length, 4 of type, 13 of data and 4 of CRC. `png` must therefore start
  // with a signature and IHDR.
  constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
  std::vector<std::uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  PutChunk(out, "prVt", std::vector<std::uint8_t>(size));
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const TJpegPicture& picture) {
  jpeg_compress_struct info{};
  TJpegErrors errors{};
  // Set before jpeg_create_compress, which needs an error manager. The standard error_exit would
  // end the process, so it is replaced.
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<TJpegErrors*>(common->err)->jump, 1);
  };
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool written = WriteJpeg(&info, &errors, picture, &buffer, &size);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + (written ? size : 0));
  // The library allocated this with malloc, and jpeg_destroy_compress does not release it.
  std::free(buffer);
  if (!written) {
    throw std::runtime_error("cannot encode the JPEG fixture");
  }
  return out;
}

std::vector<std::uint8_t> SwappedPrimariesProfile() {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  // The entries are in the order red, green, blue, so the red slot here holds green's
  // chromaticity.
  const cmsCIExyYTRIPLE swapped = {{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}};
  // sRGB's curve: a power of 2.4 with a linear part near black.
  const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  // Type 4 takes g, a, b, c, d: (a * x + b)^g from d upwards and c * x below, so 0.5 becomes about
  // 0.214.
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &swapped, curves);
  // Freed once, as the three entries are one curve; the profile keeps its own copy.
  cmsFreeToneCurve(curve);
  return SaveProfile(profile);
}

std::vector<std::uint8_t> Gamma22Profile() {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE srgb = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  // A level of 0.02 decodes to about 0.0002 here, against 0.0015 under sRGB's linear part.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &srgb, curves);
  cmsFreeToneCurve(curve);
  return SaveProfile(profile);
}

std::vector<std::uint8_t> GreyProfile() {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE profile = cmsCreateGrayProfile(&d65, curve);
  cmsFreeToneCurve(curve);
  return SaveProfile(profile);
}
