#include "platform/OpenPictureDialog.h"

#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

#include "platform/PicturePreview.h"

namespace {

QStringList DefaultPictureFilter() {
  return {
      QStringLiteral("All (*.bmp *.ico *.emf *.wmf)"),
      QStringLiteral("Bitmaps (*.bmp)"),
      QStringLiteral("Icons (*.ico)"),
      QStringLiteral("Enhanced Metafiles (*.emf)"),
      QStringLiteral("Metafiles (*.wmf)"),
  };
}

// The file a typed path means: the path itself when it exists; otherwise the file in its
// folder with the same base name and the same extension in any case, the default extension
// standing in for a missing one. When there is none, the path as typed, for the dialog to
// report.
QString ResolveTypedPath(const QString& path, const QString& defaultExt) {
  const QFileInfo typed(path);
  if (typed.exists()) {
    return path;
  }
  const QString name = typed.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot < 0 ? name : name.left(dot);
  const QString extension = dot < 0 ? defaultExt : name.mid(dot + 1);
  if (base.isEmpty() || extension.isEmpty()) {
    return path;
  }
  const QDir folder = typed.absoluteDir();
  const QString wanted = base + QLatin1Char('.') + extension;
  if (QFileInfo(folder.filePath(wanted)).isFile()) {
    return folder.filePath(wanted);
  }
  const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& entry : entries) {
    if (entry.size() == wanted.size() && entry.startsWith(base) &&
        entry.mid(base.size()).compare(wanted.mid(base.size()), Qt::CaseInsensitive) == 0) {
      return folder.filePath(entry);
    }
  }
  return path;
}

// Qt's dialog in its "existing file" mode refuses a typed name until it names an existing file
// exactly, so it runs in its "any file" mode and this dialog checks the name itself once it is
// resolved.
class TPictureFileDialog : public QFileDialog {
 public:
  TPictureFileDialog(QWidget* parent, QString defaultExt)
      : QFileDialog(parent), defaultExt_(std::move(defaultExt)) {
    setFileMode(QFileDialog::AnyFile);
  }

 protected:
  void accept() override {
    const QStringList typed = selectedFiles();
    if (typed.size() != 1 || QFileInfo(typed.front()).isDir()) {
      QFileDialog::accept();  // a folder opens
      return;
    }
    const QString resolved = ResolveTypedPath(typed.front(), defaultExt_);
    if (!QFileInfo(resolved).isFile()) {
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("%1\nFile not found.\nCheck the file name and try again.")
                               .arg(QFileInfo(resolved).fileName()));
      return;
    }
    if (resolved != typed.front()) {
      selectFile(resolved);
    }
    QFileDialog::accept();
  }

 private:
  QString defaultExt_;
};

void AddPreview(QFileDialog& dialog, const QString& defaultExt) {
  auto* preview = new TPicturePreview(&dialog);
  // Qt's own dialog lays itself out in a grid; the pane takes a column of its own at the right.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  // A file becomes current when clicked or reached with the arrow keys; a typed name only
  // changes the name field, which also follows the clicks.
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TPicturePreview::ShowFile);
  if (auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    QObject::connect(
        nameField, &QLineEdit::textChanged, preview,
        [&dialog, preview, defaultExt](const QString& text) {
          const QString typed = text.trimmed();
          preview->ShowFile(typed.isEmpty()
                                ? QString()
                                : ResolveTypedPath(dialog.directory().filePath(typed), defaultExt));
        });
  }
}

}  // namespace

TOpenPictureDialog::TOpenPictureDialog(QObject* owner)
    : QObject(owner), filter_(DefaultPictureFilter()) {}

bool TOpenPictureDialog::Execute() {
  auto* ownerWidget = qobject_cast<QWidget*>(parent());
  TPictureFileDialog dialog(ownerWidget != nullptr ? ownerWidget->window() : nullptr, defaultExt_);
  dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Open"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filter_);
  AddPreview(dialog, defaultExt_);
  if (!fileName_.isEmpty()) {
    dialog.selectFile(fileName_);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return false;
  }
  fileName_ = dialog.selectedFiles().front();
  return true;
}
