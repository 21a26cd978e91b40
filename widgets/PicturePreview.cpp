/*
 * Previews a picture file in a pane with a note below it. ShowFile guards ShowFileContents, which
 * picks a loader by the file's first bytes and hands the result to ShowPicture. That keeps the
 * full-size picture, sets the texts and calls Fit. Fit runs again on each resize and scales from
 * the kept picture, so repeated resizing does not add up losses.
 */
#include "widgets/PicturePreview.h"

#include <exception>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QVBoxLayout>

#include "bitmap/Bitmap.h"
#include "bmp/LoadFromFile.h"
#include "widgets/PictureDescription.h"
#include "widgets/PreviewPicture.h"
#include "widgets/QtImage.h"

namespace {

constexpr int kPaneSize = 200;

// Goes by content, not by the file's extension. A file that cannot be opened or has fewer than two
// bytes gives false and is left to QImageReader.
bool StartsAsBitmapFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(2) == "BM";
}

QString SizeNote(const QImage& picture) {
  return QStringLiteral("%1 \u00D7 %2").arg(picture.width()).arg(picture.height());
}

}  // namespace

TPicturePreview::TPicturePreview(QWidget* parent)
    : QWidget(parent), view_(new TPreviewPicture(this)), note_(new QLabel(this)) {
  setObjectName(QStringLiteral("PicturePreview"));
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

QString TPicturePreview::Note() const {
  return note_->text();
}

void TPicturePreview::ShowFile(const QString& path) {
  // Called by the dialog's own signal: nothing may leave, and a file that cannot be read is no
  // error here, only something the pane says.
  try {
    ShowFileContents(path);
  } catch (...) {
    ShowPicture({}, QStringLiteral("No preview"));
  }
}

void TPicturePreview::ShowFileContents(const QString& path) {
  const QFileInfo info(path);
  // With no path, or a folder, the pane is cleared and the note stays blank.
  if (path.isEmpty() || !info.isFile()) {
    ShowPicture({}, {});
    return;
  }
  if (StartsAsBitmapFile(path)) {
    try {
      TBitmap bitmap;
      LoadFromFile(bitmap, QFile::encodeName(path).toStdString());
      // The image may read the bitmap's own rows, but it keeps that storage alive, so it can
      // outlast the local bitmap.
      const QImage picture = ToQImage(bitmap);
      ShowPicture(picture, picture.isNull() ? QStringLiteral("Empty picture") : SizeNote(picture),
                  DescribePicture(bitmap));
    } catch (const std::exception&) {
      ShowPicture({}, QStringLiteral("Not a bitmap that can be loaded"));
    }
    return;
  }
  QImageReader reader(path);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    ShowPicture({}, QStringLiteral("No preview"));
  } else {
    ShowPicture(picture, SizeNote(picture));
  }
}

void TPicturePreview::ShowPicture(const QImage& picture, const QString& note,
                                  const QString& description) {
  picture_ = picture;
  note_->setText(note);
  // Without a description of its own, the picture is described by its size only.
  view_->setAccessibleDescription(description.isEmpty() ? DescribePicture(picture) : description);
  Fit();
}

void TPicturePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fit();
}

void TPicturePreview::Fit() {
  // In device pixels: a side of 200 at a ratio of 1.5 gives 300.
  const QSize box = view_->contentsRect().size() * view_->devicePixelRatioF();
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
  // Without the ratio, those 300 pixels would be laid out as 300 logical ones and overflow the
  // view.
  pixmap.setDevicePixelRatio(view_->devicePixelRatioF());
  view_->setPixmap(pixmap);
}
