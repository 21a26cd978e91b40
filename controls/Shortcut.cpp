/*
 * Turns the key names in "Shortcut" properties into live shortcuts and writes the resulting key
 * texts into tooltips and accessible descriptions. BindShortcuts handles the form's descendants
 * first and the form itself last, and stores each finished description in a dynamic property.
 * StandingDescription reads that property back, so the text survives later changes to the
 * accessible description. Bind once per form, after its descriptions are set: a second pass would
 * append the key texts again and make the shortcuts ambiguous.
 */
#include "controls/Shortcut.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QList>
#include <QMetaEnum>
#include <QShortcut>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "bitmap/Exceptions.h"

namespace {

constexpr char kShortcut[] = "Shortcut";
constexpr char kStandingDescription[] = "StandingDescription";

// The standard keys an object's Shortcut property names.
QList<QKeySequence::StandardKey> NamedKeys(const QObject& object) {
  QList<QKeySequence::StandardKey> keys;
  const QMetaEnum standardKeys = QMetaEnum::fromType<QKeySequence::StandardKey>();
  for (const QString& name : object.property(kShortcut).toStringList()) {
    bool known = false;
    // The flag decides, not the value: keyToValue gives -1 for an unknown name.
    const int key = standardKeys.keyToValue(name.toLatin1().constData(), &known);
    if (!known) {
      throw Exception(object.objectName().toStdString() + ".Shortcut: no standard key " +
                      name.toStdString());
    }
    keys.append(static_cast<QKeySequence::StandardKey>(key));
  }
  return keys;
}

// Binds each sequence of the keys to `action` in the window of `owner`; returns their names as
// the platform writes them, such as "Ctrl+O".
template <class TAction>
QStringList Bind(QWidget& owner, const QList<QKeySequence::StandardKey>& keys, TAction action) {
  QStringList names;
  for (const QKeySequence::StandardKey key : keys) {
    const QList<QKeySequence> sequences = QKeySequence::keyBindings(key);
    if (sequences.isEmpty()) {
      continue;
    }
    // Built from the standard key, one QShortcut answers to all its sequences; the loop below
    // merely collects their names.
    new QShortcut(key, &owner, action);  // owned by `owner`, in its window only
    for (const QKeySequence& sequence : sequences) {
      names << sequence.toString(QKeySequence::NativeText);
    }
  }
  return names;
}

QString Joined(const QStringList& names) {
  return names.join(QStringLiteral(" or "));
}

void KeepStanding(QWidget& widget, const QString& description) {
  widget.setAccessibleDescription(description);
  widget.setProperty(kStandingDescription, description);
}

}  // namespace

void BindShortcuts(QWidget& form) {
  for (QWidget* control : form.findChildren<QWidget*>()) {
    const QList<QKeySequence::StandardKey> keys = NamedKeys(*control);
    if (keys.isEmpty()) {
      // Without shortcuts, a description already given is still recorded, so that it can be
      // restored later.
      if (!control->accessibleDescription().isEmpty()) {
        KeepStanding(*control, control->accessibleDescription());
      }
      continue;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) {
      throw Exception(control->objectName().toStdString() +
                      ".Shortcut: only a button or a check box is pressed by one");
    }
    const QStringList names = Bind(*button, keys, [button] { button->click(); });
    // The keys are valid but the platform has no sequence for them, so no empty brackets are
    // added.
    if (names.isEmpty()) {
      continue;
    }
    const QString suffix = QStringLiteral(" (") + Joined(names) + QLatin1Char(')');
    button->setToolTip(button->toolTip() + suffix);
    KeepStanding(*button, button->accessibleDescription() + suffix);
  }
  // findChildren leaves out the form itself, so its own keys are bound here.
  const QStringList names = Bind(form, NamedKeys(form), [&form] { form.close(); });
  if (!names.isEmpty()) {
    const QString closing = Joined(names) + QStringLiteral(" closes the window");
    const QString given = form.accessibleDescription();
    KeepStanding(form, given.isEmpty() ? closing : given + QStringLiteral(". ") + closing);
  }
}

QString StandingDescription(const QWidget& control) {
  const QVariant standing = control.property(kStandingDescription);
  // The variant is invalid where nothing was recorded; the current description then serves.
  return standing.isValid() ? standing.toString() : control.accessibleDescription();
}
