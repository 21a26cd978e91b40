#pragma once

#include <QAccessible>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "support/BitmapFixtures.h"

class QFileDialog;
class TImage;
class TMainForm;

// Closes a modal window that nobody in the test answers within a few seconds and reports it,
// so that an unexpected dialog fails the test instead of hanging it.
class TModalWatchdog {
 public:
  TModalWatchdog();

 private:
  std::unique_ptr<QTimer> timer_;
  QPointer<QWidget> seen_;
  QElapsedTimer since_;
};

// Runs an action on the next modal window to open (another one than the modal window open
// now, if any), from inside its event loop; stops waiting when it goes, or after a few seconds.
class TModalAction {
 public:
  explicit TModalAction(std::function<void(QWidget* modal)> action);
  ~TModalAction();
  TModalAction(const TModalAction&) = delete;
  TModalAction& operator=(const TModalAction&) = delete;

  bool Ran() const { return state_->ran; }

 private:
  struct TState {
    bool ran = false;
    bool stopped = false;
  };
  std::shared_ptr<TState> state_;
};

std::unique_ptr<TModalAction> WhenModalOpens(std::function<void(QWidget* modal)> action);

// What a message box showed.
struct TShownMessage {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool centredOnScreen = false;
  QPointer<QWidget> parent;
  // Whether an override cursor (the wait cursor) was up while the box showed.
  bool overrideCursor = false;
  Qt::WindowFlags flags;
};

// The sequences the platform binds to standard keys, as tooltips name them: "Ctrl+O", or
// "Ctrl+Q or Ctrl+W" for several.
QString NamedSequences(std::initializer_list<QKeySequence::StandardKey> keys);

// Checks that a dialog's window flags give it a title and a close button, and nothing to
// minimise or maximise it.
void ExpectDialogFrame(Qt::WindowFlags flags);

// Answers the next message box with its OK button and records what it showed into `shown`.
// A box shown while the program has a window open must belong to a window; one without a
// parent fails the test.
std::unique_ptr<TModalAction> AnswerNextMessage(std::shared_ptr<TShownMessage> shown);

// Records the events the accessibility layer is told of while it lives, as if assistive
// technology listened (Qt keeps one handler; the one before is put back at the end).
class TAccessibleEventRecorder {
 public:
  TAccessibleEventRecorder();
  ~TAccessibleEventRecorder();
  TAccessibleEventRecorder(const TAccessibleEventRecorder&) = delete;
  TAccessibleEventRecorder& operator=(const TAccessibleEventRecorder&) = delete;

  // How many events of `type` were told of `object`.
  int Count(const QObject* object, QAccessible::Event type) const;
  // The place of the last event of `type` told of `object` among all events told, or -1.
  int LastIndex(const QObject* object, QAccessible::Event type) const;

 private:
  struct TEvent {
    const QObject* object;
    QAccessible::Event type;
  };

  static void Record(QAccessibleEvent* event);

  QAccessible::UpdateHandler previous_;
  bool wasActive_;
  std::vector<TEvent> events_;
};

// The accessible interface of a widget, with its image interface (null where it has none).
struct TAccessibleImage {
  QAccessibleInterface* accessible;
  QAccessibleImageInterface* image;
};
TAccessibleImage AccessibleImage(QWidget* widget);

// In a file dialog: types `text` into the file name field the way a user does, with the field
// focused (Qt's dialog treats typing differently otherwise).
void TypeFileName(QFileDialog& dialog, const QString& text);
// Types `path` as the file name and presses "Open".
void OpenInFileDialog(QWidget* modal, const QString& path);
void CancelFileDialog(QWidget* modal);

// Drops a file onto the window and answers the message that may follow. Returns the message,
// or null when none came.
std::shared_ptr<TShownMessage> LoadByDrop(TMainForm& form, const QString& path);

// The override cursor's shape each time the form's picture changes, in place of the image
// view's own handling of the change (the view shows nothing new).
std::shared_ptr<std::vector<Qt::CursorShape>> RecordCursorOnPictureChange(TMainForm& form);

// The form shown on screen, laid out, at its designed size.
std::unique_ptr<TMainForm> ShowMainForm();

// An image view of `size` shown stretched, given the picture and painted (which starts its
// scaling).
std::unique_ptr<TImage> ShowStretched(const TBitmap& picture, QSize size = {300, 200});
// The view's pixels as shown, straight ARGB.
QImage Shown(TImage& view);
// What one pass of the scaler gives for the view's size, straight ARGB.
QImage OnePass(const TImage& view, const TBitmap& picture);

// Checks, in device pixels as the platform has them, that a shown window's frame lies within
// its screen's available area; in a direction where even the window's least frame does not
// fit, that it starts where the area does, give or take the rounding of a few pixels.
void ExpectFrameWithinAvailableArea(const QWidget& window);
// A preview pane shown on screen, laid out, at about the size the file chooser gives it.
void ShowAsInTheChooser(QWidget& preview);

// A 24-bit picture in which every pixel has its own colour.
TBitmap MakeColourful(std::int32_t width, std::int32_t height);
// A picture of one colour, in a pixel format of 24 or 32 bits.
TBitmap MakeSolid(std::int32_t width, std::int32_t height, QRgb colour, bool alpha = false);

// The colour of a bitmap's pixel as straight ARGB.
QRgb ColourAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y);
// The colours of every pixel, row by row.
std::vector<QRgb> Colours(const TBitmap& bitmap);
std::vector<QRgb> Colours(const QImage& image, const QRect& area);

// The smallest rectangle holding every pixel of another colour than the background.
QRect DrawnBounds(const QImage& image, QRgb background);

// The BMP suite folder, or an empty string when it is not there.
QString SuiteDir();
// What a test says when it skips for want of the suite.
inline constexpr const char* kNoSuite =
    "the BMP suite is missing (set FLIPSIDE_BMPSUITE_DIR to where it is)";

// Writes bytes to a file in `dir` and returns its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// A Windows bitmap file of 8-bit pixels with a grey palette.
QByteArray Paletted8BitFileBytes(std::int32_t width, std::int32_t height);
// A small but well-formed icon, enhanced metafile and Windows metafile.
QByteArray IconFileBytes();
QByteArray EnhancedMetafileBytes();
QByteArray MetafileBytes();

// Qt strings printed readably by GoogleTest.
void PrintTo(const QString& text, std::ostream* out);
