/*
 * Drives the program's windows from tests and reads back what they show. A modal window runs its
 * own event loop and holds up the code that opened it, so answers come from timer callbacks, which
 * must be set up before that loop starts. TModalAction does the waiting, AnswerNextMessage builds
 * on it, and LoadByDrop on that in turn; TModalWatchdog polls on its own for windows left
 * unanswered. The rest simulates input, records accessibility events, and builds pictures and
 * small files or turns pictures into comparable colours. Checks that fail inside these helpers are
 * reported through GoogleTest.
 */
#include "support/GuiHelpers.h"

#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qplatformscreen.h>
#include <QtGui/qpa/qplatformwindow.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "bitmap/RgbaConversion.h"
#include "support/BmpBuilder.h"
#include "ui/main.h"
#include "view/Image.h"
#include "view/QtImage.h"

namespace {

// Counted from the watchdog's first sight of a window, not from its opening.
constexpr int kUnansweredMs = 4000;
// Counted from the construction of a TModalAction; after that its action no longer runs.
constexpr int kWaitForModalMs = 5000;

// Whether a window other than `box` is shown, that a message could belong to.
bool AnotherWindowShown(const QWidget* box) {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (window != box && window->isVisible() && window->isWindow()) {
      return true;
    }
  }
  return false;
}

// The recorder that Qt's plain function handler reaches.
TAccessibleEventRecorder* currentRecorder = nullptr;

// Qt passes no event on while no assistive technology listens, and only the platform can say
// that one does; Qt's own tests switch it the same way.
void SetAccessibilityActive(bool active) {
  if (QPlatformAccessibility* platform =
          QGuiApplicationPrivate::platformIntegration()->accessibility()) {
    platform->setActive(active);
  }
}

// QMessageBox is tested first because it is a QDialog too. Its done() ends it with the Cancel code
// whatever buttons it has, whereas a box without an escape button ignores a request to close.
void CloseModal(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    box->done(QMessageBox::Cancel);
  } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

// Gives, for a message box titled Open, its class name, the title in quotes, then a colon and the
// text: QMessageBox "Open": text.
QString Describe(QWidget* modal) {
  QString description = QString::fromLatin1(modal->metaObject()->className()) +
                        QStringLiteral(" \"") + modal->windowTitle() + QLatin1Char('"');
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    description += QStringLiteral(": ") + box->text();
  }
  return description;
}

}  // namespace

TModalWatchdog::TModalWatchdog() : timer_(std::make_unique<QTimer>()) {
  timer_->setInterval(100);
  // The timer keeps firing inside a modal window's nested event loop, which is how the watchdog
  // acts while the test is blocked there. Capturing `this` works because the timer is a member and
  // goes with the watchdog.
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    // A change of window, or to none, restarts the clock, so the limit applies to one window at a
    // time. As a QPointer, `seen_` turns null when its window is destroyed, so a new window at the
    // same address does not inherit the old one's time.
    if (modal != seen_) {
      seen_ = modal;
      since_.restart();
    } else if (modal != nullptr && since_.elapsed() > kUnansweredMs) {
      ADD_FAILURE() << "unanswered modal window: " << Describe(modal).toStdString();
      // Cleared before closing: a window that stays up is then taken as new on the next tick and
      // gets a full period before it is reported again.
      seen_ = nullptr;
      CloseModal(modal);
    }
  });
  timer_->start();
}

// The timer belongs to the application and its callback shares `state_`, so both can outlive this
// object. The destructor just raises `stopped`; the next tick sees it and disposes of the timer.
TModalAction::TModalAction(std::function<void(QWidget* modal)> action)
    : state_(std::make_shared<TState>()) {
  // Remembered so that an action can be set up from within an open dialog and still wait for the
  // one opened on top of it.
  const QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* timer = new QTimer(qApp);
  auto deadline = std::make_shared<QElapsedTimer>();
  deadline->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, before, state = state_, action, deadline] {
    // The timer is deleted later, not at once, because this runs inside its own timeout signal and
    // deleting it would destroy the callback being executed.
    const auto stop = [timer, state] {
      state->stopped = true;
      timer->stop();
      timer->deleteLater();
    };
    if (state->stopped || deadline->elapsed() > kWaitForModalMs) {
      stop();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // A window that is modal but not yet visible is left for a later tick.
    if (modal == nullptr || modal == before || !modal->isVisible()) {
      return;
    }
    // Stops before acting: the action may enter another event loop, where a live timer would fire
    // again and run the action twice. `ran` is set first as well, so Ran() is already true in
    // there.
    stop();
    state->ran = true;
    action(modal);
  });
  timer->start();
}

TModalAction::~TModalAction() {
  state_->stopped = true;
}

// The caller must hold on to the result until the window opens; dropping it earlier cancels the
// wait through the destructor.
std::unique_ptr<TModalAction> WhenModalOpens(std::function<void(QWidget* modal)> action) {
  return std::make_unique<TModalAction>(std::move(action));
}

std::unique_ptr<TModalAction> AnswerNextMessage(std::shared_ptr<TShownMessage> shown) {
  return WhenModalOpens([shown](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      ADD_FAILURE() << "expected a message box, got " << Describe(modal).toStdString();
      CloseModal(modal);
      return;
    }
    // Everything is read before the button is clicked, because the click ends the box.
    shown->caption = box->windowTitle();
    shown->text = box->text();
    shown->icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      // Drops the mnemonic marker, so "&OK" is recorded as "OK".
      shown->buttons << button->text().remove(QLatin1Char('&'));
    }
    // Both centres are in global coordinates, and the box's includes its frame. The distance of 2
    // absorbs rounding where sizes are odd.
    const QPoint offset = box->frameGeometry().center() - box->screen()->geometry().center();
    shown->centredOnScreen = offset.manhattanLength() <= 2;
    shown->parent = box->parentWidget();
    if (AnotherWindowShown(box)) {
      EXPECT_NE(box->parentWidget(), nullptr)
          << "message box without a parent window: " << Describe(box).toStdString();
    }
    shown->overrideCursor = QGuiApplication::overrideCursor() != nullptr;
    shown->flags = box->windowFlags();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      CloseModal(box);
    }
  });
}

// Installing a handler returns the one it replaces, and the active state is read before it is
// switched on, so the destructor can restore both. Just one recorder may live at a time:
// `currentRecorder` holds a single pointer, which the destructor clears.
TAccessibleEventRecorder::TAccessibleEventRecorder()
    : previous_(QAccessible::installUpdateHandler(&TAccessibleEventRecorder::Record)),
      wasActive_(QAccessible::isActive()) {
  currentRecorder = this;
  SetAccessibilityActive(true);
}

TAccessibleEventRecorder::~TAccessibleEventRecorder() {
  SetAccessibilityActive(wasActive_);
  QAccessible::installUpdateHandler(previous_);
  currentRecorder = nullptr;
}

// Static because Qt takes a plain function pointer. It copies the object's address and the type,
// as the event need not outlive the call, and does not pass events on to the previous handler.
void TAccessibleEventRecorder::Record(QAccessibleEvent* event) {
  if (currentRecorder != nullptr) {
    currentRecorder->events_.push_back({event->object(), event->type()});
  }
}

// Objects are compared by address and not dereferenced, so events of objects destroyed since do no
// harm here.
int TAccessibleEventRecorder::Count(const QObject* object, QAccessible::Event type) const {
  int count = 0;
  for (const TEvent& event : events_) {
    count += event.object == object && event.type == type ? 1 : 0;
  }
  return count;
}

// Two results can be compared to check which event came later.
int TAccessibleEventRecorder::LastIndex(const QObject* object, QAccessible::Event type) const {
  // Testing before the decrement lets the unsigned index reach 0 and stop, and lets an empty list
  // fall through to -1.
  for (std::size_t i = events_.size(); i-- > 0;) {
    if (events_[i].object == object && events_[i].type == type) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Qt keeps these interfaces in its own cache, so the caller must not delete them.
TAccessibleImage AccessibleImage(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return {accessible, accessible != nullptr ? accessible->imageInterface() : nullptr};
}

void TypeFileName(QFileDialog& dialog, const QString& text) {
  // This is the object name in Qt's own widget dialog, so the dialog must not be the platform's
  // native one.
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  // A widget gains keyboard focus only in the active window, so without this the focus check below
  // could fail.
  QApplication::setActiveWindow(&dialog);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  edit->setText(text);
}

void OpenInFileDialog(QWidget* modal, const QString& path) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  ASSERT_NE(dialog, nullptr) << Describe(modal).toStdString();
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  // A failed assertion in there returns from TypeFileName alone; the checks here still run.
  TypeFileName(*dialog, path);
  QPushButton* open = buttons->button(QDialogButtonBox::Open);
  ASSERT_NE(open, nullptr);
  // Clicking a disabled button does nothing and would leave the dialog open, so that case is
  // reported here.
  ASSERT_TRUE(open->isEnabled());
  open->click();
}

void CancelFileDialog(QWidget* modal) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  ASSERT_NE(dialog, nullptr) << Describe(modal).toStdString();
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Cancel)->click();
}

std::shared_ptr<std::vector<Qt::CursorShape>> RecordCursorOnPictureChange(TMainForm& form) {
  // Shared with the handler, which may still run after the caller has let go of its pointer.
  auto shapes = std::make_shared<std::vector<Qt::CursorShape>>();
  form.Image1->Picture().SetOnChange([shapes](TPictureChange) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // A change with no override cursor is recorded as the arrow, so the list has one entry per
    // change.
    shapes->push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
  });
  return shapes;
}

std::shared_ptr<TShownMessage> LoadByDrop(TMainForm& form, const QString& path) {
  // Lives on the stack, which is enough because sendEvent delivers both events before it returns.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint spot(300, 200);
  QDragEnterEvent enter(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(spot, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  EXPECT_TRUE(drop.isAccepted());

  auto shown = std::make_shared<TShownMessage>();
  // Set up before events are processed: a message shown by the load blocks inside processEvents,
  // and this action's timer answers it there.
  const auto answered = AnswerNextMessage(shown);
  // The load runs once the drop has been answered.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
  }
  // Leaving the function destroys `answered`, so a message that comes later is not answered by it.
  return answered->Ran() ? shown : nullptr;
}

std::unique_ptr<TMainForm> ShowMainForm() {
  auto form = std::make_unique<TMainForm>();
  form->show();
  // A failure here is recorded without ending the helper, so the form is returned either way.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  return form;
}

std::unique_ptr<TImage> ShowStretched(const TBitmap& picture, QSize size) {
  auto view = std::make_unique<TImage>();
  view->resize(size);
  view->SetStretch(true);
  view->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->Picture().AssignBitmap(picture);
  // Paints at once instead of waiting for the event loop, so the view has drawn with this picture
  // when the function returns.
  view->repaint();
  return view;
}

QImage Shown(TImage& view) {
  return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage OnePass(const TImage& view, const TBitmap& picture) {
  // The view's size is in logical pixels, while a grab holds device pixels: 300 x 200 at a ratio
  // of 2 needs 600 x 400. The format matches that of Shown, so the two images can be compared
  // directly.
  return ScaledToQImage(picture, TRowConverter(picture), view.size() * view.devicePixelRatioF())
      .convertToFormat(QImage::Format_ARGB32);
}

QString NamedSequences(std::initializer_list<QKeySequence::StandardKey> keys) {
  QStringList names;
  for (const QKeySequence::StandardKey key : keys) {
    // A key without a binding on this platform adds nothing; if none has one, the result is empty.
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key)) {
      names << sequence.toString(QKeySequence::NativeText);
    }
  }
  return names.join(QStringLiteral(" or "));
}

void ExpectDialogFrame(Qt::WindowFlags flags) {
  // Window types share bits (Qt::Dialog includes Qt::Window), so the type is compared as a whole.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(flags.testFlags(Qt::WindowTitleHint | Qt::WindowCloseButtonHint))
      << std::hex << flags.toInt();
  // Without the customising hint, the window system may add buttons of its own.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << std::hex << flags.toInt();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                        Qt::WindowFullscreenButtonHint))
      << std::hex << flags.toInt();
}

void ExpectFrameWithinAvailableArea(const QWidget& window) {
  const QPlatformWindow* platformWindow =
      window.windowHandle() != nullptr ? window.windowHandle()->handle() : nullptr;
  ASSERT_NE(platformWindow, nullptr) << "the window is not shown";
  ASSERT_NE(window.screen(), nullptr);
  // Taken from the platform screen, like the frame below, because Qt's logical geometry can be
  // rounded under fractional scaling.
  const QRect area = window.screen()->handle()->availableGeometry();
  const QMargins border = platformWindow->frameMargins();
  const QRect frame = platformWindow->geometry().marginsAdded(border);
  const qreal ratio = window.devicePixelRatioF();
  const QSize least = window.minimumSize() * ratio;
  // Three logical pixels, rounded up: at a ratio of 1.5 that is 4.5, so 5 device pixels.
  const int slack = static_cast<int>(std::ceil(3 * ratio));
  SCOPED_TRACE("device frame " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
               std::to_string(frame.width()) + " x " + std::to_string(frame.height()) + " in " +
               std::to_string(area.x()) + "," + std::to_string(area.y()) + " " +
               std::to_string(area.width()) + " x " + std::to_string(area.height()));
  // One direction: the frame's first and last pixels, the area's, and the least frame's length.
  const auto expectWithin = [slack](int first, int last, int areaFirst, int areaLast,
                                    int leastLength) {
    EXPECT_GE(first, areaFirst);
    // Ends are inclusive, hence the + 1: an area from 0 to 767 holds 768 pixels. A least frame of
    // 800 cannot fit there, so its end is not checked and it must start between 0 and `slack`
    // instead.
    if (leastLength <= areaLast - areaFirst + 1) {
      EXPECT_LE(last, areaLast);
    } else {
      EXPECT_LE(first, areaFirst + slack);
    }
  };
  {
    SCOPED_TRACE("across");
    expectWithin(frame.left(), frame.right(), area.left(), area.right(),
                 least.width() + border.left() + border.right());
  }
  {
    SCOPED_TRACE("down");
    expectWithin(frame.top(), frame.bottom(), area.top(), area.bottom(),
                 least.height() + border.top() + border.bottom());
  }
}

void ShowAsInTheChooser(QWidget& preview) {
  preview.resize(220, 240);
  preview.show();
  QApplication::processEvents();
}

TBitmap MakeColourful(std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 3;
      // Since 67 and 41 are odd, green and red repeat only every 256 rows or columns, and blue
      // tells those blocks apart. Columns 44 and 300 both give red 32, but their blues differ by
      // 0x10. Colours stay distinct up to 4096 x 4096; beyond that, the 4-bit halves of blue
      // overflow.
      pixel[0] = static_cast<std::uint8_t>(((x >> 8) << 4) | (y >> 8));  // blue
      pixel[1] = static_cast<std::uint8_t>(y * 67);                      // green
      pixel[2] = static_cast<std::uint8_t>(x * 41 + 20);                 // red
    }
  }
  return bitmap;
}

TBitmap MakeSolid(std::int32_t width, std::int32_t height, QRgb colour, bool alpha) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  bitmap.SetAlphaChannel(alpha);
  bitmap.SetSize(width, height);
  const int bytes = alpha ? 4 : 3;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = row + static_cast<std::size_t>(x) * bytes;
      pixel[0] = static_cast<std::uint8_t>(qBlue(colour));
      pixel[1] = static_cast<std::uint8_t>(qGreen(colour));
      pixel[2] = static_cast<std::uint8_t>(qRed(colour));
      // A 24-bit pixel has no fourth byte, and writing one would hit the next pixel's blue. The
      // colour's alpha is dropped in that case.
      if (alpha) {
        pixel[3] = static_cast<std::uint8_t>(qAlpha(colour));
      }
    }
  }
  return bitmap;
}

std::vector<QRgb> Colours(const TBitmap& bitmap) {
  const TRgbaPixels rgba = ToRgba32(bitmap);
  std::vector<QRgb> colours;
  // Regroups the conversion's bytes, in the order red, green, blue, alpha, into one QRgb for each
  // pixel.
  for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
    colours.push_back(
        qRgba(rgba.pixels[i], rgba.pixels[i + 1], rgba.pixels[i + 2], rgba.pixels[i + 3]));
  }
  return colours;
}

QRgb ColourAt(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
  // Converts the whole bitmap for one pixel, so Colours suits loops better. Keep x below the
  // width: at() catches an index past the end, not one that runs into the next row.
  return Colours(bitmap).at(static_cast<std::size_t>(y) * bitmap.Width() + x);
}

std::vector<QRgb> Colours(const QImage& image, const QRect& area) {
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRgb> colours;
  // QRect's bottom() and right() are the last row and column inside it, hence <=. The area must
  // lie within the image.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      colours.push_back(straight.pixel(x, y));
    }
  }
  return colours;
}

QRect DrawnBounds(const QImage& image, QRgb background) {
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  QRect bounds;
  for (int y = 0; y < straight.height(); ++y) {
    for (int x = 0; x < straight.width(); ++x) {
      // Alpha counts too, so an opaque white background must be given as 0xFFFFFFFF.
      if (straight.pixel(x, y) != background) {
        // Uniting with the initial null rectangle gives the pixel's own, so the first match starts
        // the bounds. An image of nothing but background returns a null rectangle.
        bounds |= QRect(x, y, 1, 1);
      }
    }
  }
  return bounds;
}

QString SuiteDir() {
  const QString dir = QStringLiteral(FLIPSIDE_BMPSUITE_DIR);
  // A folder without a subfolder named g counts as missing.
  return QDir(dir).exists(QStringLiteral("g")) ? dir : QString();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The data is flushed when `file` is destroyed on return, so the caller can open the path
  // straight away.
  file.write(bytes);
  return path;
}

namespace {

// Little-endian fields, the byte order of all three formats.
class TLittleEndianWriter {
 public:
  TLittleEndianWriter() : stream_(&bytes_, QIODevice::WriteOnly) {
    // QDataStream writes big-endian unless told otherwise.
    stream_.setByteOrder(QDataStream::LittleEndian);
  }
  // The parameter type fixes the field's width; an int literal streamed directly would take 4
  // bytes.
  TLittleEndianWriter& U16(quint16 value) {
    stream_ << value;
    return *this;
  }
  TLittleEndianWriter& U32(quint32 value) {
    stream_ << value;
    return *this;
  }
  const QByteArray& Bytes() const { return bytes_; }

 private:
  // Must be declared before `stream_`, which is built on a pointer to it and has to be destroyed
  // first.
  QByteArray bytes_;
  QDataStream stream_;
};

}  // namespace

QByteArray Paletted8BitFileBytes(std::int32_t width, std::int32_t height) {
  TBmpBuilder builder;
  builder.width = width;
  builder.height = height;
  builder.bitCount = 8;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    builder.palette.push_back({level, level, level});
  }
  // Rows are padded to 4 bytes, so a width of 5 takes 8 bytes. All pixels are index 0, black in
  // this palette.
  builder.pixels.assign(static_cast<std::size_t>((width + 3) / 4 * 4) * height, 0);
  const std::vector<std::uint8_t> file = builder.Build();
  return QByteArray(reinterpret_cast<const char*>(file.data()),
                    static_cast<qsizetype>(file.size()));
}

QByteArray IconFileBytes() {
  TLittleEndianWriter w;
  w.U16(0).U16(1).U16(1);                               // icon directory: one image
  // The offset 22 is the 6-byte directory plus this 16-byte entry; the 48 bytes are a 40-byte
  // header, 4 of colour and 4 of mask.
  w.U16(0x0101).U16(0).U16(1).U16(32).U32(48).U32(22);  // 1 x 1, 32 bits, 48 bytes at 22
  // The height is 2 for a picture one pixel high, because an icon's header counts the colour rows
  // and the mask rows together.
  w.U32(40).U32(1).U32(2).U16(1).U16(32).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
  w.U32(0xFFFF0000);  // one opaque red pixel
  w.U32(0);           // its transparency mask row
  return w.Bytes();
}

QByteArray EnhancedMetafileBytes() {
  TLittleEndianWriter w;
  w.U32(1).U32(88);                                // header record
  w.U32(0).U32(0).U32(9).U32(9);                   // bounds
  w.U32(0).U32(0).U32(100).U32(100);               // frame
  // The 108 bytes are the header record's 88 and the end record's 20; adding a record means
  // changing both totals.
  w.U32(0x464D4520).U32(0x10000).U32(108).U32(2);  // " EMF", version, bytes, records
  w.U16(1).U16(0).U32(0).U32(0).U32(0);            // handles, reserved, no description, no palette
  w.U32(1024).U32(768).U32(320).U32(240);          // device size in pixels and millimetres
  w.U32(14).U32(20).U32(0).U32(16).U32(20);        // end-of-file record
  return w.Bytes();
}

QByteArray MetafileBytes() {
  TLittleEndianWriter w;
  const quint16 placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 1440, 0, 0};
  quint16 checksum = 0;
  for (const quint16 word : placeable) {
    w.U16(word);
    // The placeable header ends with the XOR of its ten preceding words, here 0x52B1.
    checksum ^= word;
  }
  w.U16(checksum);
  // Sizes are in 16-bit words: 9 for this header and 3 for the end record make 12. The placeable
  // header before it is not counted.
  w.U16(1).U16(9).U16(0x300).U32(12).U16(0).U32(3).U16(0);  // header: 12 words in all
  w.U32(3).U16(0);                                          // end-of-file record
  return w.Bytes();
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as QString. The quotes make an empty string visible.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
