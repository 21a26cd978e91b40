#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Exceptions.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RgbaConversion.h"
#include "bmp/LoadFromFile.h"
#include "support/BitmapFixtures.h"

// After <cstdio>, which the JPEG library's header needs first.
#include <jpeglib.h>

// Every file of the BMP conformance suite against its reference rendering.

namespace {

namespace fs = std::filesystem;

const fs::path kSuite = FLIPSIDE_BMPSUITE_DIR;

struct TSuiteFile {
  std::string path;  // e.g. "g/pal1.bmp"
  std::string category;
  std::vector<std::string> references;  // the main one first, then the alternatives
};

// Files the reader refuses, with a word the reason must contain.
const std::map<std::string, std::string> kRefused = {
    {"b/badbitcount.bmp", "bit count"},
    {"b/badheadersize.bmp", "header size"},
    {"b/badwidth.bmp", "width"},
    {"b/reallybig.bmp", "2 GiB"},
    // An OS/2 bitmap array is no bitmap file.
    {"x/ba-bm.bmp", "does not begin with \"BM\""},
};

// Bad files that load though the suite gives them no rendering, with the reference they match:
// the planes field is passed over, and top-down run-length codes give their rows top first.
const std::map<std::string, std::string> kRecovered = {
    {"b/badplanes.bmp", "ref/pal1.png"},
    {"b/rletopdown.bmp", "ref/pal8.png"},
};

// The other bad files that load though the suite gives them no rendering, each pinned by its
// size, format and the CRC-32 of its pixels as RGBA (top row first, as ToRgba32 gives them),
// and why that picture is the right one for the damage. Each was looked at once. Run-length
// codes are taken as written: a run is cut at the row's end, a delta may carry the position
// past it or past the top, and a pixel that no code reaches keeps index 0 (purple in these).
struct TPinned {
  std::int32_t width;
  std::int32_t height;
  TPixelFormat format;
  std::uint32_t crc;
  const char* reason;
};

const std::map<std::string, TPinned> kPinned = {
    {"b/badbitssize.bmp",
     {127, 64, TPixelFormat::pf1bit, 0xEB74525F,
      "the image size is not needed for uncompressed rows: the pixels of g/pal1.bmp"}},
    {"b/baddens1.bmp",
     {127, 64, TPixelFormat::pf1bit, 0xEB74525F,
      "the density does not change a pixel: the pixels of g/pal1.bmp"}},
    {"b/baddens2.bmp",
     {127, 64, TPixelFormat::pf1bit, 0xEB74525F,
      "the density does not change a pixel: the pixels of g/pal1.bmp"}},
    {"b/badfilesize.bmp",
     {127, 64, TPixelFormat::pf1bit, 0xEB74525F,
      "the file's own size holds every row, whatever the header says: the pixels of g/pal1.bmp"}},
    {"b/badpalettesize.bmp",
     {127, 64, TPixelFormat::pf8bit, 0x0DC3DB86,
      "the palette is the 252 colours before the pixels, not the count: the pixels of g/pal8.bmp"}},
    {"b/badrle4.bmp",
     {127, 64, TPixelFormat::pf4bit, 0x01E9BC80,
      "runs too long for their rows are cut at the edge; deltas then carry the rows past the top"}},
    {"b/badrle4bis.bmp",
     {127, 64, TPixelFormat::pf4bit, 0x175B3BFD,
      "a delta past the row's end leaves the rest of that row unset; the rows above decode whole"}},
    {"b/badrle4ter.bmp",
     {127, 64, TPixelFormat::pf4bit, 0x896FF281,
      "deltas past the row's end and a row up: the left of every few rows, the rest unset"}},
    {"b/badrle.bmp",
     {127, 64, TPixelFormat::pf8bit, 0x104F8B2A,
      "runs too long for their rows are cut at the edge; deltas then carry the rows past the top"}},
    {"b/badrlebis.bmp",
     {127, 64, TPixelFormat::pf8bit, 0x2BC62917,
      "a delta past the row's end leaves the rest of that row unset; the rows above decode whole"}},
    {"b/badrleter.bmp",
     {127, 64, TPixelFormat::pf8bit, 0xC763FE71,
      "deltas past the row's end and a row up: the left of every few rows, the rest unset"}},
    {"b/pal8badindex.bmp",
     {127, 64, TPixelFormat::pf8bit, 0x0A6027FF,
      "indices past the 101 colours show black, the others their colours, those of g/pal8.bmp"}},
    {"b/shortfile.bmp",
     {127, 64, TPixelFormat::pf1bit, 0xEC17D517,
      "cut after 13 rows and 24 pixels, which are g/pal1.bmp's; the rows not held are black"}},
};

std::string Hex(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) {
    parts.push_back(part);
  }
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

std::vector<TSuiteFile> ReadManifest() {
  std::ifstream manifest(kSuite / "MANIFEST.tsv");
  std::vector<TSuiteFile> files;
  std::string line;
  std::getline(manifest, line);  // column names
  while (std::getline(manifest, line)) {
    const auto columns = Split(line, '\t');
    if (columns.size() < 4) {
      continue;
    }
    TSuiteFile file{columns[0], columns[1], {}};
    if (!columns[2].empty()) {
      file.references.push_back(columns[2]);
    }
    for (const auto& alternative : Split(columns[3], ',')) {
      if (!alternative.empty()) {
        file.references.push_back(alternative);
      }
    }
    files.push_back(file);
  }
  return files;
}

struct TReference {
  TRgbaPixels image;
  bool hasAlpha = false;
};

class TPngReader {
 public:
  TPngReader()
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {}
  ~TPngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;
  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The reference as 8-bit RGBA, whatever its PNG layout.
TReference ReadPng(const fs::path& path) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw std::runtime_error("cannot open " + path.string());
  }
  const TPngReader reader;
  png_structp png = reader.Png();
  png_infop info = reader.Info();
  if (png == nullptr || info == nullptr) {
    throw std::runtime_error("cannot set up libpng");
  }
  if (setjmp(png_jmpbuf(png))) {
    throw std::runtime_error("cannot decode " + path.string());
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const png_byte colorType = png_get_color_type(png, info);
  TReference reference;
  reference.hasAlpha =
      (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  TRgbaPixels& image = reference.image;
  image.width = static_cast<std::int32_t>(png_get_image_width(png, info));
  image.height = static_cast<std::int32_t>(png_get_image_height(png, info));
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = image.pixels.data() + y * static_cast<std::size_t>(image.width) * 4;
  }
  png_read_image(png, rows.data());
  return reference;
}

// A JPEG reference (for the embedded JPEG stream) as the same library decodes it.
struct TJpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

class TJpegReader {
 public:
  TJpegReader() {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = [](j_common_ptr info) {
      std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1);
    };
    jpeg_create_decompress(&info_);
  }
  ~TJpegReader() { jpeg_destroy_decompress(&info_); }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
  j_decompress_ptr Info() { return &info_; }
  std::jmp_buf& Jump() { return errors_.jump; }

 private:
  TJpegErrors errors_{};
  jpeg_decompress_struct info_{};
};

// Decodes into `image` (sized by the caller from the header); false on a library error. Holds
// no object with a destructor, as the library longjmps out of it.
bool DecodeJpegInto(TJpegReader& reader, std::FILE* file, TRgbaPixels* image) {
  j_decompress_ptr info = reader.Info();
  if (setjmp(reader.Jump())) {
    return false;
  }
  jpeg_stdio_src(info, file);
  jpeg_read_header(info, TRUE);
  info->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(info);
  if (static_cast<std::int32_t>(info->output_width) != image->width ||
      static_cast<std::int32_t>(info->output_height) != image->height) {
    return false;
  }
  while (info->output_scanline < info->output_height) {
    JSAMPROW row =
        image->pixels.data() + static_cast<std::size_t>(info->output_scanline) * image->width * 4;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

TReference ReadJpeg(const fs::path& path) {
  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw std::runtime_error("cannot open " + path.string());
  }
  // The size first, from a reader of its own, so that the pixels can be sized before decoding.
  TReference reference;
  {
    TJpegReader probe;
    j_decompress_ptr info = probe.Info();
    if (setjmp(probe.Jump())) {
      throw std::runtime_error("cannot decode " + path.string());
    }
    jpeg_stdio_src(info, file.get());
    jpeg_read_header(info, TRUE);
    reference.image.width = static_cast<std::int32_t>(info->image_width);
    reference.image.height = static_cast<std::int32_t>(info->image_height);
  }
  reference.image.pixels.resize(static_cast<std::size_t>(reference.image.width) *
                                reference.image.height * 4);
  std::rewind(file.get());
  TJpegReader reader;
  if (!DecodeJpegInto(reader, file.get(), &reference.image)) {
    throw std::runtime_error("cannot decode " + path.string());
  }
  return reference;
}

TReference ReadReference(const fs::path& path) {
  return path.extension() == ".jpg" ? ReadJpeg(path) : ReadPng(path);
}

// The suite's renderings without an alpha channel show transparency over this grey.
constexpr int kBackdrop = 192;

// A decoded channel as the reference shows it: over the backdrop where the reference has no
// alpha, as it is where it has.
int Shown(const TRgbaPixels& decoded, std::size_t i, bool referenceHasAlpha) {
  const int value = decoded.pixels[i];
  if (referenceHasAlpha || i % 4 == 3) {
    return value;
  }
  const int alpha = decoded.pixels[i - i % 4 + 3];
  return (value * alpha + kBackdrop * (255 - alpha) + 127) / 255;
}

// A level stored under a plain 2.2 gamma curve, as sRGB encodes it.
int Gamma22ToSrgb(int level) {
  const double linear = std::pow(level / 255.0, 2.2);
  const double encoded =
      linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(255 * encoded));
}

// The reference as a file should show it. q/rgb24prof2.bmp stores the picture's levels under
// a profile with plain 2.2 gamma curves (and red and green swapped); converted to sRGB, whose
// curve starts with a straight line, its darkest tones come out up to 9 levels below the
// reference, which keeps them as stored.
TReference ExpectedFor(const std::string& path, TReference reference) {
  if (path == "q/rgb24prof2.bmp") {
    for (std::size_t i = 0; i < reference.image.pixels.size(); ++i) {
      if (i % 4 != 3) {
        reference.image.pixels[i] =
            static_cast<std::uint8_t>(Gamma22ToSrgb(reference.image.pixels[i]));
      }
    }
  }
  return reference;
}

// Empty when the decoded picture matches within 1 per channel; otherwise the first difference.
// Colours under full transparency are not compared: nothing shows them.
std::string Difference(const TRgbaPixels& decoded, const TReference& reference) {
  const TRgbaPixels& expected = reference.image;
  if (decoded.width != expected.width || decoded.height != expected.height) {
    return "size " + std::to_string(decoded.width) + " x " + std::to_string(decoded.height) +
           " instead of " + std::to_string(expected.width) + " x " +
           std::to_string(expected.height);
  }
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    const std::size_t channel = i % 4;
    const std::size_t alphaAt = i - channel + 3;
    if (channel == 3 && !reference.hasAlpha) {
      continue;
    }
    if (channel < 3 && reference.hasAlpha && expected.pixels[alphaAt] == 0) {
      continue;
    }
    const int shown = Shown(decoded, i, reference.hasAlpha);
    if (std::abs(shown - expected.pixels[i]) > 1) {
      const std::size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % expected.width) + ", " +
             std::to_string(pixel / expected.width) + ") channel " + std::to_string(channel) +
             " is " + std::to_string(shown) + " instead of " + std::to_string(expected.pixels[i]);
    }
  }
  return {};
}

void PrintTo(const TSuiteFile& file, std::ostream* out) {
  *out << file.path;
}

class Conformance : public testing::TestWithParam<TSuiteFile> {};

TEST_P(Conformance, LoadsAsExpected) {
  const TSuiteFile& file = GetParam();
  TBitmap bitmap = Marker();
  const TBitmap before = bitmap;
  std::string refusal;
  try {
    LoadFromFile(bitmap, (kSuite / file.path).string());
  } catch (const EInvalidGraphic& e) {
    refusal = e.Message();
  }

  if (const auto refused = kRefused.find(file.path); refused != kRefused.end()) {
    ASSERT_FALSE(refusal.empty()) << "loaded a file that should be refused";
    EXPECT_NE(refusal.find(refused->second), std::string::npos) << refusal;
    EXPECT_TRUE(bitmap.SharesImageWith(before)) << "a refused load changed the bitmap";
    return;
  }
  ASSERT_TRUE(refusal.empty()) << refusal;
  const TRgbaPixels decoded = ToRgba32(bitmap);
  if (const auto recovered = kRecovered.find(file.path); recovered != kRecovered.end()) {
    const std::string difference = Difference(decoded, ReadReference(kSuite / recovered->second));
    EXPECT_TRUE(difference.empty()) << recovered->second << ": " << difference;
    return;
  }
  if (const auto pinned = kPinned.find(file.path); pinned != kPinned.end()) {
    const TPinned& expected = pinned->second;
    SCOPED_TRACE(expected.reason);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_EQ(FormatName(bitmap.PixelFormat()), FormatName(expected.format));
    EXPECT_EQ(Hex(Crc32(decoded.pixels)), Hex(expected.crc)) << "CRC-32 of the RGBA pixels";
    return;
  }
  ASSERT_FALSE(file.references.empty())
      << "loads, but has no reference and no pinned checksum: look at the picture and pin it";
  std::string differences;
  for (const auto& reference : file.references) {
    const std::string difference =
        Difference(decoded, ExpectedFor(file.path, ReadReference(kSuite / reference)));
    if (difference.empty()) {
      return;
    }
    differences += "\n  " + reference + ": " + difference;
  }
  ADD_FAILURE() << "matches no reference:" << differences;
}

std::vector<TSuiteFile> SuiteFiles() {
  return fs::exists(kSuite / "MANIFEST.tsv") ? ReadManifest() : std::vector<TSuiteFile>{};
}

std::string TestName(const testing::TestParamInfo<TSuiteFile>& info) {
  std::string name = info.param.path.substr(0, info.param.path.rfind('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, Conformance, testing::ValuesIn(SuiteFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Conformance);

TEST(ConformanceSuite, IsPresentAndComplete) {
  if (!fs::exists(kSuite / "MANIFEST.tsv")) {
    GTEST_SKIP() << "BMP suite not found at " << kSuite
                 << "; set FLIPSIDE_BMPSUITE_DIR to run the conformance tests";
  }
  std::map<std::string, bool> listed;
  for (const auto& file : ReadManifest()) {
    listed[file.path] = true;
  }
  int files = 0;
  for (const char* folder : {"g", "q", "b", "x"}) {
    for (const auto& entry : fs::directory_iterator(kSuite / folder)) {
      ++files;
      EXPECT_TRUE(listed.count(std::string(folder) + "/" + entry.path().filename().string()))
          << entry.path() << " is not in the manifest";
    }
  }
  EXPECT_EQ(files, static_cast<int>(listed.size()));
  for (const auto& [path, reason] : kRefused) {
    EXPECT_TRUE(listed.count(path)) << path;
  }
  for (const auto& [path, reference] : kRecovered) {
    EXPECT_TRUE(listed.count(path)) << path;
  }
  for (const auto& [path, pinned] : kPinned) {
    EXPECT_TRUE(listed.count(path)) << path;
  }
}

}  // namespace
