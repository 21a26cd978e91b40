#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

class TThumbnailLabel;

// The preview pane of the file chooser: the chosen file's picture fitted into the pane with
// its proportions kept, and its size below. Windows bitmaps are sampled by the program's own
// reader (SampleBmpFile), so the pane shows what "Load" would, each pixel the average of what
// it covers, reading only what the pane needs. A file that Load refuses (any other type, or a
// bitmap it cannot read) shows what Qt's readers make of it, if anything, with a note that it
// cannot be loaded.
class TPreviewPane : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewPane(QWidget* parent = nullptr);

  void ShowFile(const QString& path);

  // What the pane shows now, for the tests: the fitted picture (null when none) and the line
  // of text below it.
  QImage ShownImage() const { return shown_; }
  QString Note() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowFileContents(const QString& path);
  // `description` is what a screen reader says of the picture, by default its size.
  void ShowPicture(const QImage& picture, const QString& note, const QString& description = {});
  void Fit();
  QSize Box() const;

  // A Windows bitmap shown is sampled again for a pane of another size; other pictures are
  // kept whole and fitted.
  QString bitmapPath_;
  QSize sampledBox_;
  QImage picture_;
  QImage shown_;
  TThumbnailLabel* view_;
  QLabel* note_;
};
