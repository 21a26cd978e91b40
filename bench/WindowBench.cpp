#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QTest>
#include <QtGlobal>

#include "imaging/ImgFlip.h"
#include "ui/main.h"
#include "widgets/Application.h"
#include "widgets/Button.h"
#include "widgets/Image.h"

// A click on "Rotate" in the real window, until the picture has been repainted, next to the
// bare rotation of the same picture: the copies in and out of the working bitmap share
// storage and the view converts the picture once, so the window should add little.

namespace {

constexpr std::int32_t kSide = 8192;

TBitmap MakePicture() {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(kSide, kSide);
  for (std::int32_t y = 0; y < kSide; ++y) {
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
