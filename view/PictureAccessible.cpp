#include "widgets/ImageAccessible.h"

#include <QAccessibleWidget>
#include <QPixmap>

#include "widgets/Form.h"
#include "widgets/Image.h"
#include "widgets/PictureDescription.h"
#include "widgets/PreviewPicture.h"

namespace {

// A widget that shows a picture: the role of an image, its description in the Description
// text and through the image interface alike.
class TPictureAccessible : public QAccessibleWidget, public QAccessibleImageInterface {
 public:
  explicit TPictureAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ImageInterface) {
      return static_cast<QAccessibleImageInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text type) const override {
    return type == QAccessible::Description ? imageDescription() : QAccessibleWidget::text(type);
  }

  QSize imageSize() const override { return ShownRect().size(); }
  QPoint imagePosition() const override { return widget()->mapToGlobal(ShownRect().topLeft()); }

 protected:
  // Where the picture is drawn, in the widget's logical coordinates.
  virtual QRect ShownRect() const = 0;
};

class TImageAccessible : public TPictureAccessible {
 public:
  explicit TImageAccessible(TImage* view) : TPictureAccessible(view) {}

  QString imageDescription() const override { return DescribePicture(View().Picture().Bitmap()); }

 private:
  const TImage& View() const { return *static_cast<const TImage*>(widget()); }

  QRect ShownRect() const override {
    const QRect device = View().PictureRect();
    const qreal ratio = View().devicePixelRatioF();
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio,
                  device.height() / ratio)
        .toAlignedRect();
  }
};

// The preview's picture: a label whose description the preview sets with each file.
class TPreviewPictureAccessible : public TPictureAccessible {
 public:
  explicit TPreviewPictureAccessible(TPreviewPicture* label) : TPictureAccessible(label) {}

  QString imageDescription() const override { return widget()->accessibleDescription(); }

 private:
  QRect ShownRect() const override {
    const auto* label = static_cast<const TPreviewPicture*>(widget());
    const QPixmap pixmap = label->pixmap();
    if (pixmap.isNull()) {
      return {};
    }
    QRect shown(QPoint(), pixmap.deviceIndependentSize().toSize());
    shown.moveCenter(label->contentsRect().center());
    return shown;
  }
};

}  // namespace

QAccessibleInterface* CreateAccessibleInterface(const QString&, QObject* object) {
  if (auto* view = qobject_cast<TImage*>(object)) {
    return new TImageAccessible(view);
  }
  if (auto* label = qobject_cast<TPreviewPicture*>(object)) {
    return new TPreviewPictureAccessible(label);
  }
  if (auto* form = qobject_cast<TForm*>(object); form != nullptr && form->isWindow()) {
    return new QAccessibleWidget(form, QAccessible::Window);
  }
  return nullptr;
}

void AnnouncePictureChange(QWidget* view) {
  QAccessibleEvent event(view, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}
