/*
 * Finds an ICC profile embedded through a 124-byte info header and converts the decoded bitmap to
 * sRGB in place with Little CMS. FindProfile makes the header checks for all three public
 * functions, so they agree on what counts as an embedded profile. ApplyEmbeddedProfile then reads
 * the profile, builds a transform in a context of its own and runs it over the palette or the
 * painted rows. A check that fails on the way returns before any colour is changed.
 */
#include "bmp/BmpColorProfile.h"

#include <lcms2.h>

#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "bitmap/LittleEndian.h"
#include "bitmap/PixelBuffer.h"
#include "bitmap/PixelFormat.h"

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kV5HeaderBytes = 124;
// Offsets inside the info header.
constexpr std::size_t kColorSpaceAt = 56;
constexpr std::size_t kIntentAt = 108;
constexpr std::size_t kProfileOffsetAt = 112;
constexpr std::size_t kProfileSizeAt = 116;
constexpr std::uint32_t kEmbedded = 0x4D424544;  // 'MBED'
// An ICC profile is a 128-byte header and a tag count at least; real ones stay well below the
// upper bound, and a larger one is not worth reading.
constexpr std::uint32_t kMinProfileBytes = 132;
constexpr std::uint32_t kMaxProfileBytes = 16u << 20;

struct TEmbeddedProfile {
  std::uint64_t offset = 0;  // in the file
  std::uint32_t size = 0;
  cmsUInt32Number intent = INTENT_PERCEPTUAL;
};

// The header's rendering intents (LCS_GM_*) in the colour library's terms.
cmsUInt32Number IntentOf(std::uint32_t headerIntent) {
  switch (headerIntent) {
    case 1:
      return INTENT_SATURATION;
    case 2:
      return INTENT_RELATIVE_COLORIMETRIC;
    case 8:
      return INTENT_ABSOLUTE_COLORIMETRIC;
    default:
      return INTENT_PERCEPTUAL;
  }
}

bool FindProfile(std::span<const std::uint8_t> prefix, std::uint64_t fileSize,
                 TEmbeddedProfile& profile) {
  const std::uint64_t infoAt = kFileHeaderBytes;
  // The prefix must hold 14 + 124 = 138 bytes, which keeps every load below inside it; a shorter
  // one counts as having no profile.
  if (infoAt + kV5HeaderBytes > prefix.size()) {
    return false;
  }
  const std::uint8_t* info = prefix.data() + infoAt;
  // The header's size comes first because in a shorter header the later offsets would fall on
  // palette or pixel bytes.
  if (Load32(info) != kV5HeaderBytes || Load32(info + kColorSpaceAt) != kEmbedded) {
    return false;
  }
  // The profile's offset counts from the start of the info header.
  profile.offset = infoAt + Load32(info + kProfileOffsetAt);
  profile.size = Load32(info + kProfileSizeAt);
  profile.intent = IntentOf(Load32(info + kIntentAt));
  // The sum is taken in 64 bits, so two large header fields cannot wrap past the check. An offset
  // field of 138 puts the profile at byte 152; with a size of 3000 the file must have at least
  // 3152 bytes. On false the profile may be partly filled in and must not be used.
  return profile.size >= kMinProfileBytes && profile.size <= kMaxProfileBytes &&
         profile.offset + profile.size <= fileSize;
}

// Failures show as null results, which the callers test, so the library's messages are dropped.
void IgnoreColorError(cmsContext /*context*/, cmsUInt32Number /*code*/, const char* /*text*/) {}

struct TContextCloser {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct TProfileCloser {
  void operator()(cmsHPROFILE profile) const { cmsCloseProfile(profile); }
};
struct TTransformCloser {
  void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
};
using TContext = std::unique_ptr<std::remove_pointer_t<cmsContext>, TContextCloser>;
using TProfile = std::unique_ptr<void, TProfileCloser>;
using TTransform = std::unique_ptr<void, TTransformCloser>;

// A transform from the profile to sRGB for pixels of `format`, or none where the profile
// cannot give one.
TTransform MakeTransform(cmsContext context, std::span<const std::uint8_t> bytes,
                         cmsUInt32Number intent, cmsUInt32Number format, cmsUInt32Number flags) {
  const TProfile source(
      cmsOpenProfileFromMemTHR(context, bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  // The pixel layouts used here have three colour channels, so a grey or CMYK profile could not be
  // applied to them.
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) {
    return nullptr;
  }
  const TProfile target(cmsCreate_sRGBProfileTHR(context));
  if (!target) {
    return nullptr;
  }
  // Input and output share one format, which is what lets the callers convert a buffer onto
  // itself. The finished transform no longer needs the two profiles, so they may close on return.
  return TTransform(
      cmsCreateTransformTHR(context, source.get(), format, target.get(), format, intent, flags));
}

void ConvertPalette(cmsHTRANSFORM transform, TBitmap& bitmap) {
  std::vector<std::uint8_t> rgb;
  for (const TPaletteEntry& e : bitmap.Palette()) {
    rgb.insert(rgb.end(), {e.red, e.green, e.blue});
  }
  // The count is in pixels, not bytes: 256 entries make 768 bytes but are passed as 256.
  cmsDoTransform(transform, rgb.data(), rgb.data(),
                 static_cast<cmsUInt32Number>(bitmap.Palette().size()));
  std::vector<TPaletteEntry> palette;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    palette.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  bitmap.SetPalette(palette);
}

// Each run starts at column 0 and covers run.pixels pixels in each of its rows; whatever lies to
// the right keeps its value.
void ConvertRows(cmsHTRANSFORM transform, TBitmap& bitmap, std::span<const TPaintedRows> painted) {
  for (const TPaintedRows& run : painted) {
    const auto pixels = static_cast<cmsUInt32Number>(run.pixels);
    for (std::int32_t y = run.first; y < run.first + run.count; ++y) {
      std::uint8_t* row = bitmap.ScanLine(y);
      cmsDoTransform(transform, row, row, pixels);
    }
  }
}

}  // namespace

bool HasEmbeddedProfile(std::span<const std::uint8_t> prefix, std::uint64_t fileSize) {
  TEmbeddedProfile profile;
  return FindProfile(prefix, fileSize, profile);
}

std::uint64_t EmbeddedProfileEnd(std::span<const std::uint8_t> prefix) {
  TEmbeddedProfile profile;
  // The largest possible file size makes the fit test pass, so the end is reported even where it
  // lies beyond the data at hand.
  return FindProfile(prefix, std::numeric_limits<std::uint64_t>::max(), profile)
             ? profile.offset + profile.size
             : 0;
}

void ApplyEmbeddedProfile(std::span<const std::uint8_t> prefix, TBmpSource& source, TBitmap& bitmap,
                          std::span<const TPaintedRows> painted) {
  TEmbeddedProfile profile;
  if (bitmap.Empty() || !FindProfile(prefix, source.Size(), profile)) {
    return;
  }
  const TPixelFormat format = bitmap.PixelFormat();
  const bool paletted = IsPaletted(format);
  // 16-bit and custom layouts would lose precision through an 8-bit conversion; they stay.
  if (!paletted && format != TPixelFormat::pf24bit && format != TPixelFormat::pf32bit) {
    return;
  }
  TPixelBuffer scratch;
  const std::span<const std::uint8_t> bytes = source.Read(profile.offset, profile.size, scratch);
  // The source can deliver less than its size promised, and a partial profile is not handed to the
  // library.
  if (bytes.size() < profile.size) {
    return;
  }
  // Declared before the transform so that it is destroyed after it: the transform belongs to this
  // context.
  const TContext context(cmsCreateContext(nullptr, nullptr));
  if (!context) {
    return;
  }
  cmsSetLogErrorHandlerTHR(context.get(), IgnoreColorError);
  // Palette entries are packed as red, green, blue by ConvertPalette, while rows are converted as
  // they lie in the bitmap, blue first. For 32-bit pixels the copy flag carries the fourth byte
  // through unchanged.
  const cmsUInt32Number layout =
      paletted ? TYPE_RGB_8 : (format == TPixelFormat::pf24bit ? TYPE_BGR_8 : TYPE_BGRA_8);
  const TTransform transform =
      MakeTransform(context.get(), bytes, profile.intent, layout,
                    format == TPixelFormat::pf32bit ? cmsFLAGS_COPY_ALPHA : 0);
  if (!transform) {
    return;
  }
  if (paletted) {
    ConvertPalette(transform.get(), bitmap);
  } else {
    ConvertRows(transform.get(), bitmap, painted);
  }
}
