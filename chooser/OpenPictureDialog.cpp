#include "chooser/OpenPictureDialog.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include "chooser/DetailColumns.h"
#include "chooser/NameIconProvider.h"
#include "chooser/PreviewPane.h"
#include "chooser/TrimmedNameFilter.h"
#include "controls/DialogFrame.h"
#include "controls/MessageDialog.h"
#include "controls/Modal.h"
#include "controls/WindowPlacement.h"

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
// exactly, so it runs in its "any file" mode and checks the name itself once it is resolved.
class TPictureFileDialog : public QFileDialog {
 public:
  // `icons` must outlive the dialog.
  TPictureFileDialog(QWidget* parent, QString defaultExt, TNameIconProvider& icons)
      : QFileDialog(parent),
        defaultExt_(std::move(defaultExt)),
        nameField_(findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    // Lists by names only: only the preview reads a file, and only a regular one.
    setIconProvider(&icons);
    // Files whose names match a type with the spaces at their ends trimmed list too.
    if (auto* model = findChild<QFileSystemModel*>()) {
      model->setNameFilterDisables(true);
      setProxyModel(new TTrimmedNameFilter(this));
    }
    setFileMode(QFileDialog::AnyFile);
    SetDialogFrame(*this);
    AddPreview();
  }

  // The file the user picked, once the dialog is accepted.
  QString ChosenFile() const { return chosen_; }

  // Starts in the file's folder with the file selected; once the folder is listed, the file is
  // made current, scrolled into view and previewed.
  void Preselect(const QString& path) {
    selectFile(path);
    auto* model = findChild<QFileSystemModel*>();
    if (model == nullptr) {
      return;
    }
    preselected_ = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    connect(model, &QFileSystemModel::directoryLoaded, this, [this, folder](const QString& loaded) {
      if (!preselected_.isEmpty() && QDir(loaded) == QDir(folder)) {
        ShowPreselected();
      }
    });
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (!event->spontaneous()) {
      FitDetailView();
    }
  }

  void resizeEvent(QResizeEvent* event) override {
    QFileDialog::resizeEvent(event);
    ShareColumns();
  }

  void accept() override {
    const QString resolved = TypedTarget();
    if (resolved.isEmpty()) {
      QFileDialog::accept();
      return;
    }
    if (QFileInfo(resolved).isDir()) {
      // The folder opens, and the field is free for the next name.
      setDirectory(QFileInfo(resolved).absoluteFilePath());
      nameField_->clear();
      return;
    }
    if (!QFileInfo(resolved).isFile()) {
      ShowMessageBox(windowTitle(),
                     QStringLiteral("%1\nFile not found.\nCheck the file name and try again.")
                         .arg(nameField_->text().trimmed()),
                     QMessageBox::Warning);
      return;
    }
    chosen_ = resolved;
    QDialog::accept();
  }

  // Enter in the name field closes the dialog while its completion list is still open. The
  // list goes first: were the dialog to go before it, the window manager's handing the focus
  // back to the window behind could arrive while Qt still holds the keyboard for the list,
  // and Qt drops an activation that comes then, leaving the window without focus.
  void done(int result) override {
    if (nameField_ != nullptr && nameField_->completer() != nullptr) {
      nameField_->completer()->popup()->hide();
    }
    QFileDialog::done(result);
  }

 private:
  // The file or folder the name field means, whether it exists or not: the name as typed
  // where that finds one (with the default extension and any case of extension, as
  // ResolveTypedPath allows), otherwise the name trimmed of the spaces at its ends. Empty for
  // an empty field.
  QString TypedTarget() const {
    const QString text = nameField_ != nullptr ? nameField_->text() : QString();
    const QString trimmed = text.trimmed();
    for (const QString& name : {text, trimmed}) {
      const QString path = PathOf(name);
      if (path.isEmpty()) {
        continue;
      }
      const QString resolved = ResolveTypedPath(path, defaultExt_);
      if (name == trimmed || QFileInfo::exists(resolved)) {
        return resolved;
      }
    }
    return {};
  }

  // The path a name means. The name field shows the name of the file selected in the list,
  // which may lie in another folder than the one shown when a whole path was typed; any other
  // name is relative to the folder shown, "~" being the home folder. Qt's own choice would
  // prefer a selection the text no longer names.
  QString PathOf(const QString& name) const {
    if (name.isEmpty()) {
      return {};
    }
    const QStringList selected = selectedFiles();
    if (selected.size() == 1 && QFileInfo(selected.front()).fileName() == name) {
      return selected.front();
    }
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
      return QDir::home().filePath(name.mid(2));
    }
    return directory().filePath(name);
  }

  // Gives the dialog the width to show every column of the detail view whole beside the
  // preview pane, as far as the screen allows, and the columns their shares of what there is.
  // Runs once the dialog is laid out, before it reaches the screen.
  void FitDetailView() {
    view_ = findChild<QTreeView*>(QStringLiteral("treeView"));
    const QScreen* screen = this->screen();
    if (view_ == nullptr || screen == nullptr) {
      return;
    }
    columns_.emplace(*view_, nameFilters());
    const QRect area = screen->availableGeometry();
    const QSize border = frameGeometry().size() - size();
    const QPoint place = geometry().topLeft();  // where the frame is to go, as for a form
    const int before = width();
    // The view's share of each step depends on the splitter and the grid around it.
    for (int step = 0; step < 3; ++step) {
      const int missing = columns_->NeededWidth() - view_->maximumViewportSize().width();
      const int room = area.width() - border.width() - width();
      if (missing <= 0 || room <= 0) {
        break;
      }
      resize(width() + std::min(missing, room), height());
    }
    // Grown about its middle, and kept on the screen.
    FitIntoScreen(*this, QRect(place - QPoint((width() - before) / 2, 0), size() + border));
    FitIntoScreenWhenExposed(*this);
    // The columns follow the dialog's width until the user sizes one.
    QHeaderView* header = view_->header();
    connect(header, &QHeaderView::sectionResized, this, [this, header] {
      if (!sharing_ && header->underMouse() && QGuiApplication::mouseButtons() != Qt::NoButton) {
        columnsSized_ = true;
      }
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
            [this] { columnsSized_ = true; });
    ShareColumns();
  }

  void ShareColumns() {
    if (columns_ && view_ != nullptr && !columnsSized_) {
      sharing_ = true;
      columns_->Share(*view_);
      sharing_ = false;
    }
  }

  void ShowPreselected() {
    auto* model = findChild<QFileSystemModel*>();
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
    const QString path = std::exchange(preselected_, QString());
    if (model == nullptr || list == nullptr || tree == nullptr || TypedTarget() != path) {
      return;  // the user has moved on
    }
    // The model sorts what it lists a moment later, which would move the file out of view:
    // it sorts now, as the views show it.
    model->sort(tree->header()->sortIndicatorSection(), tree->header()->sortIndicatorOrder());
    const QModelIndex index = model->index(path);
    if (!index.isValid()) {
      return;
    }
    // The two views share one selection.
    const QModelIndex shown = proxyModel() != nullptr ? proxyModel()->mapFromSource(index) : index;
    list->selectionModel()->setCurrentIndex(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(shown, QAbstractItemView::PositionAtCenter);
    tree->scrollTo(shown, QAbstractItemView::PositionAtCenter);
    findChild<TPreviewPane*>()->ShowFile(path);
  }

  void AddPreview() {
    auto* preview = new TPreviewPane(this);
    // Qt's own dialog lays itself out in a grid; the pane takes a column of its own at the
    // right.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    // Clicks and arrow keys make a file current; a typed name only changes the name field,
    // which also follows the clicks. A click does both in one turn of the event loop, and the
    // file it made current is not read again for the name it writes; a name typed later is, as
    // the file may have changed.
    connect(this, &QFileDialog::currentChanged, preview,
            [this, preview](const QString& path) { Preview(*preview, path); });
    if (nameField_ != nullptr) {
      connect(nameField_, &QLineEdit::textChanged, preview, [this, preview] {
        const QString typed = TypedTarget();
        if (typed != previewedPath_) {
          Preview(*preview, typed);
        }
      });
    }
  }

  void Preview(TPreviewPane& preview, const QString& path) {
    if (previewedPath_.isNull()) {
      QTimer::singleShot(0, this, [this] { previewedPath_ = QString(); });
    }
    previewedPath_ = path;
    preview.ShowFile(path);
  }

  QString defaultExt_;
  QLineEdit* nameField_;
  QString chosen_;
  QString previewedPath_;  // the file last previewed in this turn of the event loop
  QTreeView* view_ = nullptr;
  std::optional<TDetailColumns> columns_;
  bool sharing_ = false;
  bool columnsSized_ = false;  // by the user, who then keeps them
  QString preselected_;
};

}  // namespace

TOpenPictureDialog::TOpenPictureDialog(QObject* owner)
    : QObject(owner), filter_(DefaultPictureFilter()) {}

bool TOpenPictureDialog::Execute() {
  auto* ownerWidget = qobject_cast<QWidget*>(parent());
  TNameIconProvider icons;
  TPictureFileDialog dialog(ownerWidget != nullptr ? ownerWidget->window() : nullptr, defaultExt_,
                            icons);
  dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Open"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filter_);
  // Room for the list and the preview side by side.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 480)));
  if (!fileName_.isEmpty()) {
    dialog.Preselect(fileName_);
  }
  if (ExecModal(dialog) != QDialog::Accepted || dialog.ChosenFile().isEmpty()) {
    return false;
  }
  fileName_ = dialog.ChosenFile();
  return true;
}
