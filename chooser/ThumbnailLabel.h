#pragma once

#include <QLabel>

// The file chooser's preview picture: a label of its own class, so that assistive technology
// is told of it as an image described by its accessible description.
class TPreviewPicture : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};
