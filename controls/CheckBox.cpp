/*
 * The toggled signal, unlike clicked, also fires when setChecked() alters the state.
 */
#include "controls/CheckBox.h"

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QAbstractButton::toggled, this, [this] { DoClick(this); });
}
