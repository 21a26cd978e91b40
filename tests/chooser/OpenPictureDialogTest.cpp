#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <vector>

#include "chooser/OpenPictureDialog.h"
#include "chooser/PreviewPane.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"

namespace {

// Runs the dialog, lets `inDialog` work on it, and returns whether the user picked a file.
bool Execute(TOpenPictureDialog& chooser, std::function<void(QFileDialog&)> inDialog) {
  const auto ran = WhenModalOpens([inDialog](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog";
      modal->close();
      return;
    }
    inDialog(*dialog);
  });
  const bool picked = chooser.Execute();
  EXPECT_TRUE(ran->Ran());
  return picked;
}

TEST(OpenPictureDialog, IsQtsOwnDialogWithThePictureTypes) {
  TOpenPictureDialog chooser;
  Execute(chooser, [](QFileDialog& dialog) {
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.nameFilters(), (QStringList{
                                        QStringLiteral("All (*.bmp *.ico *.emf *.wmf)"),
                                        QStringLiteral("Bitmaps (*.bmp)"),
                                        QStringLiteral("Icons (*.ico)"),
                                        QStringLiteral("Enhanced Metafiles (*.emf)"),
                                        QStringLiteral("Metafiles (*.wmf)"),
                                    }));
    EXPECT_NE(dialog.findChild<TPreviewPane*>(), nullptr);
    ExpectDialogFrame(dialog.windowFlags());
    dialog.reject();
  });
}

// Where the window system minimises the chooser anyway, it goes as if cancelled, so that the
// window it blocked takes input again.
TEST(OpenPictureDialog, MinimisedItIsCancelled) {
  QTemporaryDir dir;
  TOpenPictureDialog chooser;
  chooser.SetFileName(WriteFile(dir, QStringLiteral("one.bmp"), "BM"));
  EXPECT_FALSE(Execute(chooser, [](QFileDialog& dialog) {
    dialog.windowHandle()->setWindowState(Qt::WindowMinimized);
  }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(chooser.FileName(), dir.filePath(QStringLiteral("one.bmp")));
}

TEST(OpenPictureDialog, TypedNamesFindTheirFileWhateverTheExtensionsCase) {
  QTemporaryDir dir;
  for (const char* name :
       {"photo.bmp", "scan.BMP", "Mixed.Bmp", "plain", "icon.ICO", "two.bmp", "two.BMP"}) {
    WriteFile(dir, QString::fromLatin1(name), "BM");
  }
  const struct {
    const char* typed;
    const char* picked;
  } kCases[] = {
      {"photo", "photo.bmp"},     {"scan", "scan.BMP"},     {"Mixed", "Mixed.Bmp"},
      {"photo.BMP", "photo.bmp"}, {"icon.ico", "icon.ICO"}, {"plain", "plain"},
      {"two", "two.BMP"},  // the default extension as given wins over another case
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    TOpenPictureDialog chooser;
    chooser.SetDefaultExt(QStringLiteral("BMP"));
    const QString typed = dir.filePath(QString::fromLatin1(c.typed));
    EXPECT_TRUE(
        Execute(chooser, [typed](QFileDialog& dialog) { OpenInFileDialog(&dialog, typed); }));
    EXPECT_EQ(chooser.FileName(), dir.filePath(QString::fromLatin1(c.picked)));
  }
}

TEST(OpenPictureDialog, ANameThatFindsNoFileIsReportedAndTheDialogStays) {
  QTemporaryDir dir;
  WriteFile(dir, QStringLiteral("photo.png"), "PNG");
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  auto shown = std::make_shared<TShownMessage>();
  const QString typed = dir.filePath(QStringLiteral("photo"));
  EXPECT_FALSE(Execute(chooser, [shown, typed](QFileDialog& dialog) {
    const auto answered = AnswerNextMessage(shown);
    OpenInFileDialog(&dialog, typed);
    QTRY_VERIFY(answered->Ran());
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  }));
  EXPECT_EQ(shown->text,
            typed + QStringLiteral("\nFile not found.\nCheck the file name and try again."));
  EXPECT_EQ(shown->icon, QMessageBox::Warning);
  ExpectDialogFrame(shown->flags);
  EXPECT_EQ(chooser.FileName(), QString());
}

TEST(OpenPictureDialog, EnteringAFolderClearsTheNameForTheNext) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
  WriteFile(dir, QStringLiteral("data/t8u.bmp"), "BM");
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  chooser.SetFileName(dir.filePath(QStringLiteral("photo.bmp")));
  const QString data = QDir(dir.filePath(QStringLiteral("data"))).absolutePath();
  EXPECT_TRUE(Execute(chooser, [data](QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    TypeFileName(dialog, QStringLiteral("data"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory().absolutePath(), data);
    EXPECT_EQ(field->text(), QString());
    TypeFileName(dialog, field->text() + QStringLiteral("t8u"));
    QTest::keyClick(field, Qt::Key_Return);
  }));
  EXPECT_EQ(chooser.FileName(), QDir(data).filePath(QStringLiteral("t8u.bmp")));
}

// Records, in order, the windows among those watched that are hidden.
class THideRecorder : public QObject {
 public:
  void Watch(QWidget* window) { window->installEventFilter(this); }
  const std::vector<QObject*>& Hidden() const { return hidden_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      hidden_.push_back(watched);
    }
    return false;
  }

 private:
  std::vector<QObject*> hidden_;
};

TEST(OpenPictureDialog, EnterWithTheCompletionListOpenClosesTheListFirst) {
  QTemporaryDir dir;
  const QString picture = WriteFile(dir, QStringLiteral("wide.bmp"), "BM");
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  chooser.SetFileName(dir.filePath(QStringLiteral("other.bmp")));
  THideRecorder hides;
  QWidget* list = nullptr;
  QWidget* shownDialog = nullptr;
  EXPECT_TRUE(Execute(chooser, [&](QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->completer(), nullptr);
    TypeFileName(dialog, QString());
    QTest::keyClicks(field, QStringLiteral("wide.bmp"));
    list = field->completer()->popup();
    QTRY_VERIFY(list->isVisible());
    shownDialog = &dialog;
    hides.Watch(list);
    hides.Watch(&dialog);
    // The list has the keyboard, as on screen.
    QTest::keyClick(list, Qt::Key_Return);
  }));
  EXPECT_EQ(chooser.FileName(), picture);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(hides.Hidden(), (std::vector<QObject*>{list, shownDialog}));
}

// Also run at every scale factor: at 2 on 1600 x 1200 the dialog is as wide as the screen and
// the columns share what there is, the name column yielding first.
TEST(OpenPictureDialog, TheDetailViewShowsEveryColumnWholeBesideThePreview) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
  WriteFile(dir, QStringLiteral("t8u.bmp"), QByteArray(16900, 'B'));
  WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes());
  WriteFile(dir, QStringLiteral("plan.emf"), EnhancedMetafileBytes());
  // Longer than the name column is wide: elided, and no other column is cut for it.
  const QString longName = QStringLiteral("holiday-by-the-sea-taken-on-a-long-summer-evening.bmp");
  WriteFile(dir, longName, "BM");
  TOpenPictureDialog chooser;
  chooser.SetFileName(dir.filePath(QStringLiteral("t8u.bmp")));
  Execute(chooser, [&longName](QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    const QModelIndex root = view->rootIndex();
    QTRY_COMPARE(view->model()->rowCount(root), 5);
    const QHeaderView* header = view->header();
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE("header " +
                   header->model()->headerData(column, Qt::Horizontal).toString().toStdString());
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 4; ++column) {
        const QModelIndex cell = view->model()->index(row, column, root);
        SCOPED_TRACE(cell.data().toString().toStdString());
        const QRect rect = view->visualRect(cell);
        EXPECT_TRUE(view->viewport()->rect().contains(rect));
        if (column != 0 || cell.data().toString() != longName) {
          EXPECT_GE(rect.width(), view->sizeHintForIndex(cell).width());
        }
      }
    }
    EXPECT_GE(dialog.findChild<TPreviewPane*>()->width(), 200);
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    dialog.reject();
  });
}

// Also run at fractional scale factors and on smaller screens at every factor: the chooser,
// grown for its columns, and shrunk where the screen is small, lies within the available
// area in device pixels.
TEST(OpenPictureDialogPlacement, TheFramesDevicePixelsLieWithinTheAvailableArea) {
  const auto form = ShowMainForm();
  TOpenPictureDialog chooser(form.get());
  Execute(chooser, [](QFileDialog& dialog) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    ExpectFrameWithinAvailableArea(dialog);
    dialog.reject();
  });
}

TEST(OpenPictureDialog, ListsFilesOfTheChosenTypeWhateverTheirCase) {
  QTemporaryDir dir;
  for (const char* name : {"lower.bmp", "UPPER.BMP", "face.ico", "notes.txt"}) {
    WriteFile(dir, QString::fromLatin1(name), "BM");
  }
  const auto listed = [](QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (view != nullptr) {
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
      }
    }
    names.sort();
    return names;
  };
  TOpenPictureDialog chooser;
  chooser.SetFileName(dir.filePath(QStringLiteral("lower.bmp")));
  Execute(chooser, [listed](QFileDialog& dialog) {
    QTRY_COMPARE(listed(dialog),
                 (QStringList{QStringLiteral("UPPER.BMP"), QStringLiteral("face.ico"),
                              QStringLiteral("lower.bmp")}));
    dialog.selectNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    QTRY_COMPARE(listed(dialog),
                 (QStringList{QStringLiteral("UPPER.BMP"), QStringLiteral("lower.bmp")}));
    dialog.reject();
  });
}

TEST(OpenPictureDialog, StartsWhereTheLastPickedFileIs) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, QStringLiteral("one.bmp"), "BM");
  TOpenPictureDialog chooser;
  EXPECT_TRUE(Execute(chooser, [path](QFileDialog& dialog) { OpenInFileDialog(&dialog, path); }));
  const QString folder = QDir(dir.path()).absolutePath();
  EXPECT_FALSE(Execute(chooser, [folder](QFileDialog& dialog) {
    EXPECT_EQ(dialog.directory().absolutePath(), folder);
    dialog.reject();
  }));
  EXPECT_EQ(chooser.FileName(), path);
}

TEST(OpenPictureDialog, ThePreviewFollowsTheFileNamed) {
  QTemporaryDir dir;
  WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes());
  WriteFile(dir, QStringLiteral("plan.wmf"), MetafileBytes());
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  chooser.SetFileName(dir.filePath(QStringLiteral("plan.wmf")));
  const auto noteFor = [](QFileDialog& dialog, const QString& name) {
    TypeFileName(dialog, name);
    return dialog.findChild<TPreviewPane*>()->Note();
  };
  Execute(chooser, [noteFor](QFileDialog& dialog) {
    auto* preview = dialog.findChild<TPreviewPane*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ico")), QStringLiteral("1 \u00D7 1"));
    EXPECT_EQ(noteFor(dialog, QStringLiteral("plan.wmf")), QStringLiteral("No preview"));
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ICO")), QStringLiteral("1 \u00D7 1"));
    EXPECT_EQ(noteFor(dialog, QStringLiteral("nothing")), QString());
    dialog.reject();
  });
}

}  // namespace
