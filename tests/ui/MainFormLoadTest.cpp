/*
 * Drives the main window's load path from the outside, by clicks, file choosers and drops, then
 * checks the picture, the message and the cursor it leaves behind. A modal window holds up the
 * click that opens it, so the code that answers a chooser or message is armed before the click and
 * its result read afterwards. Refusal tests first show a picture through a command and keep a
 * bitmap to compare with. Tests of files that load compare the window with what LoadFromFile makes
 * of the same file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "bmp/LoadFromFile.h"
#include "controls/Button.h"
#include "support/GuiHelpers.h"
#include "ui/main.h"
#include "view/Image.h"

namespace {

const QString kLoadMessage = QStringLiteral("You can only load Bitmaps (*.BMP) files");

// Presses "Load", picks `path` in the file chooser and answers the message that may follow.
// Returns the message, or null when none came.
std::shared_ptr<TShownMessage> LoadThroughDialog(TMainForm& form, const QString& path) {
  // Both are shared with the chooser's handler. `answered` starts out holding null and is filled
  // from inside that handler, so it stays null if no chooser opens.
  auto shown = std::make_shared<TShownMessage>();
  auto answered = std::make_shared<std::unique_ptr<TModalAction>>();
  const auto picked = WhenModalOpens([shown, answered, path](QWidget* modal) {
    *answered = AnswerNextMessage(shown);
    // The answer to a message must be armed by now: the refusal may come within the same click, as
    // soon as the chooser closes.
    OpenInFileDialog(modal, path);
  });
  form.btnLoad->click();
  EXPECT_TRUE(picked->Ran());
  QApplication::processEvents();
  // Ran() has to be read before the reset below destroys the action. The first operand covers a
  // chooser that never opened.
  const bool messaged = *answered && (*answered)->Ran();
  answered->reset();  // no message came: stop waiting for one
  return messaged ? shown : nullptr;
}

void ExpectLoadRefusedMessage(const TMainForm& form, const std::shared_ptr<TShownMessage>& shown) {
  // A failed ASSERT leaves just this function, which keeps the null from being dereferenced; the
  // calling test goes on to its picture checks.
  ASSERT_NE(shown, nullptr) << "no message was shown";
  EXPECT_EQ(shown->parent, &form);
  EXPECT_EQ(shown->text, kLoadMessage);
  EXPECT_EQ(shown->caption, QStringLiteral("Error"));
  EXPECT_EQ(shown->icon, QMessageBox::Critical);
  EXPECT_EQ(shown->buttons, QStringList{QStringLiteral("OK")});
  EXPECT_TRUE(shown->centredOnScreen);
  EXPECT_FALSE(shown->overrideCursor);
}

// Puts a picture into the window the way a command does, so that WorkBitmap holds it too.
TBitmap ShowPictureThroughACommand(TMainForm& form) {
  form.Image1->Picture().AssignBitmap(MakeColourful(9, 5));
  form.btnFlipV->click();
  // Taken after the flip, so this is the picture a cancelled or refused load must leave in place,
  // not the one assigned above.
  return form.Image1->Picture().Bitmap();
}

TEST(MainFormLoad, CancellingTheChooserChangesNothing) {
  const auto form = ShowMainForm();
  const TBitmap before = ShowPictureThroughACommand(*form);
  const auto cancelled = WhenModalOpens([](QWidget* modal) { CancelFileDialog(modal); });
  form->btnLoad->click();
  EXPECT_TRUE(cancelled->Ran());
  EXPECT_TRUE(form->Image1->Picture().Bitmap().SharesImageWith(before));
}

TEST(MainFormLoad, OtherPictureTypesAreRefusedAndThePreviousPictureStays) {
  QTemporaryDir dir;
  // The files are written while this table is built, so `dir` must outlive it. The byte arrays
  // carry explicit lengths (6 and 14) because their zero bytes would otherwise end the strings
  // early.
  const struct {
    const char* name;
    QString path;
  } kFiles[] = {
      {"an icon", WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes())},
      {"an enhanced metafile", WriteFile(dir, QStringLiteral("plan.emf"), EnhancedMetafileBytes())},
      {"a metafile", WriteFile(dir, QStringLiteral("plan.wmf"), MetafileBytes())},
      {"a cut-off bitmap",
       WriteFile(dir, QStringLiteral("cut.bmp"), QByteArray("BM\x36\0\0\0", 6))},
      {"an OS/2 bitmap array",
       WriteFile(dir, QStringLiteral("array.bmp"),
                 QByteArray("BA\x44\0\0\0\0\0\0\0\0\0\0\0", 14) + Paletted8BitFileBytes(2, 2))},
  };
  for (const auto& file : kFiles) {
    // A refusal must neither disturb a picture nor invent one, so the five files are tried both
    // ways, each time in a new window that carries nothing over.
    for (const bool hadPicture : {false, true}) {
      SCOPED_TRACE(std::string(file.name) + (hadPicture ? " over a picture" : " over nothing"));
      const auto form = ShowMainForm();
      const TBitmap before = hadPicture ? ShowPictureThroughACommand(*form) : TBitmap();
      ExpectLoadRefusedMessage(*form, LoadThroughDialog(*form, file.path));
      const TBitmap& after = form->Image1->Picture().Bitmap();
      if (hadPicture) {
        EXPECT_TRUE(after.SharesImageWith(before));
      } else {
        EXPECT_TRUE(after.Empty());
      }
    }
  }
}

TEST(MainFormLoad, ASuiteBitmapLoadsAndShows) {
  if (SuiteDir().isEmpty()) {
    GTEST_SKIP() << kNoSuite;
  }
  for (const char* name : {"g/rgb24.bmp", "g/pal8.bmp", "g/rgb32.bmp", "g/pal1.bmp"}) {
    SCOPED_TRACE(name);
    const QString path = SuiteDir() + QLatin1Char('/') + QLatin1String(name);
    TBitmap expected;
    // The expected bitmap comes straight from the loader, so this test is about what the window
    // does with a file, not about how the file is decoded.
    LoadFromFile(expected, QFile::encodeName(path).toStdString());

    const auto form = ShowMainForm();
    EXPECT_EQ(LoadThroughDialog(*form, path), nullptr);
    const TBitmap& shown = form->Image1->Picture().Bitmap();
    EXPECT_EQ(shown.Width(), expected.Width());
    EXPECT_EQ(shown.Height(), expected.Height());
    EXPECT_EQ(shown.PixelFormat(), expected.PixelFormat());
    EXPECT_EQ(Colours(shown), Colours(expected));
    QApplication::processEvents();
    const QImage grab = form->Image1->grab().toImage();
    // Compares the top-left part of the view, as large as the picture. This relies on the form
    // starting with the picture neither centred nor stretched, and on the picture fitting the
    // view.
    EXPECT_EQ(Colours(grab, QRect(0, 0, expected.Width(), expected.Height())), Colours(expected));

    // A refused file afterwards keeps this picture.
    QTemporaryDir dir;
    ExpectLoadRefusedMessage(
        *form, LoadThroughDialog(*form, WriteFile(dir, QStringLiteral("a.ico"), IconFileBytes())));
    // Compared with `expected` because `shown` is a reference into the form and would follow any
    // change to the picture.
    EXPECT_EQ(Colours(form->Image1->Picture().Bitmap()), Colours(expected));
  }
}

TEST(MainFormLoad, AnEmptyFileLoadsAsAnEmptyPicture) {
  QTemporaryDir dir;
  const auto form = ShowMainForm();
  // Without a picture to replace, a load that did nothing would pass the check for emptiness too.
  ShowPictureThroughACommand(*form);
  EXPECT_EQ(LoadThroughDialog(*form, WriteFile(dir, QStringLiteral("empty.bmp"), QByteArray())),
            nullptr);
  EXPECT_TRUE(form->Image1->Picture().Bitmap().Empty());
  // And the commands work on it without a message.
  form->btnRotate->click();
  EXPECT_TRUE(form->Image1->Picture().Bitmap().Empty());
}

TEST(MainFormLoad, ADroppedFileLoadsLikeAPickedOne) {
  QTemporaryDir dir;
  const auto form = ShowMainForm();
  const TBitmap before = ShowPictureThroughACommand(*form);
  ExpectLoadRefusedMessage(
      *form, LoadByDrop(*form, WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes())));
  EXPECT_TRUE(form->Image1->Picture().Bitmap().SharesImageWith(before));
  // This file was never written: a path that cannot be opened gets the same message as a file of
  // the wrong type.
  ExpectLoadRefusedMessage(*form, LoadByDrop(*form, dir.filePath(QStringLiteral("missing.bmp"))));
  EXPECT_TRUE(form->Image1->Picture().Bitmap().SharesImageWith(before));

  // Placed after the refusal checks so that they run even where the suite is absent.
  if (SuiteDir().isEmpty()) {
    GTEST_SKIP() << kNoSuite;
  }
  const QString path = SuiteDir() + QStringLiteral("/g/rgb24.bmp");
  TBitmap expected;
  LoadFromFile(expected, QFile::encodeName(path).toStdString());
  EXPECT_EQ(LoadByDrop(*form, path), nullptr);
  EXPECT_EQ(Colours(form->Image1->Picture().Bitmap()), Colours(expected));
}

TEST(MainFormLoad, TheWaitCursorShowsFromTheChoosersClosingUntilThePictureIsShown) {
  QTemporaryDir dir;
  const QString empty = WriteFile(dir, QStringLiteral("empty.bmp"), QByteArray());
  const QString icon = WriteFile(dir, QStringLiteral("face.ico"), IconFileBytes());
  // The two paths cover both outcomes: the empty file loads without a message, the icon is refused
  // with one.
  for (const QString& path : {empty, icon}) {
    SCOPED_TRACE(path.toStdString());
    const auto form = ShowMainForm();
    const auto shapes = RecordCursorOnPictureChange(*form);
    // Starts as true so that the check below passes only if the handler has run and found no
    // override cursor.
    bool waitingInChooser = true;
    auto shown = std::make_shared<TShownMessage>();
    auto answered = std::make_shared<std::unique_ptr<TModalAction>>();
    const auto picked = WhenModalOpens([&waitingInChooser, shown, answered, path](QWidget* modal) {
      waitingInChooser = QGuiApplication::overrideCursor() != nullptr;
      *answered = AnswerNextMessage(shown);
      OpenInFileDialog(modal, path);
    });
    form->btnLoad->click();
    ASSERT_TRUE(picked->Ran());
    EXPECT_FALSE(waitingInChooser);
    // Exactly one picture change is expected, under the wait cursor, for the refused icon as well
    // as for the empty file.
    EXPECT_EQ(*shapes, std::vector<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (path == icon) {
      ASSERT_TRUE((*answered)->Ran());
      EXPECT_FALSE(shown->overrideCursor);
    }
    answered->reset();
  }
}

TEST(MainFormLoad, OnlyLocalFilesCanBeDropped) {
  const auto form = ShowMainForm();
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The event is sent directly and handled before this returns. Left unaccepted, a drag enter is
  // followed by no drop on that widget.
  QApplication::sendEvent(form.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
