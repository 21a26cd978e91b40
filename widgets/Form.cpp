#include "widgets/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QShowEvent>
#include <QVariant>

#include "bitmap/Exceptions.h"
#include "widgets/Application.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/WindowPlacement.h"

namespace {

// The handler the object's event property names, or none when the object has no such property.
TNotifyEvent BoundHandler(const QObject& object, const char* event,
                          const std::function<TNotifyEvent(std::string_view)>& findHandler) {
  const QVariant name = object.property(event);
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
    if (auto* button = qobject_cast<TButton*>(child)) {
      button->SetOnClick(std::move(onClick));
    } else if (auto* checkBox = qobject_cast<TCheckBox*>(child)) {
      checkBox->SetOnClick(std::move(onClick));
    } else {
      throw Exception(child->objectName().toStdString() + " has no OnClick event");
    }
  }
  onDestroy_ = BoundHandler(*this, "OnDestroy", findHandler);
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
  destroyed_ = true;
  if (onDestroy_) {
    DispatchEvent([this] { onDestroy_(this); });
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) {
    emit Closed();
  }
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once only, before the window reaches the screen; later the user places it. A maximised or
  // minimised start leaves the placing to the window system.
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    FitIntoScreen();
  }
}

void TForm::FitIntoScreen() {
  if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
    return;
  }
  // Until the window is on the screen, its frame is to go where move() put the window's
  // top-left corner; the frame's thickness is known by now where the window system draws one.
  const QSize border = frameGeometry().size() - size();
  const QRect frame(geometry().topLeft(), size() + border);
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) {
    screen = this->screen();
  }
  if (screen == nullptr) {
    return;
  }
  const QRect fitted = FitFrame(frame, minimumSize() + border, screen->availableGeometry());
  if (fitted.size() != frame.size()) {
    resize(fitted.size() - border);
  }
  if (fitted.topLeft() != frame.topLeft()) {
    move(fitted.topLeft());
  }
}
