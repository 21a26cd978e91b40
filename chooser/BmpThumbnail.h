#pragma once

#include <cstdint>

#include <QImage>
#include <QSize>
#include <QString>
#include <string>

// A small picture of a Windows bitmap file for the file chooser's preview, read so that it
// costs the same for any file whatever size it declares: the headers, then for uncompressed
// pixels only the rows and pixels the thumbnail samples, through positioned reads; compressed
// pixels are decoded whole, but only up to a budget.
struct TBmpThumbnail {
  enum class TResult : std::uint8_t {
    kPicture,     // `image` shows it
    kEmpty,       // a file of zero bytes, which loads as an empty picture
    kOverBudget,  // compressed and too large to decode for a preview
  };
  TResult result = TResult::kEmpty;
  QSize pictureSize;    // as the file declares it
  QImage image;         // fitted into the box with the proportions kept
  QString description;  // for a screen reader: size and pixel format
};

// Raises EInvalidGraphic for a file the reader refuses and std::system_error for a failed read.
TBmpThumbnail ReadBmpThumbnail(const std::string& path, QSize box);
