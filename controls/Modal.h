#pragma once

class QDialog;

// Runs a dialog modally and, once it has closed, gives the window that was active before it
// its activation back, and with it the focus to the control that had it (the one that opened
// the dialog). It returns once the window system has done so, or after a second at most, so
// that what the caller then tells assistive technology comes after the focus has moved back
// and is not cut short by it. Input that comes meanwhile waits. Returns the dialog's result.
int ExecModal(QDialog& dialog);
