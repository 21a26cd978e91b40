#include "controls/Button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { DoClick(this); });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // Qt's push button takes Enter only as a dialog's default button. A key held down presses
  // once: a repeated command would run on before the user sees the first one's result.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!event->isAutoRepeat()) {
      click();
    }
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}
