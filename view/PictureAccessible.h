#pragma once

#include <QAccessible>
#include <QString>

class QObject;
class QWidget;

// What assistive technology is told of the program's own widgets: the image view and the file
// chooser's preview picture are images described by what they show, and a form is a window.
// Installed once with QAccessible::installFactory.
QAccessibleInterface* CreateAccessibleInterface(const QString& key, QObject* object);

// Tells assistive technology that a view's picture was replaced (a load or a transform), also
// when its description reads as before.
void AnnouncePictureChange(QWidget* view);
