#pragma once

#include "controls/NotifyEvent.h"

// What the controls with an OnClick event share: the handler, which the form binds through
// this class whatever the control, and its firing through DispatchEvent.
class TClickable {
 public:
  void SetOnClick(TNotifyEvent handler);

 protected:
  TClickable() = default;
  ~TClickable() = default;

  // Runs the OnClick handler, if one is bound, with `sender` as the sender.
  void DoClick(QObject* sender) const;

 private:
  TNotifyEvent onClick_;
};
