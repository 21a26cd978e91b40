#pragma once

#include <QMessageBox>
#include <QString>

// The kinds of message dialog; each brings its caption and icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Shows a modal message box with one "OK" button in the middle of the screen and returns when
// it is closed.
void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

// The message dialog of a kind: captioned "Warning", "Error", "Information" or "Confirm".
void MessageDlg(const QString& text, TMsgDlgType type);
