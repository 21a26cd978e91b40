#pragma once

#include <QCheckBox>

#include "widgets/NotifyEvent.h"

// A check box whose OnClick handler runs each time its checked state changes, by mouse,
// keyboard or program.
class TCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit TCheckBox(QWidget* parent = nullptr);

  void SetOnClick(TNotifyEvent handler);

 private:
  TNotifyEvent onClick_;
};
