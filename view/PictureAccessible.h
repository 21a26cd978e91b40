#pragma once

#include <QRect>
#include <QString>

class QWidget;

// A widget that shows a picture, as assistive technology is told of it: an image described by
// what it shows, in its Description text and through the image interface alike, at the place
// where the picture is drawn. The widget derives from this class as well as from QWidget; its
// making installs the accessible factory for every such widget (Qt keeps one copy of it).
class TAccessiblePicture {
 public:
  // What the picture shows, in words (see PictureDescription.h).
  virtual QString PictureDescription() const = 0;
  // Where the picture is drawn, in the widget's logical coordinates; empty where none is.
  virtual QRect ShownPictureRect() const = 0;

 protected:
  TAccessiblePicture();
  ~TAccessiblePicture() = default;
  TAccessiblePicture(const TAccessiblePicture&) = default;
  TAccessiblePicture& operator=(const TAccessiblePicture&) = default;
};

// Tells assistive technology that a widget's picture was replaced (a load or a transform),
// also when its description reads as before.
void AnnouncePictureChange(QWidget* widget);
