/*
 * Drives the picture chooser and its preview pane the way a user would, with real files in
 * temporary folders. Execute opens the chooser's modal dialog, hands it to a callback that types,
 * picks or rejects, and returns the chooser's own answer, so the checks on the open dialog run
 * inside the callback and those on the chosen name run after it. The later tests use
 * TPicturePreview without a dialog and compare its note and its image with what the file holds.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "bmp/LoadFromFile.h"
#include "support/BmpBuilder.h"
#include "support/GuiHelpers.h"
#include "widgets/OpenPictureDialog.h"
#include "widgets/PicturePreview.h"

namespace {

// Runs the dialog, lets `inDialog` work on it, and returns whether the user picked a file.
bool Execute(TOpenPictureDialog& chooser, std::function<void(QFileDialog&)> inDialog) {
  // The callback has to be arranged first, because chooser.Execute() does not return until the
  // modal dialog closes. Each callback therefore ends by accepting or rejecting the dialog.
  const auto ran = WhenModalOpens([inDialog](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog";
      // A modal window of another kind is closed here, since otherwise Execute would go on waiting
      // for it.
      modal->close();
      return;
    }
    inDialog(*dialog);
  });
  const bool picked = chooser.Execute();
  // Without this, a chooser that opened no dialog would skip the checks in the callback and the
  // test could still pass.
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
    EXPECT_NE(dialog.findChild<TPicturePreview*>(), nullptr);
    dialog.reject();
  });
}

TEST(OpenPictureDialog, TypedNamesFindTheirFileWhateverTheExtensionsCase) {
  QTemporaryDir dir;
  // Two names differ only in case, so this set needs a file system that tells case apart to hold
  // both two.bmp and two.BMP.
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
    // A new chooser for each case, so that the name picked in the last one cannot influence this
    // one.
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
  // A file with the right base name but another extension: typing "photo" with the default
  // extension BMP must not settle for photo.png.
  WriteFile(dir, QStringLiteral("photo.png"), "PNG");
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  // Shared between the callback and the test body, which reads the text and icon after the dialog
  // has gone.
  auto shown = std::make_shared<TShownMessage>();
  const QString typed = dir.filePath(QStringLiteral("photo"));
  EXPECT_FALSE(Execute(chooser, [shown, typed](QFileDialog& dialog) {
    // Arranged before the name is entered, so that the message finds its answer waiting when it
    // opens.
    const auto answered = AnswerNextMessage(shown);
    OpenInFileDialog(&dialog, typed);
    QTRY_VERIFY(answered->Ran());
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  }));
  EXPECT_EQ(shown->text,
            typed + QStringLiteral("\nFile not found.\nCheck the file name and try again."));
  EXPECT_EQ(shown->icon, QMessageBox::Warning);
  // The name that failed is not kept: a rejected dialog leaves the chooser's file name as it was,
  // here empty.
  EXPECT_EQ(chooser.FileName(), QString());
}

TEST(OpenPictureDialog, EnteringAFolderClearsTheNameForTheNext) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
  WriteFile(dir, QStringLiteral("data/t8u.bmp"), "BM");
  TOpenPictureDialog chooser;
  chooser.SetDefaultExt(QStringLiteral("BMP"));
  // This file does not exist; the name serves to start the dialog in the temporary folder, where
  // the relative name "data" means the subfolder.
  chooser.SetFileName(dir.filePath(QStringLiteral("photo.bmp")));
  const QString data = QDir(dir.filePath(QStringLiteral("data"))).absolutePath();
  EXPECT_TRUE(Execute(chooser, [data](QFileDialog& dialog) {
    // The field is found by the object name Qt gives it inside its own dialog, which a native
    // dialog would not offer.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    TypeFileName(dialog, QStringLiteral("data"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory().absolutePath(), data);
    EXPECT_EQ(field->text(), QString());
    // The field's remaining text is put in front on purpose: had "data" stayed there, the name
    // would become "datat8u" and find no file.
    TypeFileName(dialog, field->text() + QStringLiteral("t8u"));
    QTest::keyClick(field, Qt::Key_Return);
  }));
  EXPECT_EQ(chooser.FileName(), QDir(data).filePath(QStringLiteral("t8u.bmp")));
}

TEST(OpenPictureDialog, TheDetailViewShowsEveryColumnWholeBesideThePreview) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
  WriteFile(dir, QStringLiteral("t8u.bmp"), QByteArray(16900, 'B'));
  WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes());
  WriteFile(dir, QStringLiteral("plan.emf"), EnhancedMetafileBytes());
  TOpenPictureDialog chooser;
  chooser.SetFileName(dir.filePath(QStringLiteral("t8u.bmp")));
  Execute(chooser, [](QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    const QModelIndex root = view->rootIndex();
    // Four rows are the folder "data" and the three files. Qt's file model fills in from another
    // thread, so the count is waited for and not read once.
    QTRY_COMPARE(view->model()->rowCount(root), 4);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const QModelIndex cell = view->model()->index(row, column, root);
        SCOPED_TRACE(cell.data().toString().toStdString());
        const QRect rect = view->visualRect(cell);
        // A cell wholly inside the viewport needs no scrolling, and one at least as wide as its
        // size hint has no text cut short.
        EXPECT_TRUE(view->viewport()->rect().contains(rect));
        EXPECT_GE(rect.width(), view->sizeHintForIndex(cell).width());
      }
    }
    EXPECT_GE(dialog.findChild<TPicturePreview*>()->width(), 200);
    // Making room for the columns and the preview must not push the dialog, with its window frame,
    // off the screen.
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    dialog.reject();
  });
}

TEST(OpenPictureDialog, ListsFilesOfTheChosenTypeWhateverTheirCase) {
  QTemporaryDir dir;
  // The content is the same for all four, so only the names can decide what is listed; notes.txt
  // matches none of the picture types.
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
    // Sorting makes the result independent of the view's order. The comparison is by character
    // code, so UPPER.BMP comes before face.ico.
    names.sort();
    return names;
  };
  TOpenPictureDialog chooser;
  chooser.SetFileName(dir.filePath(QStringLiteral("lower.bmp")));
  Execute(chooser, [listed](QFileDialog& dialog) {
    QTRY_COMPARE(listed(dialog),
                 (QStringList{QStringLiteral("UPPER.BMP"), QStringLiteral("face.ico"),
                              QStringLiteral("lower.bmp")}));
    // Narrowing the type drops face.ico but must keep UPPER.BMP, although the pattern is written
    // in lower case.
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
  // The same chooser runs twice: the first run picks a file, and the second must open in that
  // file's folder without being told.
  EXPECT_TRUE(Execute(chooser, [path](QFileDialog& dialog) { OpenInFileDialog(&dialog, path); }));
  const QString folder = QDir(dir.path()).absolutePath();
  EXPECT_FALSE(Execute(chooser, [folder](QFileDialog& dialog) {
    EXPECT_EQ(dialog.directory().absolutePath(), folder);
    dialog.reject();
  }));
  // Rejecting the second dialog keeps the name picked in the first.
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
    // The note is read straight after typing, with no wait, so the preview has to follow the text
    // at once.
    return dialog.findChild<TPicturePreview*>()->Note();
  };
  Execute(chooser, [noteFor](QFileDialog& dialog) {
    auto* preview = dialog.findChild<TPicturePreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ico")), QStringLiteral("1 \u00D7 1"));
    EXPECT_EQ(noteFor(dialog, QStringLiteral("plan.wmf")), QStringLiteral("No preview"));
    // Another case of the extension finds face.ico, just as it would when the dialog is accepted.
    EXPECT_EQ(noteFor(dialog, QStringLiteral("face.ICO")), QStringLiteral("1 \u00D7 1"));
    // A name without a file clears the note instead of leaving the last picture's.
    EXPECT_EQ(noteFor(dialog, QStringLiteral("nothing")), QString());
    dialog.reject();
  });
}

TEST(PicturePreview, ShowsPicturesOrSaysWhyNot) {
  QTemporaryDir dir;
  // The files are written while the table is built, so the folder must be declared before it. The
  // refused bitmap's length is given as 6 because its bytes contain zeros that would end a plain
  // string early.
  const struct {
    const char* name;
    QString path;
    bool picture;
    QString note;
  } kCases[] = {
      {"an icon, through Qt's reader", WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes()),
       true, QStringLiteral("1 \u00D7 1")},
      {"a metafile", WriteFile(dir, QStringLiteral("a.wmf"), MetafileBytes()), false,
       QStringLiteral("No preview")},
      {"an enhanced metafile", WriteFile(dir, QStringLiteral("a.emf"), EnhancedMetafileBytes()),
       false, QStringLiteral("No preview")},
      {"a bitmap our reader refuses",
       WriteFile(dir, QStringLiteral("a.bmp"), QByteArray("BM\x36\0\0\0", 6)), false,
       QStringLiteral("Not a bitmap that can be loaded")},
      {"a folder", dir.path(), false, QString()},
      {"nothing", QString(), false, QString()},
  };
  TPicturePreview preview;
  preview.resize(220, 240);
  preview.show();
  // One pane shows the cases in turn, so each must also replace what the last one left: the
  // metafile after the icon has to clear the icon's image.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    preview.ShowFile(c.path);
    EXPECT_EQ(!preview.ShownImage().isNull(), c.picture);
    EXPECT_EQ(preview.Note(), c.note);
  }
}

TEST(PicturePreview, ReadsBitmapsWithTheProgramsReaderAndFitsThem) {
  if (SuiteDir().isEmpty()) {
    GTEST_SKIP() << kNoSuite;
  }
  TPicturePreview preview;
  preview.resize(220, 240);
  preview.show();
  preview.ShowFile(SuiteDir() + QStringLiteral("/g/rgb24.bmp"));
  // The note gives the file's own size, not the size at which the pane shows it.
  EXPECT_EQ(preview.Note(), QStringLiteral("127 \u00D7 64"));
  ASSERT_FALSE(preview.ShownImage().isNull());
  EXPECT_LE(preview.ShownImage().width(), 220);
  // The proportions are kept to within 0.05 of 127 / 64, about 1.98, since the shown sides are
  // whole pixels.
  EXPECT_NEAR(double(preview.ShownImage().width()) / preview.ShownImage().height(), 127.0 / 64,
              0.05);
}

// The pane shows the sampler's picture (held to Load on every file by the reader's tests) as
// it is: the loaded picture's colour at the centre of each shown pixel, its alpha kept.
TEST(PicturePreview, ShowsThePictureLoadWouldShowSampled) {
  // QByteArray copies the bytes it is given here, so the result outlives the local vector.
  const auto bytesOf = [](const TBmpBuilder& builder) {
    const std::vector<std::uint8_t> bytes = builder.Build();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
  };
  TBmpBuilder paletted;
  // Wider than the pane's 220, so that some columns have to be skipped when it is fitted.
  paletted.width = 300;
  paletted.height = 3;
  paletted.bitCount = 8;
  // Each index has its own colour, from blue at 0 to red at 255, so a sample taken one column off
  // in these rows shows up as a mismatch.
  for (int i = 0; i < 256; ++i) {
    paletted.palette.push_back(
        {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
  }
  std::vector<std::vector<std::uint64_t>> rows(3);
  for (std::uint64_t x = 0; x < 300; ++x) {
    rows[0].push_back(x % 256);
    rows[1].push_back((x * 7) % 256);
    rows[2].push_back(255 - x % 256);
  }
  paletted.pixels = PackRows(8, rows);
  TBmpBuilder alpha;
  alpha.infoSize = 56;
  alpha.width = 3;
  alpha.height = 2;
  alpha.bitCount = 32;
  alpha.compression = 3;
  // The last mask puts alpha in the top byte, so the pixel 0x80FF0000 is red at alpha 0x80. The
  // pixels range from clear to opaque, to show whether alpha survives.
  alpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  alpha.pixels =
      PackRows(32, {{0x80FF0000, 0xFF00FF00, 0x00000000}, {0x400000FF, 0xFFFFFFFF, 0x10203040}});
  QTemporaryDir dir;
  const struct {
    const char* name;
    QString path;
    bool alpha;
  } kCases[] = {
      {"8-bit, 300 x 3", WriteFile(dir, QStringLiteral("paletted.bmp"), bytesOf(paletted)), false},
      {"32-bit with alpha, 3 x 2", WriteFile(dir, QStringLiteral("alpha.bmp"), bytesOf(alpha)),
       true},
  };
  TPicturePreview preview;
  preview.resize(220, 240);
  preview.show();
  // Lets the events of showing and resizing arrive before the first picture is fitted to the pane.
  QApplication::processEvents();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmap loaded;
    // The full load is the reference: the preview's size and colours are compared with this
    // bitmap.
    LoadFromFile(loaded, QFile::encodeName(c.path).toStdString());
    preview.ShowFile(c.path);
    ASSERT_EQ(preview.Note(),
              QStringLiteral("%1 \u00D7 %2").arg(loaded.Width()).arg(loaded.Height()));
    const QImage shown = preview.ShownImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.hasAlphaChannel(), c.alpha);
    // Brings the image to colours not multiplied by alpha, the form in which they are compared
    // with the loaded ones.
    const QImage straight = shown.convertToFormat(QImage::Format_ARGB32);
    const std::vector<QRgb> colours = Colours(loaded);
    for (int ty = 0; ty < shown.height(); ++ty) {
      for (int tx = 0; tx < shown.width(); ++tx) {
        // The centre of shown pixel tx lies at (tx + 1/2) / shown width of the way across. For 300
        // columns shown in 220, tx 1 gives 3 * 300 / 440 = 2, so column 1 is skipped, and tx 219
        // gives 299, the last column. Doubling keeps the half in whole numbers.
        const std::int64_t x = (2 * tx + 1) * std::int64_t{loaded.Width()} / (2 * shown.width());
        const std::int64_t y = (2 * ty + 1) * std::int64_t{loaded.Height()} / (2 * shown.height());
        const QRgb want = colours[static_cast<std::size_t>(y * loaded.Width() + x)];
        ASSERT_EQ(straight.pixel(tx, ty), want) << "shown pixel " << tx << "," << ty;
      }
    }
  }
}

// A compressed picture too large to decode for a preview says so, at once, whatever it
// declares; one within the budget shows.
TEST(PicturePreview, CompressedPicturesAreDecodedWithinABudget) {
  QTemporaryDir dir;
  // The side goes into the file name, so the two sizes do not overwrite each other.
  const auto rle8 = [&dir](std::int32_t side) {
    const std::vector<std::uint8_t> bytes = BlankRle8File(side);
    return WriteFile(dir, QStringLiteral("rle%1.bmp").arg(side),
                     QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<qsizetype>(bytes.size())));
  };
  TPicturePreview preview;
  preview.resize(220, 240);
  preview.show();
  // 30000 a side is 900 million pixels, against one million for the picture of side 1000 that
  // follows.
  preview.ShowFile(rle8(30000));
  EXPECT_EQ(preview.Note(), QStringLiteral("No preview"));
  EXPECT_TRUE(preview.ShownImage().isNull());
  // The same pane is used again, so a refusal must not keep the next picture from showing.
  preview.ShowFile(rle8(1000));
  EXPECT_EQ(preview.Note(), QStringLiteral("1000 \u00D7 1000"));
  ASSERT_FALSE(preview.ShownImage().isNull());
  EXPECT_EQ(preview.ShownImage().pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
