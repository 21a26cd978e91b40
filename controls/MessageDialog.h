#pragma once

#include <QMessageBox>
#include <QString>

// The kinds of message dialog; each brings its caption and icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Shows a modal message box with one "OK" button and returns when it is closed. The box belongs
// to the program's window (the modal dialog or active window first), in the middle of the
// screen where the program may place windows, and where the compositor puts it otherwise.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

// The message dialog of a kind: captioned "Warning", "Error", "Information" or "Confirm".
void MessageDlg(const QString& text, TMsgDlgType type);
