#pragma once

#include <QCheckBox>

#include "controls/Clickable.h"

// A check box whose OnClick handler runs each time its checked state changes, by mouse,
// keyboard or program.
class TCheckBox : public QCheckBox, public TClickable {
  Q_OBJECT

 public:
  explicit TCheckBox(QWidget* parent = nullptr);
};
