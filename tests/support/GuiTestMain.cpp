// Widget tests run on Qt's offscreen platform, with the screen the build gives it, unless
// another platform is asked for.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "controls/Application.h"
#include "support/GuiHelpers.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", FLIPSIDE_OFFSCREEN);
  }
  TApplication application(argc > 0 ? argv[0] : nullptr);
  const TModalWatchdog watchdog;
  return RUN_ALL_TESTS();
}
