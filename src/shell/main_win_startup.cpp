/*
 * Runs the work that follows the window's creation, spread over timers so that the event loop can
 * serve the window in between. The Cloud Worker manager and the Explore tab come at once, files
 * named at launch and left unsaved worksheets after one second, and the tutorial question three
 * seconds after those are dealt with. The Cloud Worker version check runs as a background job,
 * whose result comes back to the window for a possible prompt. Dates stored in the preferences
 * limit how often the version check and the tutorial question come up.
 */
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/thread_manager.h"
#include "shell/left_unsaved_offer.h"
#include "shell/main_win.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_payloads.h"
#include "shell/uncaught_exc_hook.h"
#include "shell/web_page_tab_request.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/util/version_util.h"
#include "widgets/get_available_container_image_versions_thread.h"

namespace {

tavrixcore::Logger& logger() { return tavrixcore::log_manager_glbl().get_logger(); }

// The signal hub must already be set in the session state, as the pointer is dereferenced without
// a test.
SignalRegistry& hub() { return *session_state_glbl().signal_hub; }

// Whole days elapsed (negative when `from` lies ahead); QDateTime::daysTo counts midnights instead.
qint64 whole_days_between(const QDateTime& from, const QDateTime& to) {
  constexpr qint64 day_msecs = 24LL * 60 * 60 * 1000;
  const qint64 msecs = from.msecsTo(to);
  // Rounds down on both sides of zero: 25 hours give 1, and 1 millisecond backwards gives -1,
  // where plain integer division would give 0.
  return msecs >= 0 ? msecs / day_msecs : -((-msecs + day_msecs - 1) / day_msecs);
}

}  // namespace

// ---- Start-up tasks ----

void MainWin::start_up_tasks() {
  create_cloud_node_mgr();
  _on_explore2();
  // The window is the timers' context object, so a timer still pending when the window is
  // destroyed does not fire.
  QTimer::singleShot(500, this, [this] { _delayed_start_tasks_async_non_blocking(); });
  QTimer::singleShot(1000, this, [this] { _delayed_start_tasks_sync_blocking(); });
}

void MainWin::create_cloud_node_mgr() {
  // With no manager installed cloud_node_mgr stays null, which the version check later reads as
  // zero known workers.
  if (!CloudWorkerManagerAccess::installed()) return;
  cloud_node_mgr = CloudWorkerManagerAccess::get().create_manager(this);
  tab_registry->assign_cloud_node_mgr();
}

void MainWin::_delayed_start_tasks_async_non_blocking() {
  if (tavrixcore::core_conf_glbl().cloud__local_container_enabled)
    QTimer::singleShot(5000, this, [this] { _check_for_newer_node_versions_async(); });
}

void MainWin::_check_for_newer_node_versions_async() {
  const QDateTime now = QDateTime::currentDateTime();
  const auto last = app_prefs_glbl().last_check_dates__node_version();
  // With no stored date the check goes ahead.
  if (last && whole_days_between(*last, now) < AppDef::CHECK_NEW_NODE_VERSION_DAYS) return;
  // Stored before the job runs, so a failing check is not retried before a day has passed.
  app_prefs_glbl().set_last_check_dates__node_version(now);
  logger().debug(QStringLiteral("Checking for new Cloud Worker version"));
  // The coordinator deletes the job after its hand-back.
  thread_manager->start_thread(_make_version_check_job(this),
                               [this](TVXThread* job) { check_tvx_available_container_image_thread_finished(job); });
}

void MainWin::check_tvx_available_container_image_thread_finished(
    TVXThread* check_tvx_available_container_image_thread) {
  auto* job = qobject_cast<GetAvailableContainerImageVersionsThread*>(check_tvx_available_container_image_thread);
  if (!job) return;
  if (!job->op_result.success) {
    // No pop-up: without a container engine this would fail at every start.
    logger().error(QStringLiteral("GetAvailableContainerImageVersionsThread failed. ") + job->op_result.msgs_text());
    return;
  }
  const int known_workers = cloud_node_mgr ? CloudWorkerManagerAccess::get().known_worker_count() : 0;
  // Also guards the dereference of latest_possible_image_v below: an empty optional makes this
  // return false.
  if (!_offer_newer_node_version(job->latest_possible_image_v, job->installed_image_versions, known_workers)) return;
  MsgBox box(this);
  const auto answer = box.question(
      QStringLiteral("A newer Tavrix AI Cloud Worker version ") + *job->latest_possible_image_v +
          QStringLiteral(" is available and it is not compatible with your app version ") + AppDef::APP_VERSION +
          QStringLiteral("\n\nWould you like to open the download page to update your app?"),
      {}, QStringLiteral("New version available"), std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
      QStringLiteral(":/rc/img/tavrix_32_32.png"));
  if (answer == box.Yes) _open_in_browser(DOWNLOAD_PAGE_URL);
}

bool MainWin::_offer_newer_node_version(const std::optional<QString>& newer_version,
                                        const QStringList& installed_versions, int known_workers) {
  if (!newer_version) return false;
  // Parsed rather than compared as text, where "10" would sort before "9". A version that cannot
  // be parsed, or one equal to the application's, brings no prompt.
  const auto newer = tavrixcore::parse_version(*newer_version);
  const auto app = tavrixcore::parse_version(AppDef::APP_VERSION);
  if (!newer || !app || *newer <= *app) return false;
  // Nobody who runs no Cloud Worker (a first run, say) needs a newer application for one.
  return !installed_versions.isEmpty() || known_workers > 0;
}

void MainWin::_delayed_start_tasks_sync_blocking() {
  // Exceptions must not travel from a timer callback into Qt's event loop. One thrown by the first
  // two steps also means that the tutorial question is not scheduled.
  try {
    _open_initial_files_startup_blocking();
    offer_left_unsaved_worksheets(this,
                                  [this](const QString& path) { hub().on_open_tab(local_file_tab_opening(path)); });
    QTimer::singleShot(3000, this, [this] { _ask_to_show_tutorial_startup_blocking(); });
  } catch (...) {
    qt_exception_hook().report_current_exception();
  }
}

void MainWin::_open_initial_files_startup_blocking() {
  const QStringList args = QCoreApplication::arguments();
  QStringList missing;
  // One file that cannot be handled is reported and does not keep the others from opening.
  const auto open_one = [this, &missing](const QString& path) {
    try {
      _open_initial_file(path, missing);
    } catch (...) {
      qt_exception_hook().report_current_exception();
    }
  };
  // Starts at 1 because the first argument is the program itself.
  for (int i = 1; i < args.size(); ++i) open_one(args[i]);
  for (const QString& path : std::as_const(*qt_open_file_requests)) {
    // A file that came both as an argument and as an open request is opened once; the two paths
    // are compared as exact text.
    if (args.contains(path)) continue;
    open_one(path);
  }
  if (missing.isEmpty()) return;
  logger().warning(QStringLiteral("Files to open at start not found: ") + missing.join(QStringLiteral(", ")));
  QString text = missing.size() == 1 ? QStringLiteral("This file could not be opened because it does not exist:\n")
                                     : QStringLiteral("These files could not be opened because they do not exist:\n");
  for (const QString& path : std::as_const(missing)) text += QStringLiteral("\n") + path;
  MsgBox(this).warning(text, {}, QStringLiteral("Files not found"));
}

void MainWin::_open_initial_file(const QString& file_path, QStringList& missing) {
  const QString last = file_path.section(QLatin1Char('/'), -1);
  const int dot = last.lastIndexOf(QLatin1Char('.'));
  // Needs a dot that is neither first nor last: "boston.csv" gives ".csv", while ".profile" and
  // "data." count as having no suffix.
  if (dot > 0 && dot < last.size() - 1) {
    static const QStringList skipped = {QStringLiteral(".py"), QStringLiteral(".app"), QStringLiteral(".so"),
                                        QStringLiteral(".dll"), QStringLiteral(".exe")};
    // Skipped before the existence test, so such a path is neither opened nor reported as missing.
    if (skipped.contains(last.mid(dot))) return;
  }
  if (file_path.endsWith(QStringLiteral("start_app"))) return;
  if (!QFileInfo::exists(file_path)) {
    if (!missing.contains(file_path)) missing << file_path;
    return;
  }
  // A true result means the file has been dealt with as configuration, so no tab is opened for it.
  if (_handle_auto_config(file_path)) return;
  hub().on_open_tab(local_file_tab_opening(file_path));
}

void MainWin::_ask_to_show_tutorial_startup_blocking() {
  // Has its own handler because it runs from a separate timer, after the try block that scheduled
  // it has been left.
  try {
    if (!tab_registry->tutorial_available()) return;
    const auto last = app_prefs_glbl().last_check_dates__tutorial();
    // Exactly the configured number of whole days still waits; the question returns on the day
    // after.
    if (last && whole_days_between(*last, QDateTime::currentDateTime()) <= AppDef::ASK_TO_SHOW_TUTORIALS_IN_DAYS)
      return;
    MsgBox box(this);
    const auto answer =
        box.question(QStringLiteral("Would you like to view a quick tutorial to learn how to use Tavrix AI?\n"), {},
                     QStringLiteral("Tutorial"), QStringLiteral("Do not ask again"), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::Yes, QStringLiteral(":/rc/img/other/tutorial.png"));
    if (answer == box.Yes) {
      on_open_tutorial(hub(), app_prefs_glbl().help__development_mode());
    } else if (box.additional_question_reply()) {
      app_prefs_glbl().set_last_check_dates__tutorial(QDateTime::currentDateTime());
    }
  } catch (...) {
    qt_exception_hook().report_current_exception();
  }
}
