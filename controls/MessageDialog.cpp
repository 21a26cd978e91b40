#include "controls/MessageDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include "controls/DialogFrame.h"
#include "controls/Modal.h"

namespace {

// The window a message belongs to: the modal dialog open now, else the active window, else
// the program's own main window. The box stays above it and goes with it; without a parent a
// compositor may put the box behind the window it blocks.
QWidget* MessageParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    return modal;
  }
  if (QWidget* active = QApplication::activeWindow()) {
    return active;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowType() == Qt::Window) {
      return window;
    }
  }
  return nullptr;
}

// Whether the program may place its own windows. Wayland leaves that to the compositor, which
// centres a box on its parent.
bool CanPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A message box that places itself in the middle of the screen its window is on, once its size
// is known.
class TCentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!CanPlaceWindows()) {
      return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* owner = parentWidget()) {
      screen = owner->screen();
    }
    if (screen != nullptr) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->geometry().center());
      move(frame.topLeft());
    }
  }
};

struct TKind {
  const char* caption;
  QMessageBox::Icon icon;
};

TKind KindOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return {"Warning", QMessageBox::Warning};
    case TMsgDlgType::mtError:
      return {"Error", QMessageBox::Critical};
    case TMsgDlgType::mtInformation:
      return {"Information", QMessageBox::Information};
    case TMsgDlgType::mtConfirmation:
      return {"Confirm", QMessageBox::Question};
  }
  return {"Error", QMessageBox::Critical};
}

}  // namespace

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  TCentredMessageBox box(icon, caption, text, QMessageBox::Ok, MessageParent());
  box.setWindowModality(Qt::ApplicationModal);
  SetDialogFrame(box);  // after the modality, which gives the box Qt's default hints again
  ExecModal(box);
}

void MessageDlg(const QString& text, TMsgDlgType type) {
  const TKind kind = KindOf(type);
  ShowMessageBox(QString::fromLatin1(kind.caption), text, kind.icon);
}
