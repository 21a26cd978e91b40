/*
 * Scales a bitmap to screen rows by summing the picture pixels under each screen pixel and turning
 * the sums into colours. TPictureScaler checks arguments and translates allocation failures, while
 * TWork holds the position and the sums and leaves the pixel formats to a TReducer. ScaleRows and
 * ScaleOn both drive TWork::Run and share its position, so each affects where the next ScaleOn
 * goes on. SampleRows bypasses the sums and leaves that position alone.
 */
#include "imaging/PictureScaler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "bitmap/Exceptions.h"
#include "imaging/Reducer.h"
#include "imaging/ScaleAxis.h"
#include "imaging/ScalerKernels.h"

// Goes down the screen rows, each strip by strip and each strip picture row by picture row,
// keeping its place so that any call can stop between two picture rows and the next go on.
class TPictureScaler::TWork {
 public:
  TWork(const TBitmap& bitmap, const TRowConverter& converter, int width, int height,
        TSimdLevel level)
      : bitmap_(bitmap),
        converter_(converter),
        across_(static_cast<std::uint64_t>(bitmap.Width()), static_cast<std::uint64_t>(width)),
        down_(static_cast<std::uint64_t>(bitmap.Height()), static_cast<std::uint64_t>(height)),
        height_(height) {
    columns_.resize(static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      columns_[x] = across_.Cover(x);
    }
    sums_.assign(columns_.size() * 4, 0);
    // The reducer keeps references to the axes and to columns_, so columns_ is filled before this
    // and must not be replaced afterwards.
    reducer_ = converter.Kind() == TRowConverter::TKind::kPaletted && converter.BitsPerPixel() == 1
                   ? NewBitReducer(bitmap, converter, across_, down_, columns_)
                   : NewByteReducer(bitmap, converter, across_, down_, columns_, level);
    strip_ = std::min(static_cast<std::uint64_t>(bitmap.Width()), reducer_->StripPixels());
    // Rounded up: a picture 1000 pixels wide in strips of 400 takes 3. With 3000 bytes to a row,
    // stripWork_ is then 1000 + 64 = 1064.
    strips_ = (static_cast<std::uint64_t>(bitmap.Width()) + strip_ - 1) / strip_;
    stripWork_ = (bitmap.RowBytes() + strips_ - 1) / strips_ + kRowWork;
  }

  // When reducing, one picture row more is allowed per screen row, since neighbouring screen rows
  // can share one. When enlarging, each screen row is charged a picture row although Run reuses
  // the sums of a repeated one, so this can exceed what Run spends.
  std::uint64_t Work() const {
    const std::uint64_t rows = down_.Reduces() ? static_cast<std::uint64_t>(bitmap_.Height()) +
                                                     static_cast<std::uint64_t>(height_)
                                               : static_cast<std::uint64_t>(height_);
    return rows * strips_ * stripWork_ + static_cast<std::uint64_t>(height_) * ScreenRowWork();
  }

  int RowsDone() const { return y_; }

  // From screen row y0 (where the work stands, or anew) until row y1 is done or `limit` units
  // have been spent; row y written at out + (y - outY) * stride.
  void Run(int y0, int y1, std::uint8_t* out, std::size_t stride, int outY, std::uint64_t limit) {
    // A jump abandons a half-summed row. Its sums cannot be mistaken for complete ones, because
    // sumsRow_ is kNone as long as inRow_ is true.
    if (y0 != y_) {
      y_ = y0;
      inRow_ = false;
    }
    std::uint64_t spent = 0;
    const auto outRow = [out, stride, outY](int y) {
      return reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y - outY) * stride);
    };
    while (y_ < y1) {
      if (!inRow_) {
        cover_ = down_.Cover(static_cast<std::uint64_t>(y_));
        if (!down_.Reduces() && sumsRow_ == cover_.first) {
          // Enlarging: the picture row the sums hold already.
          reducer_->WriteRow(outRow(y_), sums_.data());
          spent += ScreenRowWork();
          ++y_;
          continue;
        }
        std::fill(sums_.begin(), sums_.end(), std::uint64_t{0});
        // Marked invalid until all strips are in, so that a stop or jump in between leaves no
        // false match for the reuse test above.
        sumsRow_ = kNone;
        inRow_ = true;
        StartStrip(0);
      }
      while (s_ <= cover_.last) {
        // Returning here keeps x0_, s_ and the sums, and the next call resumes with this same
        // picture row. The test comes before the row is added, so a limit of 0 adds none, while
        // any larger limit gets at least one added.
        if (spent >= limit) {
          return;
        }
        reducer_->AddRow(s_, RoleOf(s_));
        spent += stripWork_;
        ++s_;
      }
      reducer_->FinishStrip();
      if (x0_ + strip_ < static_cast<std::uint64_t>(bitmap_.Width())) {
        // Goes back to the first picture row of the cover: each strip runs through all the picture
        // rows of this screen row.
        StartStrip(x0_ + strip_);
        continue;
      }
      reducer_->WriteRow(outRow(y_), sums_.data());
      spent += ScreenRowWork();
      sumsRow_ = cover_.first;
      inRow_ = false;
      ++y_;
    }
  }

  // Changes no member, so it can be called between two steps of Run without disturbing them.
  void Sample(int y0, int y1, std::uint8_t* out, std::size_t stride) const {
    std::vector<std::uint64_t> xs(columns_.size());
    for (std::size_t x = 0; x < xs.size(); ++x) {
      xs[x] = across_.Centre(x);
    }
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = bitmap_.ConstScanLine(
          static_cast<std::int32_t>(down_.Centre(static_cast<std::uint64_t>(y))));
      auto* words =
          reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y - y0) * stride);
      for (std::size_t x = 0; x < xs.size(); ++x) {
        words[x] = converter_.At(row, xs[x]);
      }
      if (converter_.HasAlpha()) {
        Premultiply(words, xs.size());
      }
    }
  }

 private:
  // What a picture row costs beyond its bytes, and a screen row beyond its picture rows, in
  // bytes read.
  static constexpr std::uint64_t kRowWork = 64;
  static constexpr std::uint64_t kColumnWork = 16;

  // With 100 columns and 3 strips this is 100 * 16 * 3 = 4800 units.
  std::uint64_t ScreenRowWork() const { return columns_.size() * kColumnWork * strips_; }

  // A cover of a single picture row yields kFirst, never kLast, so a reducer gets no kLast for it.
  TRole RoleOf(std::uint64_t s) const {
    if (s == cover_.first) {
      return TRole::kFirst;
    }
    return s == cover_.last ? TRole::kLast : TRole::kInner;
  }

  void StartStrip(std::uint64_t x0) {
    x0_ = x0;
    s_ = cover_.first;
    // The last strip may be shorter: at x0 = 800 of 1000 pixels, a strip of 400 is cut to 200.
    reducer_->StartStrip(cover_, x0,
                         std::min(strip_, static_cast<std::uint64_t>(bitmap_.Width()) - x0),
                         sums_.data());
  }

  const TBitmap& bitmap_;
  const TRowConverter& converter_;
  TAxis across_;
  TAxis down_;
  int height_;
  std::vector<TCover> columns_;
  // Declared after the axes and columns it refers to, so it is destroyed before them.
  std::unique_ptr<TReducer> reducer_;
  std::uint64_t strip_ = 0;
  std::uint64_t strips_ = 1;
  std::uint64_t stripWork_ = 0;
  // Where the work stands: screen row y_, and within it (inRow_) strip x0_ and picture row s_.
  int y_ = 0;
  bool inRow_ = false;
  TCover cover_{};
  std::uint64_t x0_ = 0;
  std::uint64_t s_ = 0;
  // The screen row's sums, four per column; complete for picture row sumsRow_ where that is
  // not kNone.
  std::vector<std::uint64_t> sums_;
  std::uint64_t sumsRow_ = kNone;
};

TPictureScaler::TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter,
                               std::int32_t width, std::int32_t height)
    : TPictureScaler(bitmap, converter, width, height, DetectSimdLevel()) {}

TPictureScaler::TPictureScaler(const TBitmap& bitmap, const TRowConverter& converter,
                               std::int32_t width, std::int32_t height, TSimdLevel level)
    : width_(width), height_(height) {
  // Checked before TWork is built, which casts the sizes to unsigned and divides by a strip width
  // that must not be 0.
  if (bitmap.Empty() || width <= 0 || height <= 0) {
    throw EInvalidGraphicOperation("Nothing to scale");
  }
  try {
    work_ = std::make_unique<TWork>(bitmap, converter, width, height, level);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

// Defined here because unique_ptr needs the complete TWork to delete it, and the header only
// declares that class.
TPictureScaler::~TPictureScaler() = default;

void TPictureScaler::ScaleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out,
                               std::size_t stride) {
  if (y0 < 0 || y1 < y0 || y1 > height_) {
    throw EInvalidGraphicOperation("Screen rows out of range");
  }
  try {
    // The all-ones limit lets the run go through to y1. Passing y0 as the buffer's first row puts
    // that row at `out` itself. An empty run writes nothing but still moves the position to y0.
    work_->Run(y0, y1, out, stride, y0, ~std::uint64_t{0});
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::int32_t TPictureScaler::ScaleOn(std::uint8_t* out, std::size_t stride, std::uint64_t work) {
  try {
    // Starting at RowsDone() means Run sees no jump and picks up a half-summed row. Rows count as
    // done even if ScaleRows wrote them to another buffer; they are not written again here.
    work_->Run(work_->RowsDone(), height_, out, stride, 0, work);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  return work_->RowsDone();
}

std::uint64_t TPictureScaler::Work() const noexcept {
  return work_->Work();
}

void TPictureScaler::SampleRows(std::int32_t y0, std::int32_t y1, std::uint8_t* out,
                                std::size_t stride) const {
  if (y0 < 0 || y1 < y0 || y1 > height_) {
    throw EInvalidGraphicOperation("Screen rows out of range");
  }
  work_->Sample(y0, y1, out, stride);
}
