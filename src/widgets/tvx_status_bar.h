#pragma once

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <optional>

#include "foundation/status_display.h"
#include "widgets/tvx_floating_label.h"

class AppState;

// The main window's status bar: timed messages in the bar, in its own label, or in a label floating over the main
// window's bottom right corner. One repeating timer hides everything at its first tick at or after the deadline of the
// latest message.
class TVXStatusBar : public QStatusBar, public StatusDisplay {
  Q_OBJECT

 public:
  // parent: the main window, which also becomes the floating label's parent.
  explicit TVXStatusBar(QWidget* parent);

  // Shows the temporary message; a non-empty one shows the bar and moves the hide deadline.
  void showMessage(const QString& message, int msecs = 1000);
  // With use_floating_label, in the floating label (the bar's visibility unchanged); else in status_label. A failure of
  // the floating path falls back to status_label.
  void showMessage2(const QString& message, int msecs, bool use_floating_label = true);
  void show_status_message(const QString& message, int msecs) override { showMessage(message, msecs); }
  void show_status_message2(const QString& message, int msecs) override { showMessage2(message, msecs); }
  void clearMessage();
  void clear_messages_and_hide();
  bool has_messages() const;
  // Deadline now + msecs; starts the timer with that interval when it is not running. No deadline while session_state
  // is null.
  void set_timer_to_hide(int msecs);

  QString status_label_text() const { return status_label ? status_label->text() : QString(); }
  QString floating_label_text() const { return floating_status_label ? floating_status_label->text() : QString(); }

  AppState* session_state;
  QPointer<QLabel> status_label;
  QPointer<TVXFloatingLabel> floating_status_label;
  QFontMetrics floating_status_font_metrics;
  QPointer<QTimer> hide_status_bar_timer;
  std::optional<QDateTime> time_to_hide;

 protected:
  bool event(QEvent* e) override;

 private:
  void _keep_fixed_height();
  void _on_status_bar_timer();
  void _show_floating(const QString& message);
};
