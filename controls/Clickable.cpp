/*
 * Holds a single handler: binding again replaces it, and an empty one silences the control.
 */
#include "controls/Clickable.h"

#include <utility>

#include "controls/EventDispatch.h"

void TClickable::SetOnClick(TNotifyEvent handler) {
  onClick_ = std::move(handler);
}

void TClickable::DoClick(QObject* sender) const {
  if (onClick_) {
    DispatchEvent([this, sender] { onClick_(sender); });
  }
}
