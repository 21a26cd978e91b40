/*
 * Both answers come from the label's current state, so they follow each new picture.
 */
#include "chooser/ThumbnailLabel.h"

#include <QPixmap>

QString TThumbnailLabel::PictureDescription() const {
  return accessibleDescription();
}

QRect TThumbnailLabel::ShownPictureRect() const {
  const QPixmap shown = pixmap();
  if (shown.isNull()) {
    return {};
  }
  // A pixmap 400 pixels wide at ratio 2 covers 200 units of the label.
  QRect rect(QPoint(), shown.deviceIndependentSize().toSize());
  rect.moveCenter(contentsRect().center());
  return rect;
}
