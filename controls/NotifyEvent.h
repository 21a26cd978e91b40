#pragma once

#include <functional>

#include <QObject>

// An event handler: told which component the event came from, returns nothing.
using TNotifyEvent = std::function<void(QObject* sender)>;
