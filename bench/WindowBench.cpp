#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include "chooser/PreviewPane.h"
#include "controls/Application.h"
#include "controls/Button.h"
#include "controls/CheckBox.h"
#include "imaging/ImgFlip.h"
#include "ui/main.h"
#include "view/Image.h"
#include "view/QtImage.h"

// A click on "Rotate" in the real window, until the picture has been repainted, next to the
// bare rotation of the same picture: the copies in and out of the working bitmap share
// storage and the view converts the picture once, so the window should add little.

namespace {

constexpr std::int32_t kSide = 8192;

TBitmap MakePicture(std::int32_t width = kSide, std::int32_t height = kSide) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (std::size_t i = 0; i < bitmap.RowBytes(); ++i) {
      row[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y));
    }
  }
  return bitmap;
}

void BM_Rotate(benchmark::State& state) {
  TBitmap picture = MakePicture();
  for (auto _ : state) {
    RotateCounterClockwise(picture);
    benchmark::ClobberMemory();
  }
}

void BM_RotateClickToRepaint(benchmark::State& state) {
  auto form = std::make_unique<TMainForm>();
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) {
    state.SkipWithError("the window was not shown");
    return;
  }
  form->Image1->Picture().AssignBitmap(MakePicture());
  form->Image1->repaint();
  for (auto _ : state) {
    QTest::mouseClick(form->btnRotate, Qt::LeftButton);
    form->Image1->repaint();
  }
}

BENCHMARK(BM_Rotate)
    ->Name("Window/bare Rotate/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RotateClickToRepaint)
    ->Name("Window/click to repaint/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Repaints of the image view at its designed size (598 x 451), a picture of the window's own
// size against an 8192 x 8192 one: the view converts only what it shows, so the large picture
// should cost about the same in every placement; a stretched one is scaled once per size.
constexpr QSize kViewSize(598, 451);

std::unique_ptr<TImage> ShowView(benchmark::State& state, const TBitmap& picture, bool stretch,
                                 bool center) {
  auto view = std::make_unique<TImage>();
  view->resize(kViewSize);
  view->SetStretch(stretch);
  view->SetCenter(center);
  view->show();
  if (!QTest::qWaitForWindowExposed(view.get())) {
    state.SkipWithError("the view was not shown");
    return nullptr;
  }
  view->Picture().AssignBitmap(picture);
  view->repaint();
  return view;
}

void BM_Repaint(benchmark::State& state, std::int32_t side, bool stretch, bool center) {
  const TBitmap picture = side == kSide ? MakePicture() : MakePicture(688, 453);
  const auto view = ShowView(state, picture, stretch, center);
  if (!view) {
    return;
  }
  for (auto _ : state) {
    view->repaint();
  }
}

// What a resize of a stretched view costs once the resizing pauses: the whole picture scaled to
// the new size, each source pixel read once.
void BM_StretchAfterResize(benchmark::State& state) {
  const TBitmap picture = MakePicture();
  const TRowConverter converter(picture);
  int step = 0;
  for (auto _ : state) {
    const QImage scaled =
        ScaledToQImage(picture, converter, kViewSize + QSize(step % 2, (step + 1) % 2));
    benchmark::DoNotOptimize(scaled.constBits());
    ++step;
  }
}

// The same for pictures far larger than any screen, cut short: zero pages, so this measures
// the pass over every pixel, not the memory behind them.
void BM_StretchHuge(benchmark::State& state, TPixelFormat format, std::int32_t side) {
  TBitmap picture;
  picture.SetPixelFormat(format);
  picture.SetSize(side, side);
  const TRowConverter converter(picture);
  int step = 0;
  for (auto _ : state) {
    const QImage scaled =
        ScaledToQImage(picture, converter, kViewSize + QSize(step % 2, (step + 1) % 2));
    benchmark::DoNotOptimize(scaled.constBits());
    ++step;
  }
}

// A resize of a stretched picture whose scaling takes many slices: the time until the exact
// result shows, and the longest turn of the event loop meanwhile (a slice of the scaling with
// what else the turn did), which is how long the window may take to answer a click.
void BM_RescaleInSlices(benchmark::State& state) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf1bit);
  const TPaletteEntry palette[] = {{255, 255, 255}, {0, 0, 0}};
  picture.SetPalette(palette);
  picture.SetSize(65537, 65537);
  const auto view = ShowView(state, picture, true, false);
  if (!view) {
    return;
  }
  double longest = 0;
  int step = 0;
  for (auto _ : state) {
    view->resize(kViewSize + QSize(step % 2, (step + 1) % 2));
    ++step;
    view->repaint();
    QElapsedTimer turn;
    turn.start();
    while (view->Rescaling()) {
      QApplication::processEvents();
      longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
      turn.restart();
    }
  }
  state.counters["longest_turn_ms"] = longest;
}

// A command clicked in the window on the stretched 65537 x 65537 1-bit picture (every row
// written), its storage readied between clicks as the window's idle work readies it, until
// the exact result shows: the command with all the window does for its result.
void BM_StretchedCommandToExact(benchmark::State& state, TButton* TMainForm::*button) {
  auto form = std::make_unique<TMainForm>();
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) {
    state.SkipWithError("the window was not shown");
    return;
  }
  form->chbStretch->click();
  {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf1bit);
    picture.SetSize(65537, 65537, TPixelFill::kZeroForWriting);
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
      std::memset(picture.ScanLine(y), y * 37, picture.RowBytes());
    }
    form->Image1->Picture().AssignBitmap(picture);
  }
  TImage& view = *form->Image1;
  view.repaint();
  for (auto _ : state) {
    state.PauseTiming();
    while (view.Rescaling() || view.ScalingAhead()) {
      QApplication::processEvents();
    }
    while (!view.Picture().Bitmap().PrepareForTransform(std::chrono::seconds(1))) {
    }
    state.ResumeTiming();
    QTest::mouseClick(form.get()->*button, Qt::LeftButton);
    view.repaint();
    while (view.Rescaling()) {
      QApplication::processEvents();
    }
    view.repaint();
  }
}

void BM_Memcpy(benchmark::State& state) {
  const TBitmap picture = MakePicture();
  const std::size_t bytes = picture.RowStride() * static_cast<std::size_t>(kSide);
  TBitmap copy = picture.BlankOfSize(kSide, kSide, TPixelFill::kAny);
  std::uint8_t* to = copy.ScanLine(0);
  const std::uint8_t* from = picture.ConstScanLine(0);
  for (auto _ : state) {
    std::memcpy(to, from, bytes);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_Repaint, own688, 688, false, false)
    ->Name("Window/repaint own size/pf24bit/688x453")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Repaint, own, kSide, false, false)
    ->Name("Window/repaint own size/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Repaint, centred, kSide, false, true)
    ->Name("Window/repaint centred/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Repaint, stretched, kSide, true, false)
    ->Name("Window/repaint stretched, same size/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StretchAfterResize)
    ->Name("Window/stretch after a resize/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StretchHuge, onebit, TPixelFormat::pf1bit, 65537)
    ->Name("Window/stretch after a resize/pf1bit/65537x65537 zero pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StretchHuge, thirtytwo, TPixelFormat::pf32bit, 23000)
    ->Name("Window/stretch after a resize/pf32bit/23000x23000 zero pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RescaleInSlices)
    ->Name("Window/rescale in slices after a resize/pf1bit/65537x65537 zero pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StretchedCommandToExact, rotate, &TMainForm::btnRotate)
    ->Name("Window/Rotate click to exact, stretched/pf1bit/65537x65537")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK_CAPTURE(BM_StretchedCommandToExact, flipH, &TMainForm::btnFlipH)
    ->Name("Window/Horz. Flip click to exact, stretched/pf1bit/65537x65537")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK(BM_Memcpy)
    ->Name("Window/memcpy/pf24bit/8192x8192")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The file chooser's preview of a file: an 8192 x 8192 24-bit file and a 65537 x 65537 1-bit
// one of a few KB whose pixel data stops short, sampled on a grid; a 2000 x 1500 24-bit file,
// decoded whole; a 4000 x 3000 RLE8 file of 102 KB, decoded a row at a time; against one read
// of 64 KB from a file.
class TPreviewFiles {
 public:
  TPreviewFiles() {
    large_ = Write("large.bmp", Header(kSide, kSide, 24, 0, 0), std::size_t{kSide} * kSide * 3);
    huge_ = Write("huge.bmp", Header(65537, 65537, 1, 0, 2), 3000);
    whole_ = Write("whole.bmp", Header(2000, 1500, 24, 0, 0), std::size_t{2000} * 1500 * 3);
    QByteArray runs = Header(4000, 3000, 8, 1, 2);
    for (int y = 0; y < 3000; ++y) {
      for (int x = 0; x < 4000; x += 250) {
        runs.append(static_cast<char>(250));
        runs.append(static_cast<char>((x / 250 + y / 100) % 2));
      }
      runs.append(2, '\0');  // end of line
    }
    runs.append('\0');
    runs.append('\1');  // end of picture
    runLength_ = Write("runs.bmp", runs, 0);
  }
  const QString& Large() const { return large_; }
  const QString& Huge() const { return huge_; }
  const QString& Whole() const { return whole_; }
  const QString& RunLength() const { return runLength_; }

 private:
  // A Windows bitmap file header and 40-byte info header, then `palette` entries: index 0
  // white, the rest black.
  static QByteArray Header(std::int32_t width, std::int32_t height, int bits, int compression,
                           int palette) {
    QByteArray bytes(14 + 40 + 4 * palette, '\0');
    const auto put = [&bytes](int at, std::uint32_t value, int size) {
      for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
      }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(10, static_cast<std::uint32_t>(bytes.size()), 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bits), 2);
    put(30, static_cast<std::uint32_t>(compression), 4);
    put(46, static_cast<std::uint32_t>(palette), 4);
    if (palette > 0) {
      put(54, 0xFFFFFF, 4);
    }
    return bytes;
  }

  QString Write(const char* name, const QByteArray& header, std::size_t pixelBytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(header);
      const QByteArray chunk(1 << 20, '\x5A');
      for (std::size_t left = pixelBytes; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(chunk.size()));
        file.write(chunk.constData(), static_cast<qint64>(n));
        left -= n;
      }
    }
    return path;
  }

  QTemporaryDir dir_;
  QString large_;
  QString huge_;
  QString whole_;
  QString runLength_;
};

// Written once for every run of the preview benchmarks.
const TPreviewFiles& Files() {
  static const TPreviewFiles files;
  return files;
}

void BM_Preview(benchmark::State& state, const QString& (TPreviewFiles::*file)() const) {
  const TPreviewFiles& files = Files();
  TPreviewPane preview;
  preview.resize(220, 240);
  preview.show();
  QApplication::processEvents();
  for (auto _ : state) {
    preview.ShowFile((files.*file)());
  }
  if (preview.ShownImage().isNull()) {
    state.SkipWithError("no preview shown");
  }
}

void BM_Read64K(benchmark::State& state) {
  const TPreviewFiles& files = Files();
  const int fd = open(QFile::encodeName(files.Large()).constData(), O_RDONLY | O_CLOEXEC);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 4096));
  }
  close(fd);
}

// The preview rows, one per file.
const bool kPreviewRows = [] {
  const struct {
    const char* name;
    const QString& (TPreviewFiles::*file)() const;
  } kRows[] = {
      {"Preview/pf24bit/8192x8192 file", &TPreviewFiles::Large},
      {"Preview/pf1bit/65537x65537 file cut short", &TPreviewFiles::Huge},
      {"Preview/pf24bit/2000x1500 file, decoded whole", &TPreviewFiles::Whole},
      {"Preview/pf8bit/4000x3000 RLE8 file of 102 KB", &TPreviewFiles::RunLength},
  };
  for (const auto& row : kRows) {
    benchmark::RegisterBenchmark(row.name, BM_Preview, row.file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();
BENCHMARK(BM_Read64K)
    ->Name("Preview/read 64 KB of a file")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The offscreen platform warns that it cannot pass size hints on, once per window change.
void DropPlatformWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtWarningMsg || !message.contains(QStringLiteral("propagateSizeHints"))) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(DropPlatformWarnings);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication application(argc > 0 ? argv[0] : nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
