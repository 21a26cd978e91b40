#include "ui/main.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <chrono>

#include "bmp/LoadFromFile.h"
#include "chooser/OpenPictureDialog.h"
#include "controls/Announcement.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "controls/EventDispatch.h"
#include "controls/MessageDialog.h"
#include "controls/Panel.h"
#include "controls/WaitCursor.h"
#include "imaging/ImgFlip.h"
#include "ui_main.h"
#include "view/Image.h"
#include "view/PictureDescription.h"

TMainForm* MainForm = nullptr;

namespace {

// The longest the idle work that readies storage for the next command runs at a time, so
// that the window keeps answering.
constexpr std::chrono::milliseconds kReadySlice(8);

// The handlers by the names the form description binds them to.
constexpr THandler<TMainForm> kHandlers[] = {
    {"FormCreate", &TMainForm::FormCreate},
    {"FormDestroy", &TMainForm::FormDestroy},
    {"btnLoadClick", &TMainForm::btnLoadClick},
    {"btnFlipVClick", &TMainForm::btnFlipVClick},
    {"btnFlipHClick", &TMainForm::btnFlipHClick},
    {"btnRotateClick", &TMainForm::btnRotateClick},
    {"chbStretchClick", &TMainForm::chbStretchClick},
    {"chbCenterClick", &TMainForm::chbCenterClick},
};

// The local file a drag brings, or an empty string when it brings none.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
    return {};
  }
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TForm(parent), form_(std::make_unique<Ui::TMainForm>()) {
  form_->setupUi(this);
  Panel1 = form_->Panel1;
  Panel2 = form_->Panel2;
  btnLoad = form_->btnLoad;
  btnFlipV = form_->btnFlipV;
  btnFlipH = form_->btnFlipH;
  btnRotate = form_->btnRotate;
  Image1 = form_->Image1;
  chbStretch = form_->chbStretch;
  chbCenter = form_->chbCenter;
  OpenPictureDialog1 = form_->OpenPictureDialog1;
  // The strip's controls keep their designed places, so the window gets no shorter than the
  // lowest of them inside the strip's bevel, and no narrower than the strip beside a picture
  // area as wide again.
  setMinimumSize(2 * Panel1->width(), Panel1->childrenRect().bottom() + 1 + TPanel::kBevelWidth);
  readyStorage_.setInterval(0);
  connect(&readyStorage_, &QTimer::timeout, this, [this] {
    // The stretched picture's scaling, under the wait cursor, goes first: readying storage
    // in turns with its slices made it half as long again, or longer.
    if (Image1->Rescaling()) {
      return;
    }
    if (Image1->Picture().Bitmap().PrepareForTransform(kReadySlice)) {
      readyStorage_.stop();
    }
  });
  Loaded(*this, kHandlers);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(QObject*) {
  WorkBitmap = std::make_unique<TBitmap>();
}

void TMainForm::FormDestroy(QObject*) {
  readyStorage_.stop();
  WorkBitmap.reset();
}

void TMainForm::btnLoadClick(QObject*) {
  if (!OpenPictureDialog1->Execute()) {
    return;
  }
  LoadPicture(OpenPictureDialog1->FileName());
}

void TMainForm::btnFlipVClick(QObject*) {
  TransformPicture(FlipLeftRight, TPictureChange::kFlipLeftRight);
}

void TMainForm::btnFlipHClick(QObject*) {
  TransformPicture(FlipTopBottom, TPictureChange::kFlipTopBottom);
}

void TMainForm::btnRotateClick(QObject*) {
  TransformPicture(RotateCounterClockwise, TPictureChange::kRotateCounterClockwise);
}

void TMainForm::chbStretchClick(QObject*) {
  Image1->SetStretch(chbStretch->isChecked());
}

void TMainForm::chbCenterClick(QObject*) {
  Image1->SetCenter(chbCenter->isChecked());
}

void TMainForm::LoadPicture(const QString& path) {
  bool loaded = false;
  try {
    const TWaitCursor waiting;
    LoadFromFile(*WorkBitmap, QFile::encodeName(path).toStdString());
    loaded = true;
  } catch (...) {
    // Whatever went wrong, the user hears the one thing they can act on; the reader has left
    // WorkBitmap as it was. The wait cursor went with the try block.
    MessageDlg(QStringLiteral("You can only load Bitmaps (*.BMP) files"), TMsgDlgType::mtError);
  }
  const TWaitCursor waiting;
  Image1->Picture().AssignBitmap(*WorkBitmap);
  ReadyNextCommand();
  // A failed load has said all there is in its message.
  if (loaded) {
    AnnouncePicture();
  }
}

// Nothing is caught: a transform raises before it changes anything, so on an error the
// picture is untouched, WorkBitmap still equals it, and the error display shows the message.
template <class TTransform>
void TMainForm::TransformPicture(TTransform transform, TPictureChange change) {
  const TWaitCursor waiting;
  WorkBitmap->Assign(Image1->Picture().Bitmap());
  transform(*WorkBitmap);
  Image1->Picture().AssignBitmap(*WorkBitmap, change);
  ReadyNextCommand();
  AnnouncePicture();
}

// A command on the picture shown takes new storage of its size (a mirror's private copy) or
// its quarter turn's; storage the process has never used costs a page fault per page, several
// times the command itself, so it is readied while the user looks.
void TMainForm::ReadyNextCommand() {
  readyStorage_.start();
}

// The picture is not in the Tab order, so a screen reader would not present its new
// description: the result is announced wherever the focus is.
void TMainForm::AnnouncePicture() {
  Announce(*this, DescribePicture(Image1->Picture().Bitmap()));
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) {
    return;
  }
  event->acceptProposedAction();
  // The load may show a modal message; it runs once the drop has been answered, so that the
  // program the file came from is not left waiting.
  QMetaObject::invokeMethod(
      this, [this, path] { DispatchEvent([this, &path] { LoadPicture(path); }); },
      Qt::QueuedConnection);
}
