#include "widgets/Button.h"

#include <utility>

#include "widgets/Application.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onClick_) {
      DispatchEvent([this] { onClick_(this); });
    }
  });
}

void TButton::SetOnClick(TNotifyEvent handler) {
  onClick_ = std::move(handler);
}
