#pragma once

class QDialog;

// Gives a dialog the frame of one: a title and a close button, nothing to minimise or maximise
// it. Minimised alone, a modal dialog would leave the window it blocks with nothing to answer.
// On X11 the window manager minimises a dialog together with its window and brings both back;
// elsewhere a program cannot undo a minimise, and Qt's own decorations on Wayland draw the
// button on every window, so there a minimised dialog closes as if cancelled. Call before the
// dialog is first shown.
void SetDialogFrame(QDialog& dialog);
