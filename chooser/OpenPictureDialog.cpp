#include "chooser/OpenPictureDialog.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QWidget>

#include "chooser/PreviewPane.h"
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

// The widest of the texts, as a cell of the view shows them whole.
int CellWidth(const QTreeView& view, const QStringList& texts) {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  int width = 0;
  for (const QString& text : texts) {
    option.text = text;
    width = std::max(
        width,
        view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width());
  }
  return width;
}

// What the detail view's size, type and date columns can hold, in the forms Qt's file model
// writes them: the system locale's data sizes and short dates, the picture types' names.
QStringList SizeSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  for (qint64 unit = 1; unit <= (qint64{1} << 40); unit <<= 10) {
    samples << locale.formattedDataSize(unit * 1023 + unit / 1024 * 1000);
  }
  return samples;
}

QStringList TypeSamples(const QStringList& filter) {
  QStringList samples{QCoreApplication::translate("QAbstractFileIconProvider", "Folder")};
  const QMimeDatabase types;
  const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
  for (const QString& entry : filter) {
    for (const QRegularExpressionMatch& match : extension.globalMatch(entry)) {
      samples << types
                     .mimeTypeForFile(QStringLiteral("a.") + match.captured(1),
                                      QMimeDatabase::MatchExtension)
                     .comment();
    }
  }
  return samples;
}

QStringList DateSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  for (int month = 1; month <= 12; ++month) {
    samples << locale.toString(QDateTime(QDate(2028, month, 28), QTime(23, 58, 58)),
                               QLocale::ShortFormat);
  }
  return samples;
}

// Qt's dialog in its "existing file" mode refuses a typed name until it names an existing file
// exactly, so it runs in its "any file" mode and checks the name itself once it is resolved.
class TPictureFileDialog : public QFileDialog {
 public:
  TPictureFileDialog(QWidget* parent, QString defaultExt)
      : QFileDialog(parent),
        defaultExt_(std::move(defaultExt)),
        nameField_(findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    setFileMode(QFileDialog::AnyFile);
    AddPreview();
  }

  // The file the user picked, once the dialog is accepted.
  QString ChosenFile() const { return chosen_; }

 protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (!event->spontaneous()) {
      FitDetailView();
    }
  }

  void accept() override {
    const QString typed = TypedPath();
    if (typed.isEmpty()) {
      QFileDialog::accept();
      return;
    }
    if (QFileInfo(typed).isDir()) {
      // The folder opens, and the field is free for the next name.
      setDirectory(QFileInfo(typed).absoluteFilePath());
      nameField_->clear();
      return;
    }
    const QString resolved = ResolveTypedPath(typed, defaultExt_);
    if (!QFileInfo(resolved).isFile()) {
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("%1\nFile not found.\nCheck the file name and try again.")
                               .arg(nameField_->text().trimmed()));
      return;
    }
    chosen_ = resolved;
    QDialog::accept();
  }

 private:
  // The path the name field means. It shows the name of the file selected in the list, which
  // may lie in another folder than the one shown when a whole path was typed; any other text
  // is relative to the folder shown, "~" being the home folder. Qt's own choice would prefer
  // a selection the text no longer names.
  QString TypedPath() const {
    const QString text = nameField_ != nullptr ? nameField_->text().trimmed() : QString();
    if (text.isEmpty()) {
      return {};
    }
    const QStringList selected = selectedFiles();
    if (selected.size() == 1 && QFileInfo(selected.front()).fileName() == text) {
      return selected.front();
    }
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
      return QDir::home().filePath(text.mid(2));
    }
    return directory().filePath(text);
  }

  // Gives the detail view's size, type and date columns room for what they show, and the
  // dialog the width to show every column whole beside the preview pane, as far as the screen
  // allows. Runs once the dialog is laid out, before it reaches the screen.
  void FitDetailView() {
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    const QScreen* screen = this->screen();
    if (view == nullptr || screen == nullptr) {
      return;
    }
    QHeaderView* header = view->header();
    const QStringList samples[] = {SizeSamples(), TypeSamples(nameFilters()), DateSamples()};
    // Room for the vertical scroll bar too, which a folder of many files brings.
    int needed = header->sectionSize(0) +
                 view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int column = 1; column <= 3 && column < header->count(); ++column) {
      const int width =
          std::max(header->sectionSizeHint(column), CellWidth(*view, samples[column - 1]));
      header->resizeSection(column, width);
      needed += width;
    }
    const QRect area = screen->availableGeometry();
    const QSize border = frameGeometry().size() - size();
    const QPoint place = geometry().topLeft();  // where the frame is to go, as for a form
    const int before = width();
    // The view's share of each step depends on the splitter and the grid around it.
    for (int step = 0; step < 3; ++step) {
      const int missing = needed - view->viewport()->width();
      const int room = area.width() - border.width() - width();
      if (missing <= 0 || room <= 0) {
        break;
      }
      resize(width() + std::min(missing, room), height());
    }
    // Grown about its middle, and kept on the screen.
    FitIntoScreen(*this, QRect(place - QPoint((width() - before) / 2, 0), size() + border));
    FitIntoScreenWhenExposed(*this);
  }

  void AddPreview() {
    auto* preview = new TPreviewPane(this);
    // Qt's own dialog lays itself out in a grid; the pane takes a column of its own at the
    // right.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    }
    // Clicks and arrow keys make a file current; a typed name only changes the name field,
    // which also follows the clicks.
    connect(this, &QFileDialog::currentChanged, preview, &TPreviewPane::ShowFile);
    if (nameField_ != nullptr) {
      connect(nameField_, &QLineEdit::textChanged, preview, [this, preview] {
        const QString typed = TypedPath();
        preview->ShowFile(typed.isEmpty() ? QString() : ResolveTypedPath(typed, defaultExt_));
      });
    }
  }

  QString defaultExt_;
  QLineEdit* nameField_;
  QString chosen_;
};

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
  // Room for the list and the preview side by side.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 480)));
  if (!fileName_.isEmpty()) {
    dialog.selectFile(fileName_);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenFile().isEmpty()) {
    return false;
  }
  fileName_ = dialog.ChosenFile();
  return true;
}
