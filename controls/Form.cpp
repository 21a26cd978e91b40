/*
 * Turns the dynamic properties of a built form into behaviour. Loaded() binds the children's
 * OnClick handlers, then the shortcuts, then the form's own events; it places the window and runs
 * OnCreate last, so that handler meets a fully bound form. DoDestroy() and the first showing are
 * each guarded by a flag, so their work happens once.
 */
#include "controls/Form.h"

#include <QCloseEvent>
#include <QPoint>
#include <QVariant>

#include "bitmap/Exceptions.h"
#include "controls/Clickable.h"
#include "controls/EventDispatch.h"
#include "controls/Shortcut.h"
#include "controls/WindowPlacement.h"

namespace {

// The handler the object's event property names, or none when the object has no such property.
TNotifyEvent BoundHandler(const QObject& object, const char* event,
                          const std::function<TNotifyEvent(std::string_view)>& findHandler) {
  const QVariant name = object.property(event);
  // No property means no binding, but a property whose name finds no handler throws below, so a
  // misspelt name surfaces at load.
  if (!name.isValid()) {
    return {};
  }
  const QByteArray handlerName = name.toString().toUtf8();
  TNotifyEvent handler = findHandler(
      std::string_view(handlerName.constData(), static_cast<std::size_t>(handlerName.size())));
  if (!handler) {
    throw Exception(object.objectName().toStdString() + "." + event + ": the form has no handler " +
                    handlerName.toStdString());
  }
  return handler;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::Loaded(const std::function<TNotifyEvent(std::string_view)>& findHandler) {
  for (QObject* child : findChildren<QObject*>()) {
    TNotifyEvent onClick = BoundHandler(*child, "OnClick", findHandler);
    if (!onClick) {
      continue;
    }
    // TClickable is no QObject, so qobject_cast cannot reach it; dynamic_cast crosses from the
    // QObject side of the control to its other base.
    if (auto* clickable = dynamic_cast<TClickable*>(child)) {
      clickable->SetOnClick(std::move(onClick));
    } else {
      throw Exception(child->objectName().toStdString() + " has no OnClick event");
    }
  }
  BindShortcuts(*this);
  onDestroy_ = BoundHandler(*this, "OnDestroy", findHandler);
  // Looked up before anything runs, so an unknown name throws before OnCreate has had any effect.
  const TNotifyEvent onCreate = BoundHandler(*this, "OnCreate", findHandler);

  const QVariant position = property("Position");
  if (position.isValid()) {
    move(position.toPoint());
  }
  if (onCreate) {
    DispatchEvent([&] { onCreate(this); });
  }
}

void TForm::DoDestroy() {
  if (destroyed_) {
    return;
  }
  // Set before the handler runs, so a handler that leads back here does not start itself again.
  destroyed_ = true;
  if (onDestroy_) {
    DispatchEvent([this] { onDestroy_(this); });
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // An ignored close event leaves the window open, and Closed must not be reported then.
  if (event->isAccepted()) {
    emit Closed();
  }
}

void TForm::setVisible(bool visible) {
  // Once only, as the window first reaches the screen; later the user places it.
  if (visible && !shown_ && isWindow()) {
    shown_ = true;
    // Until the window exists, move() places its frame, whose size is not known yet.
    FitIntoScreen(*this, QRect(pos(), size()));
    create();
    FitIntoScreenWhenExposed(*this);
  }
  QWidget::setVisible(visible);
}
