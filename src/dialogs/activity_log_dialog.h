#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui_form_activity_log.h"
#include "widgets/tvx_dialog.h"

// Shows a log text in a monospaced box scrolled to its end. OK and Save both close it accepted; Save also sets
// save_clicked, and the owner then asks for a file and writes the log itself. Where enabled, on Windows and
// macOS, "Live logs" opens a terminal window that follows the application's log file.
class ActivityLogDialog : public TVXDialog {
  Q_OBJECT

 public:
  ActivityLogDialog(QWidget* parent, const QString& activity_log, const QString& title = QStringLiteral("Activity Log"),
                    bool live_logs_enabled = false);

  enum class Os { Windows, Mac, Other };
  // A program and its arguments, started without a shell.
  struct TerminalCommand {
    QString program;
    QStringList arguments;
  };
  // The terminal command that follows log_path; none on an operating system without one.
  static std::optional<TerminalCommand> live_logs_command(Os os, const QString& log_path);
  // The application log file, in the platform's separators.
  static QString live_log_path();

  // The running operating system and the detached start of a program (true when it started); tests replace them.
  static std::function<Os()> current_os;
  static std::function<bool(const QString& program, const QStringList& arguments)> start_detached;

  Ui_ActivityLogForm ui;
  bool save_clicked = false;
  QString activity_log;

 private:
  void _setup_live_logs(bool live_logs_enabled);
  void _on_save();
  void _on_live_logs();
};
