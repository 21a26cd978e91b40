// Widget tests run on Qt's offscreen platform unless another is asked for.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "support/GuiHelpers.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication application(argc > 0 ? argv[0] : nullptr);
  const TModalWatchdog watchdog;
  return RUN_ALL_TESTS();
}
