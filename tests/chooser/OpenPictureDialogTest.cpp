#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <vector>

#include "chooser/OpenPictureDialog.h"
#include "chooser/PreviewPane.h"
#include "support/BmpBuilder.h"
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
  for (const char* name : {"photo.bmp", "scan.BMP", "Mixed.Bmp", "plain", "icon.ICO", "two.bmp",
                           "two.BMP", "  both  .bmp", "trail.bmp ", " lead.bmp", "photo .bmp"}) {
    WriteFile(dir, QString::fromLatin1(name), "BM");
  }
  const struct {
    const char* typed;
    const char* picked;
    bool asName = false;  // typed only as a name: a whole path ends with the folder's
  } kCases[] = {
      {"photo", "photo.bmp"},
      {"scan", "scan.BMP"},
      {"Mixed", "Mixed.Bmp"},
      {"photo.BMP", "photo.bmp"},
      {"icon.ico", "icon.ICO"},
      {"plain", "plain"},
      {"two", "two.BMP"},  // the default extension as given wins over another case
      // A name is taken as typed where it finds a file, spaces and all, and trimmed otherwise.
      {"  both  .bmp", "  both  .bmp"},
      {"trail.bmp ", "trail.bmp "},
      {" lead.bmp", " lead.bmp"},
      {"photo ", "photo .bmp"},
      {"scan  ", "scan.BMP"},
      {"photo.bmp  ", "photo.bmp"},
      {"  plain ", "plain", true},
  };
  // Each typed as a whole path, and as a name in the folder shown.
  for (const bool whole : {true, false}) {
    for (const auto& c : kCases) {
      if (whole && c.asName) {
        continue;
      }
      SCOPED_TRACE(std::string(whole ? "whole path " : "name ") + "\"" + c.typed + "\"");
      TOpenPictureDialog chooser;
      chooser.SetDefaultExt(QStringLiteral("BMP"));
      chooser.SetFileName(dir.filePath(QStringLiteral("nothing")));
      const QString name = QString::fromLatin1(c.typed);
      const QString typed = whole ? dir.filePath(name) : name;
      EXPECT_TRUE(
          Execute(chooser, [typed](QFileDialog& dialog) { OpenInFileDialog(&dialog, typed); }));
      EXPECT_EQ(chooser.FileName(), dir.filePath(QString::fromLatin1(c.picked)));
    }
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
    // The list's indexes go with each change to it: the root is asked for again.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 5);
    const QModelIndex root = view->rootIndex();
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
  for (const char* name : {"lower.bmp", "UPPER.BMP", "face.ico", "notes.txt", "trail.bmp ",
                           " lead.bmp", "scan.bmp copy", "old.bmp.txt"}) {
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
    // Spaces at a name's ends do not hide its type.
    QTRY_COMPARE(listed(dialog),
                 (QStringList{QStringLiteral(" lead.bmp"), QStringLiteral("UPPER.BMP"),
                              QStringLiteral("face.ico"), QStringLiteral("lower.bmp"),
                              QStringLiteral("trail.bmp ")}));
    dialog.selectNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    QTRY_COMPARE(listed(dialog),
                 (QStringList{QStringLiteral(" lead.bmp"), QStringLiteral("UPPER.BMP"),
                              QStringLiteral("lower.bmp"), QStringLiteral("trail.bmp ")}));
    // Listed as any other file of the type: enabled, of its type.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const auto row = [view](const QString& name) {
      const QAbstractItemModel* model = view->model();
      for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        if (model->index(r, 0, view->rootIndex()).data().toString() == name) {
          return r;
        }
      }
      return -1;
    };
    const int trail = row(QStringLiteral("trail.bmp "));
    const int lower = row(QStringLiteral("lower.bmp"));
    ASSERT_GE(trail, 0);
    ASSERT_GE(lower, 0);
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(column);
      const QModelIndex trailCell = view->model()->index(trail, column, view->rootIndex());
      const QModelIndex lowerCell = view->model()->index(lower, column, view->rootIndex());
      EXPECT_EQ(view->model()->flags(trailCell), view->model()->flags(lowerCell));
      if (column == 2) {
        EXPECT_EQ(trailCell.data().toString(), lowerCell.data().toString());
      }
    }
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
    const QString notBitmap = QStringLiteral("Cannot be loaded: not a bitmap");
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ico")), notBitmap);
    EXPECT_FALSE(preview->ShownImage().isNull());
    EXPECT_EQ(noteFor(dialog, QStringLiteral("plan.wmf")), notBitmap);
    EXPECT_TRUE(preview->ShownImage().isNull());
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ICO")), notBitmap);
    EXPECT_FALSE(preview->ShownImage().isNull());
    EXPECT_EQ(noteFor(dialog, QStringLiteral("nothing")), QString());
    dialog.reject();
  });
}

// The names of the files in `folder` that were opened since the watch began.
class TOpenWatch {
 public:
  explicit TOpenWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) {
      inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
  }
  ~TOpenWatch() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  bool Watching() const { return fd_ >= 0; }

  QStringList Opened() const {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) {
        return names;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events of the folder itself (its listing) come without a name.
        if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
          names << QString::fromLocal8Bit(event->name);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

// Goes to a folder in the dialog by `go` and waits until its list has the folder's files,
// types and all.
void ListFolder(QFileDialog& dialog, const QString& folder, const std::function<void()>& go) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  auto loaded = std::make_shared<bool>(false);
  const QString wanted = QDir(folder).absolutePath();
  const QMetaObject::Connection connection = QObject::connect(
      model, &QFileSystemModel::directoryLoaded, &dialog, [loaded, wanted](const QString& path) {
        *loaded = *loaded || QDir(path).absolutePath() == wanted;
      });
  go();
  QTRY_VERIFY_WITH_TIMEOUT(*loaded, 20000);
  QObject::disconnect(connection);
  QApplication::processEvents();
}

// Files whose names tell no type: Qt's own icon provider would read them to guess one.
TEST(OpenPictureDialog, ListingAFolderReadsNoFileInIt) {
  QTemporaryDir dir;
  for (const char* name : {"kmsg", "README", "data.unknown", "photo.bmp", "notes.txt"}) {
    WriteFile(dir, QString::fromLatin1(name), "BM and more");
  }
  const TOpenWatch watch(dir.path());
  ASSERT_TRUE(watch.Watching());
  TOpenPictureDialog chooser;
  const QString folder = dir.path();
  Execute(chooser, [&watch, folder](QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    ListFolder(dialog, folder, [&dialog, folder] { dialog.setDirectory(folder); });
    EXPECT_EQ(watch.Opened(), QStringList());
    dialog.reject();
  });
}

// A click makes a file current and then writes its name into the field: the preview reads the
// file once for both. Its name typed again later reads it again, as the file may have changed.
TEST(OpenPictureDialog, AClickedFileIsReadOnceForItsPreview) {
  QTemporaryDir dir;
  TBmpBuilder builder;
  builder.pixels.assign(16, 0x80);
  const std::vector<std::uint8_t> bitmap = builder.Build();
  WriteFile(dir, QStringLiteral("small.bmp"),
            QByteArray(reinterpret_cast<const char*>(bitmap.data()),
                       static_cast<qsizetype>(bitmap.size())));
  const TOpenWatch watch(dir.path());
  ASSERT_TRUE(watch.Watching());
  TOpenPictureDialog chooser;
  const QString folder = dir.path();
  Execute(chooser, [&watch, folder](QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::List);
    ListFolder(dialog, folder, [&dialog, folder] { dialog.setDirectory(folder); });
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    watch.Opened();
    const QModelIndex small = view->model()->index(0, 0, view->rootIndex());
    ASSERT_EQ(small.data().toString(), QStringLiteral("small.bmp"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(small).center());
    QApplication::processEvents();
    EXPECT_EQ(dialog.findChild<TPreviewPane*>()->Note(), QStringLiteral("2 \u00D7 2"));
    const QStringList onClick = watch.Opened();
    TypeFileName(dialog, QString());
    QApplication::processEvents();
    TypeFileName(dialog, QStringLiteral("small.bmp"));
    const QStringList onTyping = watch.Opened();
    EXPECT_FALSE(onTyping.isEmpty());
    EXPECT_EQ(onClick, onTyping);
    dialog.reject();
  });
}

// Ends the test program, with a message, where the event loop stops answering for longer than
// the bound: a read that blocks for good cannot fail a test any other way.
class TEventLoopWatchdog {
 public:
  explicit TEventLoopWatchdog(std::chrono::seconds bound)
      : answered_(Now()), thread_([this, bound] { Watch(bound); }) {
    QObject::connect(&ping_, &QTimer::timeout, [this] { answered_ = Now(); });
    ping_.start(100);
  }
  ~TEventLoopWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  TEventLoopWatchdog(const TEventLoopWatchdog&) = delete;
  TEventLoopWatchdog& operator=(const TEventLoopWatchdog&) = delete;

 private:
  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Watch(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) {
      if (Now() - answered_ > std::chrono::milliseconds(bound).count()) {
        std::fprintf(stderr, "The event loop has not answered for %lld s: it is blocked.\n",
                     static_cast<long long>(bound.count()));
        std::abort();
      }
    }
  }

  QTimer ping_;
  std::atomic<std::int64_t> answered_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// /proc/kmsg, readable by root, blocks a read until the kernel logs something. The chooser
// lists /proc by names, and its preview reads only without blocking.
TEST(OpenPictureDialog, ProcStaysAnswering) {
  if (access("/proc/kmsg", R_OK) != 0) {
    GTEST_SKIP() << "/proc/kmsg cannot be read here (it takes root)";
  }
  const TEventLoopWatchdog watchdog(std::chrono::seconds(30));
  TOpenPictureDialog chooser;
  Execute(chooser, [](QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ListFolder(dialog, QStringLiteral("/proc"), [&dialog, field] {
      TypeFileName(dialog, QStringLiteral("/proc/"));
      QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.directory().absolutePath(), QStringLiteral("/proc"));
    TypeFileName(dialog, QStringLiteral("kmsg"));
    EXPECT_EQ(dialog.findChild<TPreviewPane*>()->Note(),
              QStringLiteral("Cannot be loaded: the file cannot be read"));
    dialog.reject();
  });
}

// Reopened after a load, the chooser starts in the file's folder with the file selected,
// previewed and scrolled into view, also in a folder of thousands of files.
TEST(OpenPictureDialog, ReopensOnTheLastFileShownAndPreviewed) {
  QTemporaryDir dir;
  const QByteArray bitmap = Paletted8BitFileBytes(3, 2);
  for (int i = 0; i < 5000; ++i) {
    WriteFile(dir, QStringLiteral("f%1.bmp").arg(i, 4, 10, QLatin1Char('0')), bitmap);
  }
  const QString last = dir.filePath(QStringLiteral("f4321.bmp"));
  for (const QFileDialog::ViewMode mode : {QFileDialog::List, QFileDialog::Detail}) {
    SCOPED_TRACE(mode == QFileDialog::List ? "list" : "detail");
    TOpenPictureDialog chooser;
    chooser.SetFileName(last);
    EXPECT_FALSE(Execute(chooser, [mode, last](QFileDialog& dialog) {
      dialog.setViewMode(mode);
      auto* preview = dialog.findChild<TPreviewPane*>();
      QTRY_COMPARE(preview->Note(), QStringLiteral("3 \u00D7 2"));
      EXPECT_FALSE(preview->ShownImage().isNull());
      QAbstractItemView* view = mode == QFileDialog::List
                                    ? static_cast<QAbstractItemView*>(
                                          dialog.findChild<QListView*>(QStringLiteral("listView")))
                                    : dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
      ASSERT_NE(view, nullptr);
      QTRY_COMPARE(view->currentIndex().data().toString(), QStringLiteral("f4321.bmp"));
      QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
      EXPECT_EQ(dialog.selectedFiles(), QStringList{last});
      dialog.reject();
    }));
  }
}

// A file picked in the list loads by its own name, spaces and all.
TEST(OpenPictureDialog, ADoubleClickedNameLoadsAsItIs) {
  QTemporaryDir dir;
  for (const char* name : {"  both  .bmp", "both.bmp"}) {
    WriteFile(dir, QString::fromLatin1(name), "BM");
  }
  TOpenPictureDialog chooser;
  const QString folder = dir.path();
  EXPECT_TRUE(Execute(chooser, [folder](QFileDialog& dialog) {
    // Qt's dialog starts in the view mode it was last left in.
    dialog.setViewMode(QFileDialog::List);
    ListFolder(dialog, folder, [&dialog, folder] { dialog.setDirectory(folder); });
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // Found and clicked with no events between, which could sort the list again.
    QModelIndex both;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
      if (index.data().toString() == QStringLiteral("  both  .bmp")) {
        both = index;
      }
    }
    ASSERT_TRUE(both.isValid());
    const QPoint at = view->visualRect(both).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }));
  EXPECT_EQ(chooser.FileName(), dir.filePath(QStringLiteral("  both  .bmp")));
}

}  // namespace
