/*
 * Gives a picture widget its accessible object, which has the role of a graphic. Constructing a
 * TAccessiblePicture installs the factory; the factory later builds the object for a widget that
 * qualifies, and that object asks the widget for its description and rectangle at each query,
 * storing neither.
 */
#include "view/PictureAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

class TPictureAccessible : public QAccessibleWidget, public QAccessibleImageInterface {
 public:
  explicit TPictureAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

  // The cast to the image base comes before the conversion to void*: that base is not at the
  // object's start, and Qt casts the pointer straight back to the interface type.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ImageInterface) {
      return static_cast<QAccessibleImageInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text type) const override {
    return type == QAccessible::Description ? imageDescription() : QAccessibleWidget::text(type);
  }

  QString imageDescription() const override {
    const TAccessiblePicture* picture = Picture();
    return picture != nullptr ? picture->PictureDescription() : QString();
  }
  QSize imageSize() const override { return ShownRect().size(); }
  // With no picture the rectangle is a default one at (0, 0), so this gives the widget's own
  // top-left corner on the screen.
  QPoint imagePosition() const override { return widget()->mapToGlobal(ShownRect().topLeft()); }

 private:
  // Asked each time: while the widget is being destroyed, its picture is already gone.
  const TAccessiblePicture* Picture() const {
    return dynamic_cast<const TAccessiblePicture*>(widget());
  }

  QRect ShownRect() const {
    const TAccessiblePicture* picture = Picture();
    return picture != nullptr ? picture->ShownPictureRect() : QRect();
  }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* CreatePictureAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || dynamic_cast<const TAccessiblePicture*>(object) == nullptr) {
    return nullptr;
  }
  return new TPictureAccessible(widget);
}

}  // namespace

TAccessiblePicture::TAccessiblePicture() {
  QAccessible::installFactory(CreatePictureAccessible);
}

void AnnouncePictureChange(QWidget* widget) {
  QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}
