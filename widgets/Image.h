#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "widgets/Picture.h"

// Shows a picture: stretched to fill the view without keeping its proportions when Stretch is
// on (Stretch wins over Center); otherwise at its own size, one picture pixel per device
// pixel, centred when Center is on and in the top-left corner when not. The view paints
// nothing else, so what lies behind it shows wherever the picture does not cover it or is
// transparent.
class TImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
  Q_PROPERTY(bool Center READ Center WRITE SetCenter)

 public:
  explicit TImage(QWidget* parent = nullptr);

  TPicture& Picture() noexcept { return picture_; }
  const TPicture& Picture() const noexcept { return picture_; }

  bool Stretch() const noexcept { return stretch_; }
  void SetStretch(bool stretch);
  bool Center() const noexcept { return center_; }
  void SetCenter(bool center);

  // Where the picture lands, in device pixels of the view.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PictureChanged();
  QSize DeviceSize() const;
  const QImage& StretchedImage(const QSize& size);

  TPicture picture_;
  // The picture converted for the screen, once per change; a stretched view also keeps the
  // picture scaled to its last size.
  QImage screenImage_;
  QImage stretchedImage_;
  bool stretch_ = false;
  bool center_ = false;
};
