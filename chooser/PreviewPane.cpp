#include "chooser/PreviewPane.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QVBoxLayout>

#include "bitmap/RowConversion.h"
#include "chooser/ThumbnailLabel.h"
#include "view/PictureDescription.h"
#include "view/QtImage.h"

namespace {

constexpr int kPaneSize = 200;
// Other picture types are read whole by Qt; larger ones get no preview.
constexpr qint64 kMaxReaderPixels = qint64{4096} * 4096;

QString SizeNote(QSize size) {
  return QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}

QImage ToImage(const TBitmap& picture) {
  return PartToQImage(picture, TRowConverter(picture),
                      QRect(0, 0, picture.Width(), picture.Height()));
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
  sampledBox_ = Box();
  const TBmpSample sample = SampleBmpFile(QFile::encodeName(path).toStdString(),
                                          sampledBox_.width(), sampledBox_.height());
  if (sample.kind == TBmpSample::TKind::kNotBitmap) {
    ShowReadersPicture(path);
    return;
  }
  ShowBitmapSample(path, sample);
}

void TPreviewPane::ShowReadersPicture(const QString& path) {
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

void TPreviewPane::ShowBitmapSample(const QString& path, const TBmpSample& sample) {
  switch (sample.kind) {
    case TBmpSample::TKind::kNotBitmap:
    case TBmpSample::TKind::kRefused:
      ShowPicture({}, QStringLiteral("Not a bitmap that can be loaded"));
      break;
    case TBmpSample::TKind::kEmpty:
      ShowPicture({}, QStringLiteral("Empty picture"));
      break;
    case TBmpSample::TKind::kPastBudget:
      ShowPicture({}, QStringLiteral("No preview"));
      break;
    case TBmpSample::TKind::kSampled:
      ShowPicture(ToImage(sample.picture), SizeNote(QSize(sample.width, sample.height)),
                  DescribePicture(sample.width, sample.height, sample.format, sample.alpha,
                                  sample.bitsPerPixel));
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
