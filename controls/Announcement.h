#pragma once

#include <QString>
#include <QWidget>

// A message for assistive technology that is never drawn: a notification, which a screen
// reader speaks as it appears wherever the focus is, and which does not come back with later
// focus moves. A window has one, holding the last message; its making installs what tells
// assistive technology that it is a notification.
class TAnnouncement : public QWidget {
  Q_OBJECT

 public:
  explicit TAnnouncement(QWidget* window);
};

// Tells assistive technology the message in the window's announcement, also when it is the
// message it told last.
void Announce(QWidget& window, const QString& message);
