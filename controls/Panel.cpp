/*
 * Paints a bevelled, filled panel in its palette's colours and repaints when the caption changes.
 */
#include "controls/Panel.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QPalette>

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::SetCaption(const QString& caption) {
  if (caption != caption_) {
    caption_ = caption;
    update();
  }
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QBrush face = palette().brush(QPalette::Window);
  qDrawShadePanel(&painter, rect(), palette(), false, kBevelWidth, &face);
  if (!caption_.isEmpty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    // Inset by the bevel on each side: a 100 by 20 panel centres its caption in 98 by 18.
    painter.drawText(rect().adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth),
                     Qt::AlignCenter | Qt::TextSingleLine, caption_);
  }
}
