/*
 * Shows timed messages in the bar, in status_label or in the floating label, and clears all three
 * through one timer. Each non-empty message sets a new deadline through set_timer_to_hide(); the
 * timer's ticks compare the clock with it and finish in clear_messages_and_hide(). The bar's fixed
 * height is renewed after layout, font and style events.
 */
#include "widgets/tvx_status_bar.h"

#include <QEvent>
#include <QPalette>

#include "foundation/app_state.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

namespace {

// The floating label needs a parent to live in; without one it stays a hidden child of the bar.
TVXFloatingLabel* make_floating_label(QStatusBar* bar) {
  auto* label = new TVXFloatingLabel(bar->parentWidget() ? bar->parentWidget() : bar);
  label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  if (!bar->parentWidget()) label->hide();
  return label;
}

}  // namespace

// The font metrics are built from the floating label's font, so that label has to stay declared
// before them in the class.
TVXStatusBar::TVXStatusBar(QWidget* parent)
    : QStatusBar(parent),
      session_state(&session_state_glbl()),
      status_label(new QLabel(this)),
      floating_status_label(make_floating_label(this)),
      floating_status_font_metrics(floating_status_label->font()),
      hide_status_bar_timer(new QTimer(this)) {
  status_label->setAlignment(Qt::AlignRight);
  addWidget(status_label, 1);
  // Messages come and go by showing and hiding the bar: it keeps its place and height meanwhile, so what sits
  // above it (the tab bar) never moves under the pointer.
  QSizePolicy policy = sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
  _keep_fixed_height();
  // A coarse timer may tick a little early and miss the deadline by a whole interval.
  hide_status_bar_timer->setTimerType(Qt::PreciseTimer);
  connect(hide_status_bar_timer, &QTimer::timeout, this, &TVXStatusBar::_on_status_bar_timer);
}

void TVXStatusBar::_keep_fixed_height() { setFixedHeight(QStatusBar::sizeHint().height()); }

bool TVXStatusBar::event(QEvent* e) {
  // The base class goes first, so the height is read after it has dealt with the change.
  const bool handled = QStatusBar::event(e);
  // Font and style changes reach the children after the bar itself: their sizes are known at the layout request.
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
    _keep_fixed_height();
  return handled;
}

void TVXStatusBar::showMessage(const QString& message, int msecs) {
  QStatusBar::showMessage(message, msecs);
  // An empty message only removes the temporary text; the bar's visibility and the deadline stay
  // as they are.
  if (message.isEmpty()) return;
  setVisible(true);
  set_timer_to_hide(msecs);
}

void TVXStatusBar::_show_floating(const QString& message) {
  QWidget* host = parentWidget();
  // Checked before anything changes; showMessage2() catches the throw and uses status_label
  // instead.
  if (!host || !floating_status_label || floating_status_label->parentWidget() != host)
    throw tavrixcore::Error(QStringLiteral("The status bar has no window to float a label over"));
  const int text_width = floating_status_font_metrics.horizontalAdvance(message);
  const int text_height = floating_status_font_metrics.height();
  floating_status_label->setText(message);
  const QRect window_geometry = host->window()->geometry();
  // Positions are relative to the parent. In a window of 1000 by 700, a text of 200 by 16 gives x
  // 762, y 674 and a size of 210 by 21, which leaves 28 free on the right and 5 below.
  floating_status_label->setGeometry(window_geometry.width() - text_width - 38,
                                     window_geometry.height() - text_height - 10, text_width + 10, text_height + 5);
  // The window's own colour makes the label opaque, so the content beneath does not show through
  // the text.
  const QColor bg = palette().color(QPalette::Window);
  floating_status_label->setStyleSheet(
      QStringLiteral("background-color: rgb(%1, %2, %3)").arg(bg.red()).arg(bg.green()).arg(bg.blue()));
  floating_status_label->setVisible(true);
  // The label shares its parent with the window's other widgets and has to be stacked above them.
  floating_status_label->raise();
}

void TVXStatusBar::showMessage2(const QString& message, int msecs, bool use_floating_label) {
  if (use_floating_label) {
    try {
      _show_floating(message);
    } catch (...) {
      // Emptying the label matters because has_messages() counts its text even while it is hidden.
      if (floating_status_label) {
        floating_status_label->clear();
        floating_status_label->hide();
      }
      // Clearing the flag sends the same message through the branch below.
      use_floating_label = false;
      if (tavrixcore::CoreDef::DEBUG)
        tavrixcore::log_manager_glbl().get_logger().warning(QStringLiteral("Could not display floating status label"),
                                                            true);
    }
  }
  if (!use_floating_label) {
    status_label->setText(message);
    if (!message.isEmpty()) setVisible(true);
  }
  if (!message.isEmpty()) set_timer_to_hide(msecs);
}

// Leaves the floating label's text and the bar's visibility alone.
void TVXStatusBar::clearMessage() {
  QStatusBar::clearMessage();
  status_label->clear();
}

// The timer is not stopped here; if it is running, it clears once more at the deadline and then
// stops.
void TVXStatusBar::clear_messages_and_hide() {
  clearMessage();
  status_label->clear();
  hide();
  if (floating_status_label) {
    floating_status_label->clear();
    floating_status_label->hide();
  }
}

// Looks at texts, not visibility: a floating label hidden by a click still counts until its text
// is cleared.
bool TVXStatusBar::has_messages() const {
  return !currentMessage().isEmpty() || !status_label->text().isEmpty() ||
         (floating_status_label && !floating_status_label->text().isEmpty());
}

void TVXStatusBar::set_timer_to_hide(int msecs) {
  try {
    if (!session_state) return;
    time_to_hide = QDateTime::currentDateTime().addMSecs(msecs);
    // A running timer keeps its interval. With messages of 1000 ms at 0 and at 600, the deadline
    // moves to 1600, the tick at 1000 comes too early and the one at 2000 hides them.
    if (!hide_status_bar_timer->isActive()) hide_status_bar_timer->start(msecs);
  } catch (...) {
    clear_messages_and_hide();
  }
}

void TVXStatusBar::_on_status_bar_timer() {
  if (!time_to_hide || QDateTime::currentDateTime() < *time_to_hide) return;
  clear_messages_and_hide();
  // Stopping lets the next message start the timer with its own interval.
  hide_status_bar_timer->stop();
}
