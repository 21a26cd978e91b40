/*
 * Shows modal message boxes that centre themselves as they appear. MessageDlg gets a caption and
 * icon from KindOf and passes them to ShowMessageBox, which blocks in exec, so the box can live on
 * the stack.
 */
#include "widgets/MessageDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

namespace {

// A message box that places itself in the middle of the screen the active window is on, once
// its size is known.
class TCentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    // The base class settles the box's size here, so centring has to come after it.
    QMessageBox::showEvent(event);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* active = QApplication::activeWindow()) {
      screen = active->screen();
    }
    if (screen != nullptr) {
      QRect frame = frameGeometry();
      // A 400 by 200 frame on a 1920 by 1080 screen at the origin lands at (760, 440).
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
  // Reached only by a value outside the enumerators, which is shown as an error.
  return {"Error", QMessageBox::Critical};
}

}  // namespace

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  TCentredMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void MessageDlg(const QString& text, TMsgDlgType type) {
  const TKind kind = KindOf(type);
  ShowMessageBox(QString::fromLatin1(kind.caption), text, kind.icon);
}
