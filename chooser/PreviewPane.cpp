#include "chooser/PreviewPane.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "bitmap/RowConversion.h"
#include "bmp/BmpSampler.h"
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

// Why Load refuses a file, as the note says it.
QString RefusalNote(const TBmpSample& sample) {
  if (sample.kind == TBmpSample::TKind::kNotBitmap) {
    return QStringLiteral("Cannot be loaded: not a bitmap");
  }
  return sample.unreadable ? QStringLiteral("Cannot be loaded: the file cannot be read")
                           : QStringLiteral("Cannot be loaded: damaged or unsupported bitmap");
}

// The picture Qt's readers find in a file's bytes, if any: by what they hold, then, for types
// that hold no sign of their own, by the name's extension.
QImage ReadersPicture(const std::vector<std::uint8_t>& bytes, const QString& path) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<qsizetype>(bytes.size()));
  for (const QByteArray& format : {QByteArray(), QFileInfo(path).suffix().toLatin1()}) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && qint64{size.width()} * size.height() > kMaxReaderPixels) {
      return {};
    }
    const QImage picture = reader.read();
    if (!picture.isNull()) {
      return picture;
    }
  }
  return {};
}

// The sample's picture averaged into its fitted size, the way the stretched view reduces, in
// Qt's layout: RGB32 where the picture has no alpha.
QImage FittedPicture(const TBmpSample& sample) {
  const TRowConverter converter(sample.picture);
  const QImage fitted =
      ScaledToQImage(sample.picture, converter, QSize(sample.fitWidth, sample.fitHeight));
  return converter.HasAlpha() ? fitted : fitted.convertToFormat(QImage::Format_RGB32);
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
  // A long note wraps within the pane's width rather than widening the pane, and the list.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
  // Only the sampler opens the file, the way Load does; other readers get the bytes it read.
  const TBmpSample sample = SampleBmpFile(QFile::encodeName(path).toStdString(),
                                          sampledBox_.width(), sampledBox_.height());
  switch (sample.kind) {
    case TBmpSample::TKind::kNotBitmap:
    case TBmpSample::TKind::kRefused: {
      // What cannot be loaded shows what other readers make of it, and says so.
      const QImage picture = ReadersPicture(sample.bytes, path);
      const QString note = RefusalNote(sample);
      ShowPicture(picture, note, DescribePicture(picture) + QStringLiteral(". ") + note);
      break;
    }
    case TBmpSample::TKind::kEmpty:
      ShowPicture({}, QStringLiteral("Empty picture"));
      break;
    case TBmpSample::TKind::kPastBudget:
      ShowPicture({}, QStringLiteral("No preview"));
      break;
    case TBmpSample::TKind::kSampled:
      ShowPicture(FittedPicture(sample), SizeNote(QSize(sample.width, sample.height)),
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
