#pragma once

#include <QString>

class QWidget;

// Binds the platform's standard key sequences that a form description names in "Shortcut"
// properties, by their names in QKeySequence::StandardKey ("Open", "Quit", "Close"): on a
// button or check box each sequence presses it as a click does, on the form each closes it.
// The sequences are named where the user looks for them: after a control's tooltip and
// accessible description ("Load a Windows bitmap (BMP) file (Ctrl+O)"), and in the form's
// accessible description ("Ctrl+Q or Ctrl+W closes the window"). A name that is no standard
// key raises Exception; one the platform has no sequence for binds nothing.
void BindShortcuts(QWidget& form);

// The description a control keeps when nothing else is to be said: what the form description
// gives it, with its shortcuts named. Whoever says something else in its accessible
// description for a while goes back to this.
QString StandingDescription(const QWidget& control);
