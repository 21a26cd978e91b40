/*
 * Passes the button itself to DoClick on each clicked signal.
 */
#include "widgets/Button.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { DoClick(this); });
}
