#include "chooser/PreviewPane.h"

#include <exception>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QVBoxLayout>

#include "chooser/BmpThumbnail.h"
#include "chooser/ThumbnailLabel.h"
#include "view/PictureDescription.h"

namespace {

constexpr int kPaneSize = 200;
// Other picture types are read whole by Qt; larger ones get no preview.
constexpr qint64 kMaxReaderPixels = qint64{4096} * 4096;

bool StartsAsBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray signature = file.read(2);
  return signature == "BM" || signature == "BA";  // a bitmap, or an OS/2 array of them
}

QString SizeNote(QSize size) {
  return QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}

}  // namespace

TPreviewPane::TPreviewPane(QWidget* parent)
    : QWidget(parent), view_(new TThumbnailLabel(this)), note_(new QLabel(this)) {
  setObjectName(QStringLiteral("PreviewPane"));
  setAccessibleName(QStringLiteral("Preview"));
  view_->setAlignment(Qt::AlignCenter);
  view_->setMinimumSize(kPaneSize, kPaneSize);
  view_->setFrameShape(QFrame::StyledPanel);
  view_->setAccessibleName(QStringLiteral("Preview picture"));
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  // Unnamed, the note is read by its text, and a new text is announced.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addWidget(note_);
  ShowPicture({}, {});
}

QString TPreviewPane::Note() const {
  return note_->text();
}

void TPreviewPane::ShowFile(const QString& path) {
  // Called by the dialog's own signal: nothing may leave, and a file that cannot be read is no
  // error here, only something the pane says.
  try {
    ShowFileContents(path);
  } catch (...) {
    ShowPicture({}, QStringLiteral("No preview"));
  }
}

void TPreviewPane::ShowFileContents(const QString& path) {
  bitmapPath_.clear();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) {
    ShowPicture({}, {});
    return;
  }
  if (StartsAsBitmapFile(path)) {
    ShowBitmapFile(path);
    return;
  }
  QImageReader reader(path);
  const QSize size = reader.size();
  if (size.isValid() && qint64{size.width()} * size.height() > kMaxReaderPixels) {
    ShowPicture({}, QStringLiteral("No preview"));
    return;
  }
  const QImage picture = reader.read();
  if (picture.isNull()) {
    ShowPicture({}, QStringLiteral("No preview"));
  } else {
    ShowPicture(picture, SizeNote(picture.size()));
  }
}

void TPreviewPane::ShowBitmapFile(const QString& path) {
  TBmpThumbnail thumbnail;
  try {
    sampledBox_ = Box();
    thumbnail = ReadBmpThumbnail(QFile::encodeName(path).toStdString(), sampledBox_);
  } catch (const std::exception&) {
    ShowPicture({}, QStringLiteral("Not a bitmap that can be loaded"));
    return;
  }
  switch (thumbnail.result) {
    case TBmpThumbnail::TResult::kEmpty:
      ShowPicture({}, QStringLiteral("Empty picture"));
      break;
    case TBmpThumbnail::TResult::kOverBudget:
      ShowPicture({}, QStringLiteral("No preview"));
      break;
    case TBmpThumbnail::TResult::kPicture:
      ShowPicture(thumbnail.image, SizeNote(thumbnail.pictureSize), thumbnail.description);
      bitmapPath_ = path;
      break;
  }
}

void TPreviewPane::ShowPicture(const QImage& picture, const QString& note,
                               const QString& description) {
  picture_ = picture;
  note_->setText(note);
  view_->setAccessibleDescription(description.isEmpty() ? DescribePicture(picture) : description);
  Fit();
}

void TPreviewPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!bitmapPath_.isEmpty() && Box() != sampledBox_) {
    ShowFile(bitmapPath_);
    return;
  }
  Fit();
}

QSize TPreviewPane::Box() const {
  return view_->contentsRect().size() * view_->devicePixelRatioF();
}

void TPreviewPane::Fit() {
  const QSize box = Box();
  if (picture_.isNull() || box.isEmpty()) {
    shown_ = QImage();
    view_->clear();
    return;
  }
  // Small pictures are enlarged by whole pixels, large ones reduced smoothly.
  const bool reduce = picture_.width() > box.width() || picture_.height() > box.height();
  shown_ = picture_.scaled(box, Qt::KeepAspectRatio,
                           reduce ? Qt::SmoothTransformation : Qt::FastTransformation);
  QPixmap pixmap = QPixmap::fromImage(shown_);
  pixmap.setDevicePixelRatio(view_->devicePixelRatioF());
  view_->setPixmap(pixmap);
}
