/*
 * Keeps one zero-sized child in a top-level window and carries each message as its accessible
 * name. Announce() finds or makes that child, names it, then hides and shows it, so that even a
 * repeated message appears anew. The name is set first, because the showing is what gets it read.
 */
#include "controls/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* CreateAnnouncementAccessible(const QString&, QObject* object) {
  if (auto* announcement = qobject_cast<TAnnouncement*>(object)) {
    return new QAccessibleWidget(announcement, QAccessible::Notification);
  }
  // Null leaves other objects to the remaining factories.
  return nullptr;
}

}  // namespace

TAnnouncement::TAnnouncement(QWidget* window) : QWidget(window) {
  // Qt keeps one copy of a factory.
  QAccessible::installFactory(CreateAnnouncementAccessible);
  setObjectName(QStringLiteral("Announcement"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(0, 0);
  hide();
}

void Announce(QWidget& window, const QString& message) {
  QWidget* top = window.window();
  auto* announcement = top->findChild<TAnnouncement*>(QString(), Qt::FindDirectChildrenOnly);
  if (announcement == nullptr) {
    announcement = new TAnnouncement(top);
  }
  announcement->setAccessibleName(message);
  // A screen reader speaks a notification when it comes into view.
  announcement->hide();
  announcement->show();
}
