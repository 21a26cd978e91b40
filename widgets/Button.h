#pragma once

#include <QPushButton>

#include "widgets/NotifyEvent.h"

// A push button whose OnClick handler runs each time it is clicked, by mouse or keyboard.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  void SetOnClick(TNotifyEvent handler);

 private:
  TNotifyEvent onClick_;
};
