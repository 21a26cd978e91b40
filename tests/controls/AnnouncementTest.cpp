/*
 * Announces one text from a child widget and from its window, then checks that both messages went
 * through a single TAnnouncement belonging to the window, which assistive technology sees as a
 * notification.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include "controls/Announcement.h"
#include "support/GuiHelpers.h"

namespace {

TEST(Announcement, EachWindowHasOneThatTellsEveryMessage) {
  QWidget window;
  auto* inner = new QWidget(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Created before the first message, so that the count further down covers both.
  const TAccessibleEventRecorder events;
  Announce(*inner, QStringLiteral("Done"));
  Announce(window, QStringLiteral("Done"));
  const auto announcements = window.findChildren<TAnnouncement*>();
  // Two calls from two widgets still give one object: it is looked up by window, not by the widget
  // that announces.
  ASSERT_EQ(announcements.size(), 1);
  TAnnouncement* announcement = announcements.front();
  EXPECT_EQ(announcement->parentWidget(), &window);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcement);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Notification);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Done"));
  // The same message again is told again: a command ran.
  EXPECT_EQ(events.Count(announcement, QAccessible::ObjectShow), 2);
  // Never drawn, never in the way of the mouse or the Tab key.
  EXPECT_TRUE(announcement->isVisible());
  EXPECT_TRUE(announcement->size().isEmpty());
  EXPECT_TRUE(announcement->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(announcement->focusPolicy(), Qt::NoFocus);
}

}  // namespace
