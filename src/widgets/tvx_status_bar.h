#pragma once

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>

class AppState;

// The main window's status bar: timed messages in the bar or in a label floating over the window's bottom.
class TVXStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TVXStatusBar(QWidget* parent = nullptr);

  // Shows message for msecs milliseconds and makes the bar visible.
  void showMessage(const QString& message, int msecs = 1000);
  // With use_floating_label, in a label laid over the bottom of the window; else in the bar's status label.
  void showMessage2(const QString& message, int msecs, bool use_floating_label = true);
  void set_timer_to_hide(int msecs);

  QString status_label_text() const { return _status_label ? _status_label->text() : QString(); }
  QString floating_label_text() const { return _floating_label ? _floating_label->text() : QString(); }

  AppState* session_state = nullptr;

 private:
  void _hide_message();

  QPointer<QLabel> _status_label;
  QPointer<QLabel> _floating_label;
  QTimer _hide_timer;
};
