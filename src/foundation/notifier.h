/*
 * Declares the interface through which outcomes are announced. The popup methods open a box and
 * the show_status_bar methods write to the bar, while the notify methods choose between the two
 * from the result and NotifyOptions. A Notifier works before any window exists; set_main_win later
 * ties its boxes and its search for a status bar to the main window.
 */
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/msg_box.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {
class Logger;
}
// Named only through pointers here, so users of this header do not pull in the full definitions.
class TVXThread;
class StatusDisplay;

// Options of notify_op_result and notify_thread_result (notify_op_result_list reads the first four).
struct NotifyOptions {
  // Takes precedence when force_status_bar is set too.
  bool force_popup = false;
  // Sends failures to the bar as well, including those of an unreachable worker.
  bool force_status_bar = false;
  // What was being done. When it is empty, notify_thread_result fills it from the thread's own
  // messages where they add something.
  QString intro_msg;
  // Combined with the flag in the result: either one is enough.
  bool user_error = false;
  // Matters only for a pop-up with a non-empty intro_msg, and not for the separate pop-up of a
  // worker failure.
  bool msg_in_details = false;
  bool log_errors = true;
  // Absent and empty differ: notify_thread_result puts the job's class in place of an absent
  // context but leaves an empty one alone.
  std::optional<QString> log_context;
};

// Where outcomes reach the user and the log: failures in a pop-up, successes in the status bar.
class Notifier {
 public:
  // The general case, used when a connection failure matches none of the more specific ones below.
  static inline const QString CONNECTION_ERROR_ADVICE = QStringLiteral(
      "Connection error. Please make sure that the Cloud Worker is available and you are online. You can view error "
      "details in application logs.");
  // Goes together with WORKER_NOT_ANSWERING_ADVICE: a refused connection replaces the message as
  // well as the details, while the other cases keep the message.
  static inline const QString WORKER_SERVICE_STOPPED_MSG = QStringLiteral(
      "The Cloud Worker's service has stopped. Resume the Cloud Worker in the Cloud Workers tab: its worksheets "
      "come back there with their steps.");
  static inline const QString WORKER_PROCESS_GONE_ADVICE = QStringLiteral(
      "The worksheet's worker process on the Cloud Worker has ended, or the Cloud Worker's service was restarted. "
      "The worksheet starts a new worker process there and re-applies its steps.");
  static inline const QString WORKER_NOT_RUNNING_ADVICE = QStringLiteral(
      "Start the Cloud Worker in the Cloud Workers tab: its worksheets come back there with their steps. You can "
      "view error details in application logs.");
  static inline const QString WORKER_NOT_ANSWERING_ADVICE = QStringLiteral(
      "The Cloud Worker's address refuses connections: its service has stopped or is restarting. You can view "
      "error details in application logs.");
  static inline const QString STATUS_BAR_ERROR_PREFIX = QStringLiteral("Error: ");
  // A failure to reach a Cloud Worker or its worker process: its own message names the cause.
  static bool is_worker_connection_failure(const tavrixcore::OPResult& op_result);

  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // The window is not owned; it is held through a QPointer here and in the MsgBox, so it may be
  // destroyed first.
  void set_main_win(QMainWindow* main_win);

  void popup_result(bool success, const QString& msg = {}, const QString& details = {}, const QString& title = {},
                    const QString& intro_msg = {}, bool user_error = false, bool log_errors = true,
                    const std::optional<QString>& log_context = {});
  void popup_success(const QString& msg, const QString& details = {}, const QString& title = {},
                     const QString& intro_msg = {}, bool log_errors = true,
                     const std::optional<QString>& log_context = {});
  void popup_error(const QString& msg, const QString& details = {}, const QString& title = {},
                   const QString& intro_msg = {}, bool user_error = false, bool log_errors = true,
                   const std::optional<QString>& log_context = {});

  void show_status_bar(const QString& msg, std::optional<int> timeout_msec = {});
  void show_status_bar2(const QString& msg, std::optional<int> timeout_msec = {});
  void show_status_bar_op_result(const tavrixcore::OPResult* op_result, std::optional<int> timeout_msec = {},
                                 const QString& intro_msg = {});
  void show_status_bar_warning(const QString& msg, const QString& details = {}, bool log = true);

  // Logs a failure, then shows the outcome in a pop-up or the status bar. op_result may be null.
  void notify_op_result(tavrixcore::OPResult* op_result, const NotifyOptions& options = {});
  // The list is not const because known connection errors are rewritten in its elements when they
  // are announced one by one.
  void notify_op_result_list(QList<tavrixcore::OPResult>* op_result_list, const NotifyOptions& options = {});
  // Never throws.
  void notify_thread_result(TVXThread* thread, const NotifyOptions& options = {});

  // Display time of a status-bar message given no (or a non-positive) time.
  static int status_timeout_msec(const QString& msg, std::optional<int> timeout_msec);

  // Bound in the constructor and never rebound, so the logger must outlive this object.
  tavrixcore::Logger& logger;
  QPointer<QMainWindow> mainwnd;
  // Null until set_main_win is called; use _alert_box to get a box that is there in either case.
  std::unique_ptr<MsgBox> alert_box;

 private:
  friend class TestNotifier;

  void _popup_op_result(const tavrixcore::OPResult* op_result, const QString& intro_msg = {}, bool user_error = false,
                        bool msg_in_details = false, bool log_errors = true,
                        const std::optional<QString>& log_context = {});
  static tavrixcore::OPResult* _simplify_known_error_messages(tavrixcore::OPResult* op_result);
  StatusDisplay* _status_bar() const;
  MsgBox& _alert_box();

  // Not released by set_main_win, so a box it is still showing stays open when the main window
  // registers.
  std::unique_ptr<MsgBox> _fallback_alert_box;
};

Notifier& notifier_glbl();
