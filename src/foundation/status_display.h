#pragma once

#include <QString>

// Shows timed messages in the main window's status bar: the status bar widget implements it, so that
// outcomes can be reported from below the widget layer.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  // In the bar itself.
  virtual void show_status_message(const QString& message, int msecs) = 0;
  // In the bar's own label or floating over the window.
  virtual void show_status_message2(const QString& message, int msecs) = 0;
};
