#include "widgets/tvx_status_bar.h"

#include "foundation/app_state.h"

TVXStatusBar::TVXStatusBar(QWidget* parent) : QStatusBar(parent), session_state(&session_state_glbl()) {
  _status_label = new QLabel(this);
  addWidget(_status_label, 1);
  _hide_timer.setSingleShot(true);
  connect(&_hide_timer, &QTimer::timeout, this, &TVXStatusBar::_hide_message);
}

void TVXStatusBar::showMessage(const QString& message, int msecs) {
  QStatusBar::showMessage(message, msecs);
  if (!message.isEmpty()) {
    setVisible(true);
    set_timer_to_hide(msecs);
  }
}

void TVXStatusBar::showMessage2(const QString& message, int msecs, bool use_floating_label) {
  if (use_floating_label) {
    QWidget* host = window() != this ? window() : parentWidget();
    if (!_floating_label && host) _floating_label = new QLabel(host);
    if (_floating_label) {
      _floating_label->setText(message);
      _floating_label->setAutoFillBackground(true);
      _floating_label->adjustSize();
      _floating_label->move(0, qMax(0, host->height() - _floating_label->height()));
      _floating_label->setVisible(!message.isEmpty());
      _floating_label->raise();
    }
  } else {
    _status_label->setText(message);
    if (!message.isEmpty()) setVisible(true);
  }
  if (!message.isEmpty()) set_timer_to_hide(msecs);
}

void TVXStatusBar::set_timer_to_hide(int msecs) {
  if (msecs > 0) _hide_timer.start(msecs);
}

void TVXStatusBar::_hide_message() {
  if (!session_state) return;
  clearMessage();
  _status_label->clear();
  if (_floating_label) _floating_label->hide();
}
