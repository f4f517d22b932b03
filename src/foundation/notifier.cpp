/*
 * Routes the outcome of operations and background jobs to the user and the log.
 * notify_thread_result and notify_op_result_list prepare their input for notify_op_result, which
 * logs a failure, swaps known connection errors for advice and picks the channel: by default a
 * failure goes through _popup_op_result and popup_result to a MsgBox, a success to the status bar.
 * The raw details must be logged and checked for a worker failure before the advice overwrites
 * them. Until set_main_win is called, pop-ups use a parentless box.
 */
#include "foundation/notifier.h"

#include <QStatusBar>
#include <QStringList>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/status_display.h"
#include "foundation/tvx_thread.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

using tavrixcore::OPResult;

namespace {

// Used where a failure carries no message, in pop-ups, the status bar and combined lists, so that
// it is not shown blank.
const QString kGenericFailure = QStringLiteral("The operation failed without an error message.");

// Only a null string becomes "None"; an empty but non-null one is logged as it is.
QString none_text(const QString& text) { return text.isNull() ? QStringLiteral("None") : text; }

// "Error in Job" becomes "Error in Job: ", while a missing or empty context adds nothing, not even
// the colon.
QString context_prefix(const std::optional<QString>& log_context) {
  return log_context && !log_context->isEmpty() ? *log_context + QStringLiteral(": ") : QString();
}

bool has_context(const std::optional<QString>& log_context) { return log_context && !log_context->isEmpty(); }

}  // namespace

// Built on the first call, so the logger is fetched then and not at program start.
Notifier& notifier_glbl() {
  static Notifier notifier;
  return notifier;
}

Notifier::Notifier() : logger(tavrixcore::log_manager_glbl().get_logger()) {}

Notifier::~Notifier() = default;

// A second call destroys the earlier MsgBox, so a reference obtained from _alert_box before it
// must not be kept.
void Notifier::set_main_win(QMainWindow* main_win) {
  mainwnd = main_win;
  alert_box = std::make_unique<MsgBox>(main_win);
}

// The box tied to the main window wins as soon as it exists. The fallback is made on first need
// and then reused.
MsgBox& Notifier::_alert_box() {
  if (alert_box) return *alert_box;
  // Before the main window registers, outcomes still reach the user in a parentless box.
  if (!_fallback_alert_box) _fallback_alert_box = std::make_unique<MsgBox>(nullptr);
  return *_fallback_alert_box;
}

// Tries the bar recorded in the session state, then the main window's children, and gives null
// when neither yields a StatusDisplay. The casts are needed because a plain QStatusBar has no
// show_status_message.
StatusDisplay* Notifier::_status_bar() const {
  if (auto* bar = dynamic_cast<StatusDisplay*>(session_state_glbl().statusbar.data())) return bar;
  if (!mainwnd) return nullptr;
  for (QStatusBar* bar : mainwnd->findChildren<QStatusBar*>())
    if (auto* display = dynamic_cast<StatusDisplay*>(bar)) return display;
  return nullptr;
}

void Notifier::popup_result(bool success, const QString& msg, const QString& details, const QString& title,
                            const QString& intro_msg, bool user_error, bool log_errors,
                            const std::optional<QString>& log_context) {
  QString final_msg;
  // With intro "Saving file" and msg "Disk full", a failure reads "Disk full", a blank line,
  // "Saving file"; a success keeps the intro on top. A msg equal to the intro appears once.
  if (!intro_msg.isEmpty()) final_msg = intro_msg;
  if (!msg.isEmpty() && msg != intro_msg) {
    // A failure leads with its cause; what was being done follows. A success reads in the order it happened.
    if (final_msg.isEmpty())
      final_msg = msg;
    else
      final_msg = success ? final_msg + QStringLiteral("\n\n") + msg : msg + QStringLiteral("\n\n") + final_msg;
  }
  if (success) {
    _alert_box().success(final_msg, details, title);
    return;
  }
  // A user error stays out of the log unless a context says where it came from. The entry is
  // written before the box opens, because the box blocks until it is closed.
  if (log_errors && (!user_error || has_context(log_context)))
    logger.error(context_prefix(log_context) + final_msg + QLatin1Char('\n') + none_text(details));
  _alert_box().error(final_msg, details, title, std::nullopt, false, user_error);
}

void Notifier::popup_success(const QString& msg, const QString& details, const QString& title, const QString& intro_msg,
                             bool log_errors, const std::optional<QString>& log_context) {
  popup_result(true, msg, details, title, intro_msg, false, log_errors, log_context);
}

void Notifier::popup_error(const QString& msg, const QString& details, const QString& title, const QString& intro_msg,
                           bool user_error, bool log_errors, const std::optional<QString>& log_context) {
  popup_result(false, msg, details, title, intro_msg, user_error, log_errors, log_context);
}

void Notifier::_popup_op_result(const OPResult* op_result, const QString& intro_msg, bool user_error,
                                bool msg_in_details, bool log_errors, const std::optional<QString>& log_context) {
  // A result without text of its own still passes if intro_msg supplies some. A null result is
  // only logged, since nothing tells whether it was a failure.
  if (!op_result || (intro_msg.isEmpty() && op_result->msg.isEmpty() && op_result->details.isEmpty())) {
    logger.error(QStringLiteral("_popup_op_result called with empty op_result"));
    // A failure is never swallowed for lack of text.
    if (op_result && op_result->error) popup_result(false, kGenericFailure, {}, {}, {}, user_error, false);
    return;
  }
  QString msg = op_result->msg;
  QString details = op_result->details;
  QString intro = intro_msg;
  // With intro "Import failed" and msg "Bad row", the box says "Import failed" and its details
  // begin with "Bad row". Without an intro the flag is ignored, as the box would have no headline.
  if (msg_in_details && !intro_msg.isEmpty()) {
    msg = intro_msg;
    details = op_result->msg + QLatin1Char('\n') + op_result->details;
    intro.clear();
  }
  popup_result(!op_result->error, msg, details, {}, intro, user_error, log_errors, log_context);
}

// A positive timeout is returned as given, without the cap. Otherwise the time grows with the
// length in UTF-16 units; the product is formed in 64 bits so that a very long message cannot
// overflow before qMin limits it. An empty message gives 0.
int Notifier::status_timeout_msec(const QString& msg, std::optional<int> timeout_msec) {
  if (timeout_msec && *timeout_msec > 0) return *timeout_msec;
  const qint64 computed = static_cast<qint64>(AppDef::STATUS_DISPLAY_LETTER_PER_MSEC) * msg.size();
  return static_cast<int>(qMin<qint64>(computed, AppDef::STATUS_DISPLAY_MAX_TIMEOUT_MSEC));
}

// With no bar to write to, the message goes to the log as a warning instead of being lost.
void Notifier::show_status_bar(const QString& msg, std::optional<int> timeout_msec) {
  StatusDisplay* bar = _status_bar();
  if (!bar) {
    logger.warning(QStringLiteral("No status bar to show: ") + msg);
    return;
  }
  bar->show_status_message(msg, status_timeout_msec(msg, timeout_msec));
}

void Notifier::show_status_bar2(const QString& msg, std::optional<int> timeout_msec) {
  StatusDisplay* bar = _status_bar();
  if (!bar) {
    logger.warning(QStringLiteral("No status bar to show: ") + msg);
    return;
  }
  bar->show_status_message2(msg, status_timeout_msec(msg, timeout_msec));
}

// Intro "Saving" and msg "done" give "Saving - done"; either one alone stands without the dash. A
// success without text leaves the bar untouched.
void Notifier::show_status_bar_op_result(const OPResult* op_result, std::optional<int> timeout_msec,
                                         const QString& intro_msg) {
  if (!op_result) return;
  QString text;
  if (!intro_msg.isEmpty())
    text = op_result->msg.isEmpty() ? intro_msg : intro_msg + QStringLiteral(" - ") + op_result->msg;
  else
    text = op_result->msg;
  // A failure routed here is marked as one, never shown like a success.
  if (op_result->error) {
    if (text.isEmpty()) text = kGenericFailure;
    text = STATUS_BAR_ERROR_PREFIX + text;
  }
  if (!text.isEmpty()) show_status_bar(text, timeout_msec);
}

// The details go to the log alone, so they are dropped when log is false. The entry needs no
// "Warning: " prefix because its level already says so.
void Notifier::show_status_bar_warning(const QString& msg, const QString& details, bool log) {
  show_status_bar(QStringLiteral("Warning: ") + msg);
  if (log) logger.warning(msg + QLatin1Char(' ') + none_text(details));
}

// Recognizes the failure by an exception name in the details, so ask before
// _simplify_known_error_messages runs; afterwards the same result gives false.
bool Notifier::is_worker_connection_failure(const OPResult& op_result) {
  return !op_result.success && op_result.details.contains(QStringLiteral("WebSocketBadStatusException"));
}

// Changes the caller's result in place and returns the same pointer, null included. The specific
// cases must come first, because the last test would match them too. The advice texts do not
// contain the exception name, so a second call changes nothing.
OPResult* Notifier::_simplify_known_error_messages(OPResult* op_result) {
  // Nothing listens on the worker's address any more: its service has stopped.
  if (op_result && op_result->details.contains(QStringLiteral("WebSocketBadStatusException")) &&
      op_result->details.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) {
    op_result->msg = WORKER_SERVICE_STOPPED_MSG;
    op_result->details = WORKER_NOT_ANSWERING_ADVICE;
    return op_result;
  }
  // A stopped worker: the message names it and its state; being online has nothing to do with it.
  if (op_result && op_result->details.contains(QStringLiteral("WebSocketBadStatusException")) &&
      op_result->details.contains(QStringLiteral("is not running"))) {
    op_result->details = WORKER_NOT_RUNNING_ADVICE;
    return op_result;
  }
  // Here the message is kept and only the details change. is_worker_process_gone gets the result
  // while it still holds the original details.
  if (op_result && !op_result->details.isNull() &&
      op_result->details.contains(QStringLiteral("WebSocketBadStatusException")))
    op_result->details = tavrixcore::APIManager::is_worker_process_gone(*op_result) ? WORKER_PROCESS_GONE_ADVICE
                                                                                    : CONNECTION_ERROR_ADVICE;
  return op_result;
}

void Notifier::notify_op_result(OPResult* op_result, const NotifyOptions& options) {
  if (!op_result) return;
  // A worker that cannot be reached is said first, in its own words, without the generic lead-in; what the user
  // was doing follows.
  const bool worker_failure = is_worker_connection_failure(*op_result);
  // Any one of the three is enough: the caller's flag, the result's own flag or an unreachable
  // worker.
  const bool user_error = options.user_error || op_result->user_error || worker_failure;
  // Must stay ahead of the rewriting below, so that the log keeps the original error text the user
  // no longer sees.
  if (options.log_errors && !op_result->success)
    logger.error(context_prefix(options.log_context) + none_text(op_result->msg) + QLatin1Char('\n') +
                 none_text(op_result->details));
  if (!op_result->success) _simplify_known_error_messages(op_result);
  if (!options.force_status_bar && (options.force_popup || !op_result->success) && worker_failure) {
    // The intro is joined on a copy, so the caller's result does not take it in, though it does
    // hold the advice by now. The intro is then passed on empty because it is already part of the
    // message, and msg_in_details is off so that the cause stays in the headline.
    OPResult shown = *op_result;
    if (!options.intro_msg.isEmpty() && options.intro_msg != shown.msg)
      shown.msg = shown.msg.isEmpty() ? options.intro_msg : shown.msg + QStringLiteral("\n\n") + options.intro_msg;
    _popup_op_result(&shown, {}, true, false, options.log_errors, options.log_context);
    return;
  }

  // force_popup wins when both flags are set. With neither, the result decides: success to the
  // bar, failure to a pop-up.
  if (options.force_popup)
    _popup_op_result(op_result, options.intro_msg, user_error, options.msg_in_details);
  else if (options.force_status_bar || op_result->success)
    show_status_bar_op_result(op_result, std::nullopt, options.intro_msg);
  else
    _popup_op_result(op_result, options.intro_msg, user_error, options.msg_in_details);
}

void Notifier::notify_op_result_list(QList<OPResult>* op_result_list, const NotifyOptions& options) {
  if (!op_result_list || op_result_list->isEmpty()) return;
  // Just these three options travel on. The others take their defaults, so failures in a list are
  // logged, and without a context.
  const NotifyOptions pass_on{
      .force_popup = options.force_popup, .force_status_bar = options.force_status_bar, .intro_msg = options.intro_msg};
  // One or two results are announced separately; from three on they are merged, so that a long
  // list does not open one box after another.
  if (op_result_list->size() <= 2) {
    for (OPResult& result : *op_result_list) notify_op_result(&result, pass_on);
    return;
  }

  // Every result is read: a failure anywhere in the list is shown and logged.
  QStringList head_lines;
  QStringList other_lines;
  QString combined_details;
  bool has_issue = false;
  int index = 0;
  // index counts results, not messages, so the head takes lines from the first three results. If
  // the first two of five have no text, the head starts with the third line alone, and the loop
  // below moves the fourth and fifth up.
  for (const OPResult& result : *op_result_list) {
    if (!result.success) has_issue = true;
    const QString msg = result.msg.isEmpty() && result.error ? kGenericFailure : result.msg;
    if (!msg.isEmpty()) (index < 3 ? head_lines : other_lines) << QStringLiteral("- ") + msg + QLatin1Char('\n');
    if (!result.details.isEmpty()) combined_details += result.details + QLatin1Char('\n');
    ++index;
  }
  // When the first three carry no message, the next lines head the result.
  while (head_lines.size() < 3 && !other_lines.isEmpty()) head_lines << other_lines.takeFirst();
  // Reached only when no result has a message and none has error set, since an error gets the
  // generic text above.
  if (head_lines.isEmpty()) return;

  // A single unsuccessful result makes the whole an error. The lines beyond the head go first in
  // the details, and the raw details follow, so notify_op_result can still find a worker failure
  // in them.
  OPResult combined({.msg = head_lines.join(QString()),
                     .details = other_lines.join(QString()) + combined_details,
                     .status = has_issue ? QStringLiteral("error") : QStringLiteral("success")});
  notify_op_result(&combined, pass_on);
}

void Notifier::notify_thread_result(TVXThread* thread, const NotifyOptions& options) {
  try {
    if (!thread) return;
    // A reference, so the rewriting of known errors in notify_op_result changes the thread's own
    // result.
    OPResult& result = thread->op_result;
    QString intro_msg = options.intro_msg;
    // The thread's message leads in only when the result does not already start with it:
    // success_msg "Saved" adds nothing to "Saved 3 rows" but is put with "3 rows".
    if (intro_msg.isEmpty()) {
      if (thread->success() && !result.msg.isEmpty() && !thread->success_msg.isEmpty() &&
          !result.msg.startsWith(thread->success_msg))
        intro_msg = thread->success_msg;
      else if (result.error && !result.msg.isEmpty() && !thread->error_msg.isEmpty() &&
               !result.msg.startsWith(thread->error_msg))
        intro_msg = thread->error_msg;
    }
    // With no message in the result, the thread's text becomes the whole message and needs no
    // comparison.
    if (intro_msg.isEmpty() && result.msg.isEmpty()) {
      if (thread->success())
        intro_msg = thread->success_msg;
      else if (result.error)
        intro_msg = thread->error_msg;
    }
    // A failure without any message is still reported; the log context names the job's class.
    if (intro_msg.isEmpty() && result.msg.isEmpty() && result.error)
      intro_msg = QStringLiteral("A background task failed without an error message.");

    // The caller's options are const, so the values filled in go into a copy. A context the caller
    // has set is kept, even an empty one, which switches the prefix off.
    NotifyOptions pass_on = options;
    pass_on.intro_msg = intro_msg;
    if (!pass_on.log_context) pass_on.log_context = QStringLiteral("Error in ") + thread->class_name();
    notify_op_result(&result, pass_on);
  } catch (...) {
    // Logging may throw as well, and the inner handler keeps that from reaching the caller.
    try {
      logger.error(QStringLiteral("Could not generate intro_msg"), true);
    } catch (...) {
    }
  }
}
