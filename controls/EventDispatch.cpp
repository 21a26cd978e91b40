/*
 * Runs handlers behind a barrier that turns whatever they throw into a message box, captioned with
 * a title derived from the executable's path.
 */
#include "controls/EventDispatch.h"

#include <new>

#include <QCoreApplication>
#include <QFileInfo>

#include "bitmap/Exceptions.h"
#include "controls/MessageDialog.h"

QString DefaultTitle(const QString& programPath) {
  QString title = QFileInfo(programPath).fileName();
  // "/opt/FlipSide.x86.bin" is cut to "FlipSide", then becomes "Flipside".
  const qsizetype dot = title.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    title.truncate(dot);
  }
  return title.left(1) + title.mid(1).toLower();
}

QString ApplicationTitle() {
  return DefaultTitle(QCoreApplication::applicationFilePath());
}

void ShowException(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  // "Disk full" gains a full stop; text ending in "." or "!" stays as it is.
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) {
    text += QLatin1Char('.');
  }
  ShowMessageBox(ApplicationTitle(), text, QMessageBox::Critical);
}

void DispatchEvent(const std::function<void()>& handler) noexcept {
  // The outer try covers the catch blocks below: an exception leaving this noexcept function would
  // end the program.
  try {
    try {
      handler();
    } catch (const std::bad_alloc&) {
      // Caught ahead of std::exception, its base, so that the message is EOutOfMemory's own.
      ShowException(EOutOfMemory());
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      ShowException(Exception("Unknown error"));
    }
  } catch (...) {
    // The display itself failed, most likely for want of memory; there is nothing left to
    // show, and the loop must go on.
  }
}
