#pragma once

#include <cstdint>
#include <memory>

#include <QString>
#include <QTimer>

#include "bitmap/Bitmap.h"
#include "controls/Form.h"

class QDragEnterEvent;
class QDropEvent;
class QObject;
class QWidget;
class TButton;
class TCheckBox;
class TImage;
class TOpenPictureDialog;
class TPanel;
enum class TPictureChange : std::uint8_t;

namespace Ui {
class TMainForm;
}

// The program's one window: the picture on the left, the commands in a strip on the right.
// Every change to the picture goes through WorkBitmap: a command copies the picture into it,
// changes it, and copies it back.
class TMainForm : public TForm {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Built and owned by the form from its description (main.ui).
  TPanel* Panel1;
  TPanel* Panel2;
  TButton* btnLoad;
  TButton* btnFlipV;
  TButton* btnFlipH;
  TButton* btnRotate;
  TImage* Image1;
  TCheckBox* chbStretch;
  TCheckBox* chbCenter;
  TOpenPictureDialog* OpenPictureDialog1;

  void FormCreate(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void btnLoadClick(QObject* Sender);
  void btnFlipVClick(QObject* Sender);
  void btnFlipHClick(QObject* Sender);
  void btnRotateClick(QObject* Sender);
  void chbStretchClick(QObject* Sender);
  void chbCenterClick(QObject* Sender);

 protected:
  // A file dropped onto the window loads as if picked in the file chooser.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void LoadPicture(const QString& path);
  template <class TTransform>
  void TransformPicture(TTransform transform, TPictureChange change);
  void ReadyNextCommand();
  void AnnouncePicture();

  std::unique_ptr<TBitmap> WorkBitmap;
  // Readies, in the idle time after the picture changes, the storage the next command's
  // picture will take, a slice at a time, once the stretched picture is scaled.
  QTimer readyStorage_;
  std::unique_ptr<Ui::TMainForm> form_;
};

// The program's one main window, set when the application creates it.
extern TMainForm* MainForm;
