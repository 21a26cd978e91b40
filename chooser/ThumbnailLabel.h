#pragma once

#include <QLabel>

#include "view/PictureAccessible.h"

// The file chooser's preview picture: a label that assistive technology is told of as an image,
// described by its accessible description, which the preview pane sets with each file.
class TThumbnailLabel : public QLabel, public TAccessiblePicture {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  QString PictureDescription() const override;
  QRect ShownPictureRect() const override;
};
