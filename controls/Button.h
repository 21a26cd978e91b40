#pragma once

#include <QPushButton>

#include "controls/Clickable.h"

class QKeyEvent;

// A push button whose OnClick handler runs each time it is clicked, by mouse or keyboard:
// Space, as Qt's buttons take it, and Enter, as desktop buttons outside dialogs take it too.
class TButton : public QPushButton, public TClickable {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
