/*
 * Runs one worksheet tab: the core's signals are turned into changes of the grid, the row count
 * note, the tab title and the user's messages, and the user's actions are passed back to the core.
 * Opening stores what the load needs and starts it; the load's end fills the grid, answers a tab
 * being replaced and schedules follow-up questions. Those questions run from zero timers, after
 * the handler has returned, and look first at whether the tab was deleted meanwhile. Closing has
 * two stages: the grid lets go of its data at once, and the base release waits for the core's
 * deleted signal.
 */
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_request.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLocale>
#include <QThread>
#include <QTimer>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_deploy_commands.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_quick_sort_filter.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"
#include "worksheet/ws_worker_link.h"

using namespace tavrixcore;

namespace {

// How a worksheet file names its load step's source.
QString source_name(const ConnConfPtr& source) {
  // A local file goes by its path and another source by its own description; a null source gives
  // an empty name.
  if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(source)) return local->file_path;
  return source ? source->friendly_long_desc() : QString();
}

// Why the load step's source cannot be read again from here; "" when it can.
QString source_problem(const ConnConfPtr& source, bool on_worker) {
  if (!source) return QStringLiteral("the load step has no data source");
  if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(source)) {
    // The tests below look at this machine's disk, which says nothing about a file read by a
    // worker, so they are skipped there.
    if (on_worker) return {};
    const QFileInfo info(local->file_path);
    // Tested before the disk, so a worksheet file gets this reason whether it exists or not. The
    // ending is compared case-sensitively.
    if (local->file_path.endsWith(CoreDef::APP_FILE_TYPE)) return QStringLiteral("it is a worksheet file");
    if (!info.exists()) return QStringLiteral("the file does not exist");
    if (!info.isFile() || !info.isReadable()) return QStringLiteral("the file is not readable");
    return {};
  }
  // In-memory data cannot be read again with or without a worker, so this comes before the worker
  // test. The message is put in lower case because it ends up after a colon within a sentence.
  if (source->conn_type == TVXConn::IN_MEMORY) return InMemoryConnConf::NOT_STORED_MSG.toLower();
  return on_worker ? QString() : QStringLiteral("it needs a Cloud Worker");
}

}  // namespace

WSTab::WSTab(int tab_id_in, const QString& tab_name_in, ConnConfPtr conn_conf, std::shared_ptr<CloudNode> node,
             EngConfPtr node_eng_conf, std::optional<SamplingSettings> sampling_settings, TabState state_in)
    : Tab(tab_id_in, tab_name_in, {}, state_in) {
  // The connection, node and settings are moved into the core here; code added below must read
  // them from the core and not from the parameters.
  core = std::make_unique<WSTabCore>(this, tab_name_in, std::move(conn_conf), std::move(node), std::move(node_eng_conf),
                                     std::move(sampling_settings));
  core->set_tab_id(tab_id_in);
  _model_commands = std::make_unique<WSModelCommands>(*this);
  _deploy_commands = std::make_unique<WSDeployCommands>(*this);
  _worker_link = std::make_unique<WSWorkerLink>(*this);
  _quick_sort_filter = std::make_unique<WSQuickSortFilter>(*this);
  // Comes last because the connections take the core's and the worker link's raw pointers, so both
  // objects must exist by now.
  _connect_core();
}

WSTab::~WSTab() = default;

// Each connection names this tab or the worker link as its receiver, lambdas included, so Qt drops
// it when that object is destroyed and no handler runs on a dead one.
void WSTab::_connect_core() {
  WSTabCore* c = core.get();
  connect(c, &WSTabCore::ready_changed, this, &WSTab::set_ws_ready);
  connect(c, &WSTabCore::busy_refused, this,
          [](const QString& msg) { notifier().popup_error(msg, {}, QStringLiteral("Busy"), {}, true); });
  connect(c, &WSTabCore::busy_message, this, &WSTab::show_tab_is_busy_msg);
  connect(c, &WSTabCore::load_finished, this, &WSTab::_load_finished);
  connect(c, &WSTabCore::step_run_starting, this, &WSTab::_before_step_run);
  connect(c, &WSTabCore::step_run_finished, this, &WSTab::_run_step_finished);
  connect(c, &WSTabCore::columns_renamed, this,
          [this](const QList<std::pair<QString, QString>>& pairs) { selection.rename_kept_columns(pairs); });
  connect(c, &WSTabCore::tab_title_changed, this, [this](bool) { _reset_tab_name_with_edited_info(); });
  connect(c, &WSTabCore::worksheet_changed, this, [this] { refresh_activity_pane(ColabTask::VIEW_ALL); });
  connect(c, &WSTabCore::error_box, this, [this](const QString& msg) {
    if (alert_box) alert_box->error(msg);
  });
  connect(c, &WSTabCore::status_message, this, [](const QString& msg) { notifier().show_status_bar(msg); });
  connect(c, &WSTabCore::popup_error, this,
          [](const QString& msg, const QString& title) { notifier().popup_error(msg, {}, title); });
  connect(c, &WSTabCore::autosave_failed, this, [](const QString& msg) {
    notifier().popup_error(msg, {}, QStringLiteral("Not Auto Saved"), {}, false, false);
  });
  // The signal hands over a const result while the notifier is given a pointer it could write
  // through, so it gets a local copy that lives for the call.
  connect(c, &WSTabCore::op_result_reported, this, [](const OPResult& r) {
    OPResult copy = r;
    notifier().notify_op_result(&copy);
  });
  connect(c, &WSTabCore::rename_requested, this, [this](const QString& name) {
    if (auto* hub = signal_hub()) hub->on_rename_tab(tab_id, name);
  });
  connect(c, &WSTabCore::export_finished, this, [this](ExportDataThread* job) {
    // A worker's export is reported when its file is complete; its success goes to the status bar, so that no
    // box holds the other tabs. A failure shows in a pop-up at once.
    const bool on_worker = !std::dynamic_pointer_cast<tavrixcore::LocalFileConnConf>(job->output_conn_conf);
    if (on_worker && job->success())
      notifier().notify_thread_result(job, {.force_status_bar = true});
    else
      notifier().notify_thread_result(job, {.force_popup = true});
    refresh_activity_pane();
  });
  connect(c, &WSTabCore::save_finished, this, [this](const OPResult&) { refresh_activity_pane(); });
  connect(c, &WSTabCore::node_steps_finished, this,
          [](StepOnNodeThread* job) { notifier().notify_thread_result(job); });
  connect(c, &WSTabCore::ws_state_finished, this, [](GetWSStateThread* job, const QString& intro) {
    // A failed job is always reported. A success gets a pop-up only when no data refresh is to
    // follow and no issue was listed. The issue list is shown in both cases, so a failed job with
    // issues gives two messages.
    if (!job->success())
      notifier().notify_thread_result(job);
    else if (!job->refresh_df_when_ready && job->async_op_issue_list.isEmpty())
      notifier().notify_thread_result(job, {.force_popup = true});
    if (!job->async_op_issue_list.isEmpty())
      notifier().notify_op_result_list(&job->async_op_issue_list, {.force_popup = true, .intro_msg = intro});
  });
  connect(c, &WSTabCore::clean_up_failed, this, [](CleanUpThread* job) {
    notifier().notify_thread_result(job,
                                    {.intro_msg = QStringLiteral("Could not clean up node after worksheet is closed")});
  });
  connect(c, &WSTabCore::df_fetched, this, [this](GetDFThread* job) {
    notifier().notify_thread_result(job, {.force_status_bar = true});
    // A fetch can end after the tab was deleted: its result is still told, but the grid is rebuilt
    // only for a live tab.
    if (job->success() && state() != TabState::DELETED) _update_tab();
  });
  connect(c, &WSTabCore::worker_process_gone, _worker_link.get(), &WSWorkerLink::_on_worker_process_gone);
  connect(c, &WSTabCore::worker_steps_stopped, _worker_link.get(), &WSWorkerLink::_on_worker_steps_stopped);
  connect(c, &WSTabCore::replay_refused, _worker_link.get(), &WSWorkerLink::_on_replay_refused);
  connect(c, &WSTabCore::untrusted_code_question, this, &WSTab::_on_untrusted_code_question);
  connect(c, &WSTabCore::open_elsewhere, this, [this](const QString& msg) {
    // Said once the load has handed back and the grid shows the worksheet.
    QTimer::singleShot(0, this, [this, msg] {
      if (alert_box && state() != TabState::DELETED) alert_box->information(msg, {}, WSTabCore::OPEN_ELSEWHERE_TITLE);
    });
  });
  connect(c, &WSTabCore::left_autosave_offered, this, [this](const QString& msg, bool can_show) {
    QTimer::singleShot(0, this, [this, msg, can_show] { _ask_about_left_autosave(msg, can_show); });
  });
  connect(c, &WSTabCore::future_action_due, this, &WSTab::_on_future_action_due);
  connect(c, &WSTabCore::deleted, this, [this] {
    // The flag is set before the base release, so a second or nested signal does nothing. It also
    // tells releasable() that closing has come this far.
    if (_base_deleted) return;
    _base_deleted = true;
    Tab::delete_();
  });
}

// ---- properties and readiness

std::optional<QIcon> WSTab::icon() const { return icons().table_mini_icon(); }

void WSTab::set_ws_tab_name(const QString& value) { set_tab_name(value); }

void WSTab::set_tab_name(const QString& value) {
  Tab::set_tab_name(value);
  // Without a core only the base name changes. With one, the core gets the name as the base class
  // reads it back, not the raw argument.
  if (!core) return;
  core->set_tab_name(tab_name());
  // The title keeps its unsaved-work mark under the new name.
  try {
    // The new name is already in place here, so a failure to redraw the title is logged and not
    // passed to the caller.
    _reset_tab_name_with_edited_info();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not refresh the tab title: ") + QString::fromUtf8(e.what()));
  }
}

void WSTab::set_ws_ready(bool value) {
  // A late signal from the core must not bring a deleted tab back to ready.
  if (state() == TabState::DELETED) return;
  set_ready(value);
  // The enabling follows the state read back, which a lock time-out may have kept.
  set_actions_enabled(ready(), {CLOUD_WORKER_CONFIG, ACTIVITY});
  // The two histogram filter actions are switched one by one, each only if it exists, by the same
  // state read back.
  if (ui)
    for (QAction* a : {ui->action_filter_hist_show_low.data(), ui->action_filter_hist_show_high.data()})
      if (a) a->setEnabled(ready());
  // Only a change to ready takes the busy message down. A change to not ready shows none, as the
  // text comes with the core's busy_message signal.
  if (value) hide_tab_is_busy_msg();
}

QStringList WSTab::get_mainwnd_actions_to_hide() { return {}; }

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> WSTab::get_tab_name_right_click_actions() {
  return {QStringList{QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("rename")}, std::nullopt};
}

void WSTab::show_tab_is_busy_msg(const QString& busy_msg) {
  if (!ui) return;
  ui->tab_is_busy_label->setText(busy_msg);
  ui->tab_is_busy_label->show();
  // Enabled again at each busy message because on_stop_steps() disables it after a click; shown
  // only when the core has steps it can stop.
  if (ui->stop_steps_button) {
    ui->stop_steps_button->setEnabled(true);
    ui->stop_steps_button->setVisible(core->can_stop_steps());
  }
  // The grid makes way for the busy label until hide_tab_is_busy_msg() shows it again.
  if (ui->table_view) ui->table_view->hide();
}

void WSTab::on_stop_steps() {
  // When the core refuses, the button stays as it was. After an accepted request it is disabled,
  // so the same run is not asked to stop twice.
  if (!core->stop_steps()) return;
  if (ui && ui->stop_steps_button) ui->stop_steps_button->setEnabled(false);
  notifier().show_status_bar(QStringLiteral("Stopping the step.."));
}

void WSTab::hide_tab_is_busy_msg() {
  if (!ui) return;
  ui->tab_is_busy_label->setText(QString());
  ui->tab_is_busy_label->hide();
  if (ui->stop_steps_button) ui->stop_steps_button->hide();
  if (ui->table_view) ui->table_view->show();
}

// ---- loading and the grid

bool WSTab::open(const std::optional<QVariantMap>& open_dict) {
  if (open_dict) {
    if (open_dict->contains(QStringLiteral("initial_steps"))) {
      // The tab manager hands the steps over shared; a plain list is taken as well.
      const QVariant steps = open_dict->value(QStringLiteral("initial_steps"));
      if (steps.canConvert<std::shared_ptr<QList<Step>>>()) {
        // A null shared list is passed over, which leaves the core's initial steps untouched.
        if (auto list = steps.value<std::shared_ptr<QList<Step>>>()) core->set_initial_steps(*list);
      } else {
        core->set_initial_steps(steps.value<QList<Step>>());
      }
    }
    if (open_dict->contains(QStringLiteral("replacing_current_tab_id"))) {
      // Kept in the tab as well as told to the core: _load_finished() needs the id to answer the
      // replaced tab, and its presence marks this tab as a replacement until that answer is sent.
      replacing_current_tab_id = open_dict->value(QStringLiteral("replacing_current_tab_id")).toInt();
      core->take_over_from_tab(*replacing_current_tab_id);
    }
    if (open_dict->contains(QStringLiteral("replicate")))
      replicate = open_dict->value(QStringLiteral("replicate")).toBool();
  }
  set_state(TabState::LOADING);
  // The initial steps, the replaced tab's id and the replicate flag must all be set before this
  // call, since the load and its end handler work from them.
  core->load();
  // Listed beside the data, for the model build's choice of experiment service.
  _model_commands->_start_get_experiment_services();
  // The result does not tell whether the data loaded; that is reported to _load_finished().
  return true;
}

void WSTab::_load_finished(LoaderThread* job) {
  // A warning counts only on a load that worked. A failed load that also carries warnings is told
  // as a failure.
  const bool warned = job->success() && job->op_result.warning;
  // A rebuild's replacement that did not load hands the rebuild back to the worksheet it was to replace, which
  // tries again or says so once: no box of its own.
  const bool rebuild_failed =
      !job->success() && replacing_current_tab_id && WSWorkerLink::is_rebuilding(*replacing_current_tab_id);
  if (rebuild_failed) {
    core->mark_quiet_gone_clean_up();
    logger().warning(QStringLiteral("The rebuilt worksheet %1 did not load: ").arg(tab_name()) +
                     job->op_result.msgs_text());
  } else if (warned) {
    notifier().show_status_bar(job->success_msg);
  } else {
    notifier().notify_thread_result(job);
  }
  if (job->success()) {
    auto ws = core->wsm()->ws();
    auto df = ws ? ws->df() : nullptr;
    // A frame with no rows or no columns, such as 0 rows by 5 columns, leaves the grid unfilled,
    // while the count note and the title are still brought up to date.
    if (df && df->row_count() > 0 && df->column_count() > 0) _update_data_tab_with_loaded_data();
    _update_row_count_label();
    // Every load tells its rows, a sample with the technique that took it.
    if (df) notifier().show_status_bar(row_count_text());
    _reset_tab_name_with_edited_info();
  }
  refresh_activity_pane();
  if (warned) {
    // The worker link returns the result without the warning it deals with itself; when no text is
    // left after that, no box opens.
    const OPResult shown = _worker_link->_without_worker_source_warning(job->op_result);
    if (!shown.msgs.isEmpty() || !shown.msg.isEmpty()) _show_load_warnings(shown);
  }
  // Asked once the load has handed back, so that what the answer starts finds the worksheet free.
  if (job->success())
    QTimer::singleShot(0, this, [this] {
      if (state() != TabState::DELETED) _worker_link->_check_to_load_from_original_source();
    });
  // Both values are read now because _send_replace_finished_signal() clears the member, and the
  // failure branch asks once more after that call whether this was a replacement.
  const bool was_replacing = replacing_current_tab_id.has_value();
  const std::optional<int> replaced_tab_id = replacing_current_tab_id;
  if (replaced_tab_id) _worker_link->_run_command_after_replace(*replaced_tab_id, job->success());
  if (job->success()) {
    _send_replace_finished_signal(true);
    // Answering the replaced tab can end with this one deleted, so the state is read again before
    // any node thread is started.
    if (state() == TabState::DELETED) return;
    _worker_link->_start_refresh_node_memory_stat_thread();
    _worker_link->_start_node_heart_beat_thread();
  }
  hide_tab_is_busy_msg();
  on_reset_toolbar_actions();
  if (!job->success()) {
    // Removed by the tab manager, not by the user: a process already gone is no news at its clean-up.
    if (was_replacing) core->mark_quiet_gone_clean_up();
    _send_replace_finished_signal(false);
    // Nothing was loaded: once the error has been shown the empty tab goes (a replacement tab is
    // removed by the tab manager).
    if (!was_replacing)
      QTimer::singleShot(0, this, [this] {
        if (state() == TabState::DELETED) return;
        if (auto* hub = signal_hub()) hub->on_close_tab(this);
      });
  }
}

QString WSTab::_source_text() const {
  // Names the source the tab was opened with. For a worksheet file that is the file itself,
  // whereas source_name() is used for the source of its load step.
  if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(core->conn_conf())) return local->file_path;
  return core->conn_conf()->friendly_desc();
}

void WSTab::_show_load_warnings(const OPResult& result) {
  // The single message stands in only when the list is empty. Equal lines are shown once, so three
  // identical warnings make one bullet.
  QStringList lines = result.msgs;
  if (lines.isEmpty() && !result.msg.isEmpty()) lines << result.msg;
  lines.removeDuplicates();
  QString text = _source_text() + QStringLiteral(" was loaded with warnings:\n");
  for (const QString& line : std::as_const(lines)) text += QStringLiteral("\n- ") + line;
  logger().warning(text);
  // Warning boxes share the error picture; a load that worked shows the warning sign instead.
  if (alert_box)
    alert_box->warning(text, result.details, QStringLiteral("Loaded with warnings"), std::nullopt, false,
                       QStringLiteral(":/rc/img/warning.png"));
}

bool WSTab::shows_sample() const {
  auto ws = core->wsm()->ws();
  if (!ws || !ws->df()) return false;
  const SamplingSettings settings = ws->sampling_settings_copy();
  // A known total above the rows read settles it: 1,000 read of 50,000 is a sample. When the total
  // does not decide, the second test looks at whether the sample came back full.
  if (settings.total_rows && _rows_loaded() < *settings.total_rows) return true;
  return _sample_filled_total_unknown();
}

qint64 WSTab::_rows_loaded() const {
  auto ws = core->wsm()->ws();
  if (!ws) return 0;
  // A worker holds every row it read; the application was sent a sample of them.
  if (core->node()) {
    // The smaller count is what reached the application: a first frame of 10,000 rows out of
    // 200,000 held by the worker counts as 10,000. Without a first frame the original count below
    // is used.
    if (auto first = ws->original_df()) return std::min(first->row_count(), ws->original_row_count());
  }
  return ws->original_row_count();
}

bool WSTab::_sample_filled_total_unknown() const {
  auto ws = core->wsm()->ws();
  if (!ws || !ws->df()) return false;
  const SamplingSettings settings = ws->sampling_settings_copy();
  // A full load, or settings without a technique or a size, has no sample size to compare with and
  // so cannot be a filled sample.
  if (settings.is_all() || !settings.sampling_technique || settings.sampling_technique->isEmpty() ||
      !settings.sample_size_app)
    return false;
  // Take a sample size of 10,000 and no known total: 10,000 rows read gives true, while 9,999
  // gives false because the source ran out first. A known total gives false without a worker; with
  // one, it must equal the rows read to get as far as the size test.
  const qint64 loaded = _rows_loaded();
  // A known total above the rows read is the other note; one equal to them says nothing was left out, unless a
  // worker that stopped reading at the sample's size named it.
  if (settings.total_rows && (!core->node() || *settings.total_rows != loaded)) return false;
  // A sample that took all the rows it asked for may have left rows out.
  return loaded == *settings.sample_size_app;
}

// Builds the note under the grid. Complete data gives just "1 row" or "1,234 rows". A sample gives
// a sentence such as "10,000 of 50,000 rows (sample: X), 9,500 after the steps.", where X is the
// technique. No data gives an empty text, on which the label hides.
QString WSTab::row_count_text() const {
  auto ws = core->wsm()->ws();
  auto df = ws ? ws->df() : nullptr;
  if (!df) return {};
  // A fixed locale keeps the grouping the same on every system, so 1234567 reads 1,234,567 and
  // fits the English text around it.
  const QLocale numbers(QLocale::English);
  const qint64 shown = df->row_count();
  if (!shows_sample()) return numbers.toString(shown) + (shown == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
  const SamplingSettings settings = ws->sampling_settings_copy();
  const qint64 loaded = _rows_loaded();
  const bool total_unknown = _sample_filled_total_unknown();
  QString text = numbers.toString(loaded);
  // Reading the total is sound only because of the test above: a sample whose total is not unknown
  // must have passed the first check in shows_sample(), which needs a total. Keep the two
  // functions in step.
  if (!total_unknown) text += QStringLiteral(" of ") + numbers.toString(*settings.total_rows);
  // A worksheet file's own rows are what it holds, whatever the sampling of its source said.
  const bool from_file = core->wsm()->rows_from_file();
  const QString technique = settings.sampling_technique.value_or(SamplingSettings::TOP);
  if (from_file)
    text += QStringLiteral(" rows saved in the file");
  else if (total_unknown)
    text += QStringLiteral(" rows (sample: %1 %2)").arg(technique, numbers.toString(*settings.sample_size_app));
  else
    text += QStringLiteral(" rows (sample: ") + technique + QStringLiteral(")");
  // The loaded count and the shown count differ when steps added or removed rows; equal counts
  // leave this part out.
  if (shown != loaded) text += QStringLiteral(", ") + numbers.toString(shown) + QStringLiteral(" after the steps");
  text += QStringLiteral(".");
  // Gives the reason why no link is offered: load_all_rows_source() makes the same
  // source_problem() test and returns nothing when there is a problem.
  if (is_worksheet_file()) {
    const ConnConfPtr source = ws->load_step_conn_conf();
    const QString problem = source_problem(source, core->node() != nullptr);
    if (!problem.isEmpty())
      text += source ? QStringLiteral(" Its source %1 cannot be read: %2.").arg(source_name(source), problem)
                     : QStringLiteral(" Its source cannot be read: %1.").arg(problem);
  }
  return text;
}

// This compares pointers, not contents: the save target and the opened source must be the same
// object. Two equal but separate connections to one file do not count.
bool WSTab::is_worksheet_file() const { return core->save_conn_conf() && core->save_conn_conf() == core->conn_conf(); }

std::optional<QString> WSTab::load_all_rows_source() const {
  // There are three answers. No value means no link, an empty string means the tab's own source
  // can be opened again, and a text names the load step's source of a worksheet file.
  if (!shows_sample()) return std::nullopt;
  if (!is_worksheet_file()) return QString();
  auto ws = core->wsm()->ws();
  const ConnConfPtr source = ws ? ws->load_step_conn_conf() : nullptr;
  // A null source counts as a problem too, so a non-empty answer guarantees a load step source,
  // which on_load_all_rows() relies on when it clones it.
  if (!source_problem(source, core->node() != nullptr).isEmpty()) return std::nullopt;
  return source_name(source);
}

void WSTab::_update_row_count_label() {
  if (!ui || !ui->row_count_label) return;
  const QString text = row_count_text();
  if (text.isEmpty()) {
    ui->row_count_label->hide();
    return;
  }
  // The note is escaped before the link is added, because a path may hold characters such as & or
  // <. The link's text is escaped by itself, so that only its tag is markup.
  QString html = text.toHtmlEscaped();
  // A worksheet file keeps the rows it was saved with: its load step's source is read again, when it can be.
  if (const std::optional<QString> source = load_all_rows_source()) {
    const QString link =
        source->isEmpty() ? QStringLiteral("Load all rows") : QStringLiteral("Load all rows from ") + *source;
    html += QStringLiteral(" <a href=\"%1\">%2</a>").arg(LOAD_ALL_ROWS_LINK, link.toHtmlEscaped());
  }
  ui->row_count_label->setText(html);
  ui->row_count_label->setToolTip(shows_sample() ? QStringLiteral("The worksheet holds a sample of its source. Load "
                                                                  "all rows opens the source again with every row and "
                                                                  "replays the steps.")
                                                 : QString());
  ui->row_count_label->show();
}

void WSTab::on_load_all_rows() {
  if (!ws_ready_check()) return;
  auto ws = core->wsm()->ws();
  if (!ws) return;
  auto* hub = signal_hub();
  if (!hub) return;
  const std::optional<QString> source = load_all_rows_source();
  if (!source) {
    _update_row_count_label();  // the source has gone meanwhile: the note says so
    return;
  }
  // A worksheet file's rows come again from its load step's source.
  const ConnConfPtr conn_conf = source->isEmpty() ? core->conn_conf() : ws->load_step_conn_conf()->clone();
  // The open worksheet's settings are copied and the copy is switched to all rows, so this tab
  // still describes its own sample if the new one does not load.
  SamplingSettings all = ws->sampling_settings_copy();
  all.change_with_sampling_technique(SamplingSettings::ALL);
  all.sample_size_node.reset();
  // The source's own sampling fields would win over the settings: they say All too.
  ConnConfPtr every_row = conn_conf ? conn_conf->clone() : conn_conf;
  // Changed on a clone, because the original connection is still used by this tab.
  if (every_row) {
    every_row->sampling_method = SamplingSettings::ALL;
    every_row->sample_size_app.reset();
    every_row->sample_size.reset();
  }
  std::shared_ptr<const EngConf> eng_conf = core->node_eng_conf();
  // The steps go along without the load step, since the new tab does its own load with the changed
  // connection and then replays the rest. This tab's id tells it which tab to replace.
  hub->on_open_tab(worksheet_replacement_opening(tab_id, core->node(), every_row, eng_conf,
                                                 std::make_shared<const SamplingSettings>(all),
                                                 ws->steps_without_load_step(), false));
}

void WSTab::_send_replace_finished_signal(bool success) {
  if (!replacing_current_tab_id) return;
  const int old_id = *replacing_current_tab_id;
  const bool was_replica = replicate;
  // Cleared before the hub is called, with the values copied first, so a repeated call or one made
  // from within the hub's handling sends nothing more.
  replacing_current_tab_id.reset();
  replicate = false;
  if (auto* hub = signal_hub()) hub->on_replace_datasheet_tab_finished(old_id, tab_id, success, was_replica);
}

void WSTab::_update_data_tab_with_loaded_data() {
  _update_tab();
  clear_selection();
}

void WSTab::_update_grid_model() {
  if (!ui || !ui->table_view) return;
  // The old model is held until the view has moved to the new one; releasing it earlier would
  // leave the view showing a model already given up.
  QPointer<TVXTM> old = grid_model;
  grid_model = new TVXTM(core->wsm()->ws(), nullptr, true);
  // The view owns the model from here on, so Qt deletes it with the view if nothing else did so
  // before.
  grid_model->setParent(ui->table_view);
  // setModel makes a new selection model and leaves the old one to its caller.
  QPointer<QItemSelectionModel> old_selection = ui->table_view->selectionModel();
  ui->table_view->setModel(grid_model);
  if (old_selection && old_selection != ui->table_view->selectionModel()) old_selection->deleteLater();
  // Connections made to the former selection model do not carry over to the new one, so they are
  // made again after each setModel().
  _connect_view_selection();
  if (old) {
    old->delete_();
    old->deleteLater();
  }
  // Positions recorded over the old data name nothing in the new one.
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  selection.gesture_ended();
  {
    // The guard covers only the view's own clearing in this block. The tab's recorded selection is
    // cleared after the guard has ended.
    const ViewSelectionWrite own(_view_selection_writes);
    ui->table_view->clearSelection();
  }
  clear_selection();
  refresh_model_view();
}

void WSTab::_update_tab() {
  try {
    // The order matters: the column statistics are refreshed before the new model is built, and
    // building it clears the selection, so widths and previously selected columns can be restored
    // only afterwards.
    core->wsm()->refresh_col_view_stat();
    _update_grid_model();
    restore_column_widths();
    const int restored = select_previously_selected_columns();
    // Any restored column runs the selection handling, but the column statistics are displayed
    // only for exactly one, as two or more name no single column.
    if (restored >= 1) _handle_column_selection();
    if (restored == 1) display_col_stats();
    _update_row_count_label();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not refresh the worksheet: ") + QString::fromUtf8(e.what()));
  }
}

// ---- change tracking

bool WSTab::has_changes() { return core->has_changes(); }

QString WSTab::running_work_question() const {
  // An empty text means that nothing is running which needs the user's consent to close.
  if (!_model_commands || !_model_commands->building_model) return {};
  return QStringLiteral(
             "A model build is running on the worksheet %1.\n\nClosing the worksheet aborts the build. Do you "
             "still want to close it?")
      .arg(tab_name());
}

void WSTab::end_running_work_for_close() {
  if (_model_commands) _model_commands->abort_for_close();
}

void WSTab::_reset_tab_name_with_edited_info() {
  _update_tab_text(has_changes() ? tab_name() + QStringLiteral(" *") : tab_name());
}

// ---- an ended application's unsaved changes

void WSTab::_ask_about_left_autosave(const QString& msg, bool can_show) {
  // This runs from a timer, so the tab may have been deleted or the offer settled since it was
  // scheduled.
  if (!alert_box || state() == TabState::DELETED || !core->offered_left_autosave()) return;
  QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard;
  // The standard buttons serve as ids under other labels: Open is Show Changes, Save is Keep
  // Aside. Show Changes is the default when it can be offered, and Keep Aside otherwise, so
  // Discard is never the default.
  if (can_show) buttons |= QMessageBox::Open;
  const auto answer = alert_box->question(msg, {}, tavrixcore::LeftAutosave::TITLE, std::nullopt, buttons,
                                          can_show ? QMessageBox::Open : QMessageBox::Save, {},
                                          {{QMessageBox::Open, QStringLiteral("Show Changes")},
                                           {QMessageBox::Save, QStringLiteral("Keep Aside")},
                                           {QMessageBox::Discard, QStringLiteral("Discard")}});
  // No answer (the box closed) leaves the file where it is, offered at the next opening.
  if (answer == QMessageBox::Open)
    core->answer_left_autosave(WSTabCore::LeftAutosaveAnswer::SHOW);
  else if (answer == QMessageBox::Save)
    core->answer_left_autosave(WSTabCore::LeftAutosaveAnswer::KEEP_ASIDE);
  else if (answer == QMessageBox::Discard)
    core->answer_left_autosave(WSTabCore::LeftAutosaveAnswer::DISCARD);
}

// ---- saving

bool WSTab::_may_overwrite(const ConnConfPtr& target) {
  // There is no question for an unchanged file, and none when there is no box to ask with; in both
  // cases the save goes ahead.
  if (!core->changed_on_disk(target) || !alert_box) return true;
  const auto* local = dynamic_cast<const LocalFileConnConf*>(target.get());
  const auto answer = alert_box->question(
      QStringLiteral("%1 was changed on disk since this worksheet was opened or last saved here, perhaps by another "
                     "application.\n\nOverwrite replaces it with this worksheet, and what was saved there since is "
                     "lost. Save As keeps it and saves this worksheet under another name.")
          .arg(QDir::toNativeSeparators(QFileInfo(local->file_path).absoluteFilePath())),
      {}, WSTabCore::CHANGED_ON_DISK_TITLE, std::nullopt,
      QMessageBox::Save | QMessageBox::SaveAll | QMessageBox::Cancel, QMessageBox::Cancel, {},
      {{QMessageBox::Save, QStringLiteral("Overwrite")}, {QMessageBox::SaveAll, QStringLiteral("Save As...")}});
  if (answer == QMessageBox::Save) return true;
  // Save As starts a save of its own with the dialog, whose target comes through this check again.
  // The false below then stops the caller from also writing the first target.
  if (answer == QMessageBox::SaveAll) save(SaveMode::SAVE_AS);
  return false;
}

void WSTab::save(SaveMode save_mode) {
  // Only a plain save with a known target skips the dialog. A first save without a target falls
  // through to it, as do the other modes.
  if (save_mode == SaveMode::SAVE && core->save_conn_conf()) {
    if (!_may_overwrite(core->save_conn_conf())) return;
    core->save_ws(core->save_conn_conf(), true);
    return;
  }
  const auto ws = core->wsm()->ws();
  // The larger count is passed on: 200 rows left by a filter on 5,000 loaded ones gives 5,000.
  // Without a worksheet it is 0.
  const qint64 row_count = ws ? std::max(ws->row_count(), ws->original_row_count()) : 0;
  std::optional<SaveChoice> choice;
  try {
    // The label may shorten a long name; the file is named after the worksheet's name in full.
    choice = WSDataOpDialogs::get().save(mainwnd(), core->wsm()->node() == nullptr, full_name(), save_mode, row_count,
                                         core->wsm());
  } catch (...) {
    // The default folder could not be created, for one.
    if (alert_box)
      alert_box->error(QStringLiteral("Could not open the save dialog: ") +
                       tavrixcore::Err::current_exception_user_text());
    return;
  }
  if (!choice) return;
  _on_save_dialog_ok(choice->output_conn_conf, choice->input_conn_conf, choice->save_mode, choice->include_data);
}

void WSTab::_on_save_dialog_ok(ConnConfPtr output_conn_conf, ConnConfPtr input_conn_conf, bool save_mode,
                               bool include_data) {
  if (!output_conn_conf) {
    notifier().popup_error(QStringLiteral("Please select destination to save"));
    return;
  }
  // This save_mode is a plain bool, not the SaveMode of save(): true writes the worksheet itself,
  // false exports its data.
  if (save_mode) {
    if (!_may_overwrite(output_conn_conf)) return;
    core->save_to(output_conn_conf, include_data);
    return;
  }
  // When the core does not start the export, no progress message is shown.
  if (!core->export_data(output_conn_conf, input_conn_conf)) return;
  if (core->wsm()->node()) {
    // This only announces the start; the end is told by the export_finished handler.
    notifier().show_status_bar(QStringLiteral("Communicating with the Cloud Worker to export data.."));
    return;
  }
  // The cast gives null for a target that is not a local file, and the message then uses the
  // target's own description.
  const auto* local = dynamic_cast<const LocalFileConnConf*>(output_conn_conf.get());
  notifier().show_status_bar(QStringLiteral("Exporting data to ") +
                             (local ? QDir::toNativeSeparators(local->file_path) : output_conn_conf->friendly_desc()));
}

void WSTab::on_ws_deploy() { _deploy_commands->on_ws_deploy(); }

// ---- deferred actions

void WSTab::_on_future_action_due(const FutureAction& action) {
  if (state() == TabState::DELETED) return;
  const QVariantMap params = action.extra_params.value_or(QVariantMap());
  if (action.future_action_type == FutureActionType::MODEL_TIME_SERIES) {
    // Stays without a value when the action names no columns, which _on_model() can tell apart
    // from an empty list.
    std::optional<QStringList> columns;
    if (params.contains(QStringLiteral("selected_column_list")))
      columns = params.value(QStringLiteral("selected_column_list")).toStringList();
    // A named variable is needed because _on_model() takes the option by address.
    const ModelOption time_series = ModelOption::TIME_SERIES;
    _on_model(&time_series, columns);
    return;
  }
  if (action.future_action_type != FutureActionType::VISUALIZE_PLOT) return;
  QVariantList layers;
  if (params.contains(QStringLiteral("layer_struct"))) {
    layers = params.value(QStringLiteral("layer_struct")).toList();
  } else {
    auto ws = core->wsm()->ws();
    const QStringList names = ws && ws->df() ? ws->df()->columns() : QStringList();
    // The fallback layout needs exactly three columns. With date, region and sales it passes date,
    // region, date, sales: the first column is used twice, paired with each of the others.
    if (names.size() != 3) {
      logger().error(QStringLiteral("If no layer_struct is provided, Dataframe must have 3 columns to visualize"));
      return;
    }
    layers = generate_plot_struct(names[0], names[1], names[0], names[2]);
  }
  const QString title = params.value(QStringLiteral("graph_title")).toString();
  // Without a hub there is nowhere to open the chart tab, and the action ends here without a
  // message.
  if (auto* hub = signal_hub()) on_create_chart_tab(*hub, this, std::make_shared<QVariantList>(layers), title);
}

// ---- closing

bool WSTab::releasable() const {
  // Both conditions are needed: the base release has run, and no thread among this object's
  // children, nested ones included, is still running. Destroying a running QThread brings the
  // application down.
  if (!_base_deleted) return false;
  for (const QThread* t : findChildren<QThread*>())
    if (t->isRunning()) return false;
  return true;
}

void WSTab::delete_() {
  // The grid goes first because its model was built on the worksheet that the core is about to
  // release. Detaching the view as well keeps it from painting from that model while jobs are
  // still ending.
  if (grid_model) {
    grid_model->delete_();
    grid_model = nullptr;
  }
  if (ui && ui->table_view) ui->table_view->setModel(nullptr);
  // The base release follows once every job that uses the worksheet has ended.
  core->delete_();
  clear_col_stats_cache();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_ws_tab.cpp"
