/*
 * Checks the application's default title and that user settings opened under Qt's own organisation
 * name cannot reach the disk.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSettings>

#include "controls/Application.h"

namespace {

TEST(TApplication, TheTitleIsTheRunningProgramsDefault) {
  EXPECT_EQ(TApplication::Title(), QStringLiteral("flipside_controls_tests"));
}

TEST(TApplication, KeepsQtFromWritingSettings) {
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  settings.setValue(QStringLiteral("probe"), 1);
  // setValue only changes memory; the write, and so its error, comes with sync.
  settings.sync();
  EXPECT_NE(settings.status(), QSettings::NoError);
  EXPECT_FALSE(QFileInfo::exists(settings.fileName()));
}

}  // namespace
