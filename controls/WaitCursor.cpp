#include "controls/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

// Override cursors stack, so that a wait inside a wait restores only its own.
TWaitCursor::TWaitCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor() {
  QGuiApplication::restoreOverrideCursor();
}
