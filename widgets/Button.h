#pragma once

#include <QPushButton>

#include "widgets/Clickable.h"

// A push button whose OnClick handler runs each time it is clicked, by mouse or keyboard.
class TButton : public QPushButton, public TClickable {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);
};
