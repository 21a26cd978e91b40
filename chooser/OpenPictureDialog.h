#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The file chooser for pictures: Qt's own (never the desktop's) open-file dialog with a
// preview pane. Its file types are, by default, "All" the picture types below, then
// "Bitmaps", "Icons", "Enhanced Metafiles" and "Metafiles". A name typed without an extension
// gets DefaultExt, and a typed extension matches whatever its case on disk, so that typing
// "photo" finds "photo.bmp".
class TOpenPictureDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)

 public:
  // The owner's window, when it has one, is the dialog's parent.
  explicit TOpenPictureDialog(QObject* owner = nullptr);

  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }

  // Qt name filters, such as "Bitmaps (*.bmp)".
  QStringList Filter() const { return filter_; }
  void SetFilter(const QStringList& filter) { filter_ = filter; }

  // The file picked last; the next run starts in its folder with it selected.
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }

  // Runs the dialog modally; true when the user picked a file, false when they cancelled.
  // Either way it returns with the focus back where it was, on the control that opened it.
  bool Execute();

 private:
  QString defaultExt_;
  QStringList filter_;
  QString fileName_;
};
