/*
 * Keeps one handler and runs it through DispatchEvent on each toggled signal; with none set, a
 * toggle does nothing more.
 */
#include "widgets/CheckBox.h"

#include <utility>

#include "widgets/Application.h"

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QAbstractButton::toggled, this, [this] {
    if (onClick_) {
      DispatchEvent([this] { onClick_(this); });
    }
  });
}

void TCheckBox::SetOnClick(TNotifyEvent handler) {
  onClick_ = std::move(handler);
}
