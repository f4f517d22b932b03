/*
 * Hides the label on a mouse press and accepts the event, which keeps it from passing on to the
 * parent widget.
 */
#include "widgets/tvx_floating_label.h"

#include <QMouseEvent>

void TVXFloatingLabel::mousePressEvent(QMouseEvent* event) {
  hide();
  if (event) event->accept();
}
