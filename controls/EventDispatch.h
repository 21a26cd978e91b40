#pragma once

#include <exception>
#include <functional>

#include <QString>

// The title a program has when it sets none: its file's name without the folder, cut at the
// first ".", every letter after the first in lower case.
QString DefaultTitle(const QString& programPath);

// The application title: the default title of the running program.
QString ApplicationTitle();

// The error display: the exception's message, with a full stop appended when its last
// character sorts after "."; the application title as caption; the error icon and one OK
// button.
void ShowException(const std::exception& error);

// Runs an event handler for the window system. An exception leaving the handler ends in the
// error display, and the caller goes on; none ever reaches Qt's frames.
void DispatchEvent(const std::function<void()>& handler) noexcept;
