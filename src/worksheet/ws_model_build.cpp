// The Model command: the build configuration the dialog's choice describes, the AutoML build on the worksheet's
// Cloud Worker and its polling until it completes; a completed build with a usable model goes on to its result
// follow-ups.

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSet>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "tavrixcore/api_def/model_objective.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/create_and_check_model_thread.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/future_action.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// The name under which the host knows the Model command, for enabling it while the tab is busy.
const QString MODEL_ACTION = QStringLiteral("model");
// Turns the memory threshold into whole gigabytes for the low-memory question; the division drops
// any fraction.
constexpr qint64 BYTES_PER_GB = 1073741824LL;
const QString STARTING_MSG = QStringLiteral("Starting to build AI model");
const QString MODEL_ERROR_TITLE = QStringLiteral("Model error");
const QString ABORTED_MSG = QStringLiteral("Model build aborted");
const QString ALREADY_ENDED_MSG =
    QStringLiteral("The model build had already ended when it was to be aborted; its outcome follows");

// A row count typed in the build-model dialog; text that is not a whole number stops the command.
qint64 whole_number(const QString& text, const QString& field) {
  bool ok = false;
  // Blanks around the number are accepted, so " 5000 " gives 5000, while "5,000", "2.5" and an
  // empty field are refused.
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) throw InvalidInputError(field + QStringLiteral(" is not a whole number: '") + text + QStringLiteral("'"));
  return value;
}

// Turns an empty text field into no value, so the configuration can tell "not given" from a text.
std::optional<QString> non_empty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// ---- the build configuration

ModelConfigInit model_config_init_from_choice(const BuildModelChoice& choice, const ModelBuildSite& site) {
  // Translates the dialog's answer into the build configuration without touching the tab or the
  // worker. It throws for a missing or unsupported model type and for row counts that are not
  // whole numbers, so a caller should run it before changing any state.
  if (!choice.model_type) throw NotSupportedError(QStringLiteral("Model type is not implemented: none"));
  const ModelType model_type = *choice.model_type;
  ModelConfigInit init;
  QString model_name = choice.model_name;
  switch (model_type) {
    case ModelType::CLASSIFICATION:
    case ModelType::REGRESSION:
    case ModelType::TIME_SERIES:
      init.target = choice.target_column;
      // A target column "price" with no name typed gives the model name "price prediction".
      if (model_name.isEmpty() && init.target) model_name = *init.target + QStringLiteral(" prediction");
      if (model_type == ModelType::TIME_SERIES) {
        init.time_feature = choice.date_column;
        // The frequency belongs to the date column, so without that column it is left unset even
        // if the site supplies one.
        if (init.time_feature) init.time_frequency = site.time_frequency;
      }
      break;
    case ModelType::ANOMALY:
      if (model_name.isEmpty()) model_name = QStringLiteral("Anomaly Detection");
      break;
    case ModelType::CLUSTERING:
      init.num_clusters = choice.num_clusters;
      if (model_name.isEmpty()) model_name = QStringLiteral("Clustering");
      break;
    // Catches the model types that have no case above, so a type added to the enumeration stops
    // here until it gets its own settings.
    default:
      throw NotSupportedError(QStringLiteral("Model type is not implemented: ") +
                              QString::number(static_cast<int>(model_type)));
  }
  // The training rows are read for each build. The spreadsheet rows are read only for a
  // spreadsheet build, so text left in that field cannot stop another kind of build.
  init.re_sample_size = whole_number(choice.training_samples_text, QStringLiteral("Training rows"));
  if (choice.build_excel)
    init.excel_rows_to_export = whole_number(choice.excel_rows_text, QStringLiteral("Spreadsheet model rows"));
  init.model_name = model_name;
  init.model_desc = non_empty(choice.model_desc);
  init.problem_type = to_string(model_type);
  init.limit_to_models = non_empty(choice.limit_to_models);
  // The GPU box counts only on an AWS machine; elsewhere a ticked box is ignored.
  init.use_gpu = site.aws_machine && choice.use_gpu_checked;
  init.explain = choice.explain;
  init.sensitive_features = choice.sensitive_features;
  if (choice.feature_selection_percent) init.feature_selection_percent = double(*choice.feature_selection_percent);
  init.user_name = site.user_name;
  init.node_name = site.node_name;
  init.node_instance_id = site.node_instance_id;
  // The two kinds of build exclude each other: asking for the spreadsheet model switches the full
  // build off.
  init.build_full_fledged = !choice.build_excel;
  init.build_for_excel = choice.build_excel;
  // Falls back to the name settled above, including a derived one such as "price prediction", and
  // not to the raw dialog field.
  init.log_exp_name = choice.log_exp_name.isEmpty() ? model_name : choice.log_exp_name;
  init.setup_params = choice.setup_params;
  init.tune_params = choice.tune_params;
  // The worker's own service is no service key of the build.
  if (choice.experiment_service_key != AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC)
    init.log_experiment_service_key = choice.experiment_service_key;
  return init;
}

// ---- the command

WSModelCommands::WSModelCommands(WSFeatureHost& host) : _host(host) {
  _all().insert(this);
  connect(&build_watch, &ModelBuildWatch::check_due, this, [this] { _start_create_and_check_model_thread(true); });
}

// Without this removal the search in on_model() would reach a destroyed object.
WSModelCommands::~WSModelCommands() { _all().remove(this); }

// The set is created at first use and shared by all tabs of the application. It has no lock, so it
// belongs to the user-interface thread.
QSet<WSModelCommands*>& WSModelCommands::_all() {
  static QSet<WSModelCommands*> all;
  return all;
}

// While a build runs, the command shows its status instead of starting another. Otherwise it asks
// the opening questions, runs the dialog and hands the answer on. The dialog can stay open for
// long, so the tab's state is noted before it and examined again after it.
void WSModelCommands::on_model(const ModelOption* model_option,
                               const std::optional<QStringList>& selected_column_list) {
  if (_host.is_closed()) return;
  if (building_model) {
    _show_build_status();
    return;
  }
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  if (!_model_start_questions(model_option, selected_column_list)) return;

  const std::optional<ModelOption> initial_option =
      model_option ? std::optional<ModelOption>(*model_option) : std::nullopt;
  // The sheet the dialog was opened on; a rebuild on a new worker process while it is open keeps that sheet.
  const QList<QJsonObject> steps_at_opening = _sheet_steps(_host);
  const int opened_tab_id = _host.ws_tab_id();
  // Stays -1 unless this tab is replaced successfully while the dialog is open; a failed
  // replacement sets it back to -1.
  int rebuilt_tab_id = -1;
  QMetaObject::Connection rebuild_watch;
  if (SignalRegistry* hub = _host.signal_hub())
    rebuild_watch = hub->connect_to_on_replace_datasheet_tab_finished(
        [&rebuilt_tab_id, opened_tab_id](int old_id, int new_id, bool success, bool) {
          if (old_id == opened_tab_id) rebuilt_tab_id = success ? new_id : -1;
        });
  const BuildModelChoice choice =
      WSModelBuildDialogs::get().build_model(_host.dialog_parent(), _host.wsm(), _host.ws_tab_name(), initial_option,
                                             selected_column_list, experiment_services);
  // The handler holds references to local variables of this function, so it must be disconnected
  // before the function returns.
  QObject::disconnect(rebuild_watch);
  // An accepted answer is not lost when the tab was rebuilt under the dialog. The commands of the
  // new tab take it over, provided that tab is ready, is not building, and shows the same steps as
  // the sheet the dialog was opened on. If one of these fails, the warning below tells the user to
  // start again.
  if (_host.is_closed() && choice.accepted && rebuilt_tab_id >= 0) {
    for (WSModelCommands* other : _all()) {
      WSFeatureHost& rebuilt = other->_host;
      if (rebuilt.ws_tab_id() != rebuilt_tab_id || rebuilt.is_closed()) continue;
      if (rebuilt.tab_ready() && !other->building_model && _sheet_steps(rebuilt) == steps_at_opening) {
        other->_on_build_model_choice(choice);
        return;
      }
    }
  }
  // The tab may have been closed, or replaced by another sheet, while the dialog was open.
  if (_host.is_closed()) {
    if (choice.accepted)
      MsgBox(_host.dialog_parent())
          .warning(QStringLiteral("The model build was not started: the worksheet ") + _host.ws_tab_name() +
                       QStringLiteral(" was reopened while the build dialog was open (its worker process was "
                                      "re-created or the tab was closed).\n\nPress Model on the reopened "
                                      "worksheet to build the model there."),
                   {}, QStringLiteral("Could not build model"));
    return;
  }
  if (!choice.accepted) {
    // The user left the dialog to sample by time first. The follow-up action is queued before the
    // sampling dialog opens, so it is already waiting when that step has run.
    if (choice.time_sampling_requested) {
      QStringList columns;
      // The date column comes before the target, and an empty choice is left out: date "day" and
      // target "sales" give the list day, sales.
      if (choice.date_column && !choice.date_column->isEmpty()) columns << *choice.date_column;
      if (choice.target_column && !choice.target_column->isEmpty()) columns << *choice.target_column;
      _host.add_future_action(FutureAction(FutureActionType::MODEL_TIME_SERIES,
                                           QVariantMap{{QStringLiteral("selected_column_list"), columns}}));
      _host.open_time_sample(columns);
    }
    return;
  }
  // The normal path: the tab is still open and the dialog was accepted.
  _on_build_model_choice(choice);
}

namespace {

// A step's form without the worksheet's own id, which a rebuilt worksheet renews.
QJsonValue without_ws_uuid(const QJsonValue& value) {
  // Works through nested arrays and objects, so the key is removed at any depth: {"ws_uuid": "x",
  // "n": 1} becomes {"n": 1}. Just the exact key name is dropped; a differently named key that
  // holds an identifier still counts in the comparison.
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(without_ws_uuid(v));
    return out;
  }
  if (!value.isObject()) return value;
  QJsonObject out;
  const QJsonObject in = value.toObject();
  for (auto it = in.begin(); it != in.end(); ++it)
    if (it.key() != QLatin1String("ws_uuid")) out.insert(it.key(), without_ws_uuid(it.value()));
  return out;
}

}  // namespace

// The result is compared as a whole, so the same steps in another order make a different sheet. A
// tab without a manager or worksheet yields an empty list.
QList<QJsonObject> WSModelCommands::_sheet_steps(WSFeatureHost& tab) {
  QList<QJsonObject> out;
  if (!tab.wsm() || !tab.wsm()->ws()) return out;
  for (const Step& step : tab.wsm()->ws()->step_list()) out << without_ws_uuid(step.to_dict()).toObject();
  return out;
}

// Shows the status dialog of the running build and carries out what the user asked for there,
// which can be an abort, the log folder, or both.
void WSModelCommands::_show_build_status() {
  // The dialog runs its own event loop, during which the tab and this object can be destroyed. The
  // guarded pointer is tested in the callback and again before any member is used.
  const QPointer<WSModelCommands> self(this);
  const auto status = WSModelBuildDialogs::get().model_status(_host.dialog_parent(), [self] {
    return self ? self->_get_current_model_build_status() : std::pair<QString, QString>();
  });
  model_build_status_dialogs_first = status;
  const ModelStatusView::Answer answer = status->exec();
  // The pointer must be tested first: the host is a member, and reading it from a destroyed object
  // would be invalid.
  if (!self || _host.is_closed() || !answer.accepted) return;
  // The build may have ended while the dialog was open.
  if (answer.abort_requested && building_model) {
    Tab::logger().debug(QStringLiteral("Aborting model build"));
    _start_model_abort();
  }
  if (answer.open_log_folder_requested) _open_model_dir_in_jupyter(false);
}

// Shows the reason itself and returns false, so the caller merely has to stop.
bool WSModelCommands::_check_target(ModelType model_type, const std::optional<QString>& target) {
  if (!target || target->isEmpty()) {
    Tab::notifier().popup_error(QStringLiteral("Please select target column."), {}, {}, {}, true);
    return false;
  }
  // An empty text means the target suits the model type; anything else is the reason to show.
  if (const QString refusal = _model_objective_refusal(model_type, *target); !refusal.isEmpty()) {
    Tab::notifier().popup_error(refusal, {}, QStringLiteral("Could not build model"), {}, true);
    return false;
  }
  return true;
}

// Checks and converts the answer first, and only then pauses the heartbeat and starts the build.
// All the exceptions raised here come before that point, so a refused answer leaves neither a busy
// tab nor a paused heartbeat. The dialog path and the restart on a rebuilt worksheet both come
// through here.
void WSModelCommands::_on_build_model_choice(const BuildModelChoice& choice) {
  if (!choice.model_type) throw NotSupportedError(QStringLiteral("Model type is not implemented: none"));
  const ModelType model_type = *choice.model_type;
  // Anomaly detection and clustering learn without a target column, so they skip this check.
  const bool needs_target = model_type == ModelType::CLASSIFICATION || model_type == ModelType::REGRESSION ||
                            model_type == ModelType::TIME_SERIES;
  if (needs_target && !_check_target(model_type, choice.target_column)) return;

  const std::shared_ptr<CloudNode> node = _host.node();
  ModelBuildSite site;
  site.aws_machine = node && node->is_aws_ami();
  if (node) {
    site.node_name = node->name();
    site.node_instance_id = node->instance_id();
  }
  site.user_name = OSHelper::get_current_user_name();
  // The frequency is not asked for in the answer; it is looked up in the sampling step that used
  // the same date column.
  if (model_type == ModelType::TIME_SERIES && choice.date_column)
    site.time_frequency = _get_time_frequency_from_steps(*choice.date_column);
  // Both row counts are read before anything changes.
  const ModelConfigInit init = model_config_init_from_choice(choice, site);
  // The dialog preselects the key next time, the worker's own service included.
  app_prefs_glbl().set_cloud__last_used_experiment_service_key(choice.experiment_service_key);
  // Texts the dialog could not turn into parameters arrive as error messages and stop the command
  // here.
  if (!choice.setup_params_error.isEmpty()) throw InvalidInputError(choice.setup_params_error);
  if (!choice.tune_params_error.isEmpty()) throw InvalidInputError(choice.tune_params_error);
  const auto config = std::make_shared<ModelConfig>(init);
  // Carried out again on a rebuilt worksheet when the worker process is found gone.
  _last_build_choice = std::make_shared<const BuildModelChoice>(choice);

  // Paired with long_running_node_task_finished(), which the functions that end the build or its
  // polling call. A new way of ending a build has to call it too, or the heartbeat stays paused.
  _host.starting_long_running_node_task();
  _start_model_build(config);
  _host.wsm()->add_sys_log_success(QStringLiteral("Creating model"));
  // The worksheet's build step: kept apart from its step list, read by the code export.
  if (auto ws = _host.wsm()->ws())
    ws->set_build_model_step(
        Step(StepType::NODE_MODEL_BUILD, {{StepParam::MODEL_CONF, QVariant::fromValue<ModelConfigPtr>(config)}}));
}

// Returns true when the build dialog may open. Without a worker it returns false even if the user
// agrees to move, because the command is then carried out on the replacing tab. The callback keeps
// its own copy of the option, since the pointer may not outlive this call.
bool WSModelCommands::_model_start_questions(const ModelOption* model_option,
                                             const std::optional<QStringList>& selected_column_list) {
  const std::shared_ptr<CloudNode> node = _host.node();
  if (!node) {
    const std::optional<ModelOption> option = model_option ? std::optional(*model_option) : std::nullopt;
    _host.offer_move_to_worker([option, selected_column_list](WSFeatureHost& h) {
      h.model_commands().on_model(option ? &*option : nullptr, selected_column_list);
    });
    return false;
  }
  // The limit depends on the kind of worker: AWS machines and containers each have their own.
  const qint64 threshold =
      node->is_aws_ami() ? AppDef::WARN_FOR_LOW_RAM_MODEL_AMI : AppDef::WARN_FOR_LOW_RAM_MODEL_CONTAINER;
  const std::optional<qint64> free_mem = node->free_mem_bytes();
  // Unknown figures ask nothing.
  if (!free_mem || *free_mem == 0 || *free_mem >= threshold) return true;
  // The question cannot be put without a message box, and the build is then not started.
  if (!_host.alerts()) return false;
  const QString msg = QStringLiteral("This Cloud Worker has less than ") + QString::number(threshold / BYTES_PER_GB) +
                      QStringLiteral(
                          "GB available RAM\n\nDepending on your data structure, model building might require more "
                          "memory\n\nWould you like to continue building the model?");
  const auto answer = _host.alerts()->question(msg, {}, LOW_MEMORY_TITLE, std::nullopt,
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // Closing the box or choosing No both count as a refusal.
  return answer == QMessageBox::Yes;
}

// Returns the frequency of the first time sampling step, in list order, that used this date
// column. Steps lacking either parameter are passed over, and no match gives no value.
std::optional<QString> WSModelCommands::_get_time_frequency_from_steps(const QString& time_col_name) const {
  const auto ws = _host.wsm() ? _host.wsm()->ws() : nullptr;
  if (!ws) return std::nullopt;
  for (const Step& step : ws->step_list()) {
    if (step.step_type != StepType::TIME_SAMPLE) continue;
    const StepParams& p = step.step_params;
    if (!p.contains(StepParam::TIME_SAMPLE_DATE_COL) || !p.contains(StepParam::TIME_SAMPLE_FREQUENCY)) continue;
    if (p.value(StepParam::TIME_SAMPLE_DATE_COL).toString() != time_col_name) continue;
    return p.value(StepParam::TIME_SAMPLE_FREQUENCY).toString();
  }
  return std::nullopt;
}

// ---- the build job and its watch

void WSModelCommands::_start_model_build(const std::shared_ptr<ModelConfig>& model_config) {
  // Comes first because the job created below takes its configuration, generation and log position
  // from the watch.
  build_watch.begin(model_config);
  _host.set_ws_ready(false);
  // Pressing Model during the build opens its status.
  _host.set_action_enabled(MODEL_ACTION, true);
  _start_create_and_check_model_thread(false);
}

// Serves both the start of a build (status_check false) and each later check on it (true). A
// closed tab or a released worksheet stops the watch, which ends the chain of checks.
void WSModelCommands::_start_create_and_check_model_thread(bool status_check) {
  if (_host.is_closed() || _host.worksheet_gone()) {
    build_watch.stop();
    return;
  }
  auto* job =
      new CreateAndCheckModelThread(_host.dialog_parent(), _host.wsm(), build_watch.config, status_check,
                                    QStringLiteral("Started building model"), QStringLiteral("Could not build model"));
  // Marks the job with the build it belongs to, so that a late answer can be told from one about
  // the current build.
  job->build_generation = build_watch.generation;
  // Each check brings only the log written since the last answer.
  job->last_reported_log_byte = build_watch.log_byte;
  _start_build_job(job, &WSModelCommands::_on_create_and_check_model_thread_finished);
}

void WSModelCommands::_start_build_job(CreateAndCheckModelThread* job,
                                       void (WSModelCommands::*on_finished)(CreateAndCheckModelThread*)) {
  // Under test the job goes to the test's own starter, and on_finished is not connected here.
  if (model_job_starter_for_tests) {
    model_job_starter_for_tests(job);
    return;
  }
  // The job can outlast the commands, so the handler is reached through a guarded pointer.
  _host.start_job(job, [self = QPointer<WSModelCommands>(this), on_finished](TVXThread* t) {
    if (self) (self->*on_finished)(static_cast<CreateAndCheckModelThread*>(t));
  });
}

// Receives the answer to the start and to each check. It sorts out stale answers, failures and
// builds that ended without a model, then updates the progress bar, and finally either schedules
// the next check, gives up, or goes on to the completed build. One check leads to the next, so a
// path that returns without check_later() ends the polling unless a tolerated connection error
// falls through to it.
void WSModelCommands::_on_create_and_check_model_thread_finished(
    CreateAndCheckModelThread* create_and_check_model_thread) {
  auto* job = create_and_check_model_thread;
  if (!job || _host.is_closed() || _host.worksheet_gone()) return;
  // An answer of a build that was aborted meanwhile changes nothing.
  if (!build_watch.take_answer(*job)) return;
  // A tolerated connection error returns false here and the function goes on with the last known
  // configuration, which lets it schedule another check.
  if (!job->success() && _poll_failed(job)) return;

  const std::shared_ptr<ModelConfig> config = build_watch.config;
  // A build the worker ended without a model: its reason heads the box.
  if (config && (config->state == CoreDef::MODEL_STATE_FAILED || config->state == CoreDef::MODEL_STATE_ABORTED)) {
    _on_build_ended_without_model(*config);
    return;
  }
  // Set on an accepted answer, not when the job is created; from then on the Model command opens
  // the status.
  building_model = true;
  // The conversion cuts off fractions, so 0.7 percent becomes 0. The bar shows 3 for that, to be
  // visible from the start.
  int percent = config ? int(config->percent_complete) : 0;
  if (percent == 0) percent = 3;
  QString text = job->get_last_summary_log_msg();
  if (text.isEmpty()) text = STARTING_MSG;
  _host.update_progress_bar(percent, text);
  _host.show_progress_bar(true);
  // The answers keep coming during the build; the flag holds the notice to a single showing.
  if (!build_watch.notified_user) {
    build_watch.notified_user = true;
    Tab::notifier().show_status_bar(BUILDING_NOTICE);
  }

  if (!config || config->state != CoreDef::MODEL_STATE_COMPLETED) {
    // Polling goes on only while the worker is active and there is a configuration to ask about.
    // The tab is marked busy again and the Model action enabled again on each round, so the status
    // stays within reach.
    if (job->node_is_active && config) {
      _host.set_ws_ready(false);
      _host.set_action_enabled(MODEL_ACTION, true);
      build_watch.check_later();
      return;
    }
    Tab::logger().info(QStringLiteral("No need to continue to check the model status."));
    const auto node = _host.node();
    Tab::notifier().popup_error(CreateAndCheckModelThread::inactive_message(node ? node->name() : QString()), {},
                                QStringLiteral("Could not build model"));
    // Nothing is left to follow on an inactive worker, so the build is treated as gone.
    _end_polling(true);
    return;
  }
  _on_build_completed_check(config);
}

// Returns true when the failure has been dealt with and the answer needs no more handling, false
// when a connection error is to be tolerated. A lost worker process is tested first, because it
// leads to a rebuild and not to a plain message.
bool WSModelCommands::_poll_failed(CreateAndCheckModelThread* job) {
  if (APIManager::is_worker_process_gone(job->op_result)) {
    _on_build_process_lost(*job);
    return true;
  }
  // Anything other than a connection error is reported at once and ends the polling; such failures
  // are not retried.
  if (!APIManager::is_webs_error(job->op_result)) {
    // A start the worker refuses says why as the command's own checks do, the reason first.
    if (job->op_result.error_code == OPResultErrorCode::INVALID_INPUT)
      Tab::notifier().popup_error(job->op_result.msg, job->op_result.details, QStringLiteral("Could not build model"),
                                  {}, true);
    else
      Tab::notifier().notify_thread_result(job);
    // A worker, or worker process, that is gone has no build left to follow.
    _end_polling(!job->node_is_active || job->op_result.error_code == OPResultErrorCode::NOT_FOUND);
    return true;
  }
  const QString error_text = job->op_result.msg + QStringLiteral("\n") + job->op_result.details;
  // The comparison is strict: if the limit were 5, a count of 5 would still be tolerated and a
  // count of 6 would end the polling.
  if (build_watch.webs_errors > AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED) {
    Tab::logger().error(QStringLiteral("Web socket connection error: ") + error_text);
    const QString name = build_watch.config ? build_watch.config->model_name : QString();
    // The build is no longer followed: the tab stops showing it as running.
    build_watch.start_time.reset();
    _end_polling(true);
    _host.wsm()->add_sys_log_err(QStringLiteral("Model build no longer followed: too many connection errors"));
    Tab::notifier().popup_error(
        QStringLiteral("Too many web socket connection errors occurred. The model build \"%1\" is no longer "
                       "followed here; it may still run on the Cloud Worker, and its model then appears in the "
                       "worker's models folder.\n\nPlease make sure Cloud Worker is healthy, reset/reboot if "
                       "necessary and try again.")
            .arg(name),
        error_text, QStringLiteral("Connection error"), {}, false, false);
    return true;
  }
  Tab::logger().warning(QStringLiteral("Web socket connection error: ") + error_text);
  return false;
}

// Ends the build on this tab, then asks the host to rebuild the worksheet and gives it the command
// that builds the model again there. The polling is ended first, so the tab is no longer busy with
// a build when the rebuild begins.
void WSModelCommands::_on_build_process_lost(const CreateAndCheckModelThread& job) {
  const QString name = build_watch.config ? build_watch.config->model_name : QString();
  // A status check means the build had been started earlier; any other job was the start itself.
  const bool was_running = job.status_check;
  const std::shared_ptr<const BuildModelChoice> choice = _last_build_choice;
  build_watch.start_time.reset();
  _end_polling(true);
  _host.wsm()->add_sys_log_err(was_running ? QStringLiteral("Model build ended with its worker process")
                                           : QStringLiteral("Model build not started: the worker process is gone"));
  WSFeatureHost::CommandAfterMove again;
  // The callback shares ownership of the choice, so it stays valid after this tab and its commands
  // are gone. Without a recorded choice there is no command to repeat, and the worksheet is
  // rebuilt without a note.
  if (choice)
    again = [choice](WSFeatureHost& rebuilt) {
      // The user may already have started a build on the rebuilt tab; a second one is not added to
      // it.
      if (rebuilt.model_commands().building_model) return;
      // The choice is checked again on the rebuilt worksheet and can be refused there, which is
      // shown as an error box.
      try {
        rebuilt.model_commands()._on_build_model_choice(*choice);
      } catch (const Error& e) {
        Tab::notifier().popup_error(e.message(), {}, QStringLiteral("Could not build model"), {}, true);
      }
    };
  // A build that was running is offered again (it may have been long); one that never started starts there.
  const QString note =
      was_running ? QStringLiteral(
                        "The model build \"%1\" ended with it; its folder is marked aborted. Build it "
                        "again there once the worksheet is back?")
                        .arg(name)
                  : QStringLiteral("The model build \"%1\" starts there once the worksheet is back.").arg(name);
  _host.rebuild_after_lost_process(job.op_result, again, choice ? note : QString(), was_running && choice);
}

// Stops the checks, resumes the heartbeat and frees the tab. With build_gone false the building
// flag and the progress bar stay as they are, because the build itself may still exist on the
// worker.
void WSModelCommands::_end_polling(bool build_gone) {
  build_watch.stop();
  if (build_gone) {
    building_model = false;
    _host.show_progress_bar(false);
  }
  _host.long_running_node_task_finished();
  _host.set_ws_ready(true);
}

// Handles the two final states in which the worker reports no model. The tab is released before a
// box opens, so it is not left busy while the user reads. An abort is told as information, a
// failure as an error with its reason.
void WSModelCommands::_on_build_ended_without_model(const ModelConfig& config) {
  const bool aborted = config.state == CoreDef::MODEL_STATE_ABORTED;
  QString reason = config.errors.trimmed();
  // The worker may give no reason; the box still needs a text, which differs for an abort and a
  // failure.
  if (reason.isEmpty()) reason = aborted ? ABORTED_MSG : QStringLiteral("the Cloud Worker gave no reason");
  _host.wsm()->add_sys_log_success(aborted ? ABORTED_MSG : QStringLiteral("Model build failed"));
  build_watch.start_time.reset();
  _end_polling(true);
  if (aborted) {
    MsgBox(_host.dialog_parent()).information(ABORTED_MSG, {}, MODEL_ERROR_TITLE);
    return;
  }
  Tab::logger().error(QStringLiteral("AI Model build failed.\n") + reason);
  // The reason is the data's, said as the first line.
  Tab::notifier().popup_error(QStringLiteral("AI Model build failed: ") + reason.section(QLatin1Char('\n'), 0, 0),
                              reason, MODEL_ERROR_TITLE, {}, true, false);
}

// Frees the tab, reports any errors, and then decides whether the model can be used. Errors alone
// do not stop it: a build with an error text but also a score still goes on to the follow-ups.
// Each way out resumes the heartbeat.
void WSModelCommands::_on_build_completed_check(const std::shared_ptr<ModelConfig>& config) {
  _host.wsm()->add_sys_log_success(QStringLiteral("Completed creating model"));
  building_model = false;
  build_watch.stop();
  // Must be computed before the start time is cleared below; a build without a recorded start
  // counts as 0 seconds.
  const qint64 build_duration_sec =
      build_watch.start_time ? build_watch.start_time->secsTo(QDateTime::currentDateTime()) : 0;
  build_watch.start_time.reset();
  _host.set_ws_ready(true);
  _host.show_progress_bar(false);

  QString error_text;
  if (!config->errors.isEmpty()) error_text = QStringLiteral("Model build error:\n") + config->errors;
  if (!config->excel_errors.isEmpty())
    error_text += QStringLiteral("\n\nExcel Model build error:\n") + config->excel_errors;
  if (!error_text.isEmpty()) {
    Tab::notifier().popup_error(QStringLiteral("AI Model build failed.."), error_text, MODEL_ERROR_TITLE, {}, false,
                                false);
    Tab::logger().error(QStringLiteral("AI Model build failed.\n") + error_text);
  }

  ModelType problem_type;
  // The type travels as text in the configuration, and a text that matches no known type ends the
  // command here, since the follow-ups need the type.
  try {
    problem_type = ModelType_get_from_str(config->problem_type);
  } catch (const InvalidInputError&) {
    const QString msg =
        QStringLiteral("AI Model build failed: unknown problem type '") + config->problem_type + QStringLiteral("'.");
    Tab::logger().error(msg);
    Tab::notifier().popup_error(msg, {}, MODEL_ERROR_TITLE, {}, false, false);
    _host.long_running_node_task_finished();
    return;
  }
  // Anomaly detection and clustering have no target to be measured against, so a missing score is
  // no failure for them. For the other types one score is enough, from the full build or the
  // spreadsheet build.
  const bool needs_score = problem_type != ModelType::ANOMALY && problem_type != ModelType::CLUSTERING;
  if (needs_score && !config->score && !config->excel_score) {
    // When an error text exists it has been shown above, so a second box is not opened.
    if (error_text.isEmpty()) {
      Tab::logger().error(QStringLiteral("AI model build failed with no explanation.."));
      Tab::notifier().popup_error(
          QStringLiteral("AI Model build failed. Please try again later. \nIf the problem persists, "
                         "restart the app and Cloud Worker."),
          {}, MODEL_ERROR_TITLE, {}, false, false);
    }
    _host.long_running_node_task_finished();
    return;
  }
  _host.long_running_node_task_finished();
  if (model_build_completed_observer_for_tests)
    model_build_completed_observer_for_tests(*config, build_duration_sec, problem_type);
  // Comes last, when the tab is ready again and the heartbeat has resumed, so the follow-ups can
  // use the worksheet.
  _on_model_build_completed(*config, build_duration_sec, problem_type);
}

// Clears all traces of a running build from the tab. Unlike _end_polling() it takes no choice
// about the build: it is gone, and its start time is cleared too.
void WSModelCommands::_end_model_build() {
  building_model = false;
  build_watch.stop();
  build_watch.start_time.reset();
  _host.show_progress_bar(false);
  _host.long_running_node_task_finished();
  _host.set_ws_ready(true);
}

// Sends the abort as a job of its own, built like a status check but with the abort flag set. The
// tab changes its state only when the answer arrives, so a failed abort leaves the build shown as
// running.
void WSModelCommands::_start_model_abort() {
  auto* job = new CreateAndCheckModelThread(_host.dialog_parent(), _host.wsm(), build_watch.config, true, ABORTED_MSG,
                                            QStringLiteral("Could not abort the model build"));
  job->abort = true;
  job->build_generation = build_watch.generation;
  // Keeps the bar where it stands and changes only its text; without a bar there is nothing to
  // update.
  if (const std::optional<int> value = _host.progress_value())
    _host.update_progress_bar(*value, QStringLiteral("Aborting the model build"));
  // The build's checks go on meanwhile.
  _start_build_job(job, &WSModelCommands::_on_model_abort_finished);
}

// The answer may come after the build ended by itself, or after another one was started, so most
// of this function sorts out what the abort really met. The tab is released only when the build
// was in fact stopped.
void WSModelCommands::_on_model_abort_finished(CreateAndCheckModelThread* job) {
  if (!job || _host.is_closed() || _host.worksheet_gone()) return;
  // The answer concerns an earlier build and must not end the present one.
  if (job->build_generation != build_watch.generation) return;
  const bool no_build = job->op_result.error_code == OPResultErrorCode::NOT_FOUND;
  if (!job->success() && !no_build) {
    // The build goes on; its checks still follow it.
    Tab::notifier().notify_thread_result(job);
    return;
  }
  // The build finished before the abort took effect. Its model is kept, and the regular check
  // reports it.
  if (job->success() && job->model_config && job->model_config->state == CoreDef::MODEL_STATE_COMPLETED) return;
  if (no_build) {
    // The build had ended before the abort reached the worker: nothing was aborted. Its next check, at once, finds
    // how it ended and says so (a completed build's result).
    Tab::logger().info(QStringLiteral("The model build had already ended when its abort reached the worker"));
    Tab::notifier().show_status_bar(ALREADY_ENDED_MSG);
    // A check already on its way will bring the outcome, so a second one is started only when none
    // is.
    if (!build_watch.check_in_flight()) build_watch.check_now();
    return;
  }
  // A check still under way belongs to the ended build.
  build_watch.stop(true);
  // Takes over the worker's last word on the build, so the status and the log folder refer to its
  // final state.
  if (job->model_config) build_watch.config = job->model_config;
  _host.wsm()->add_sys_log_success(ABORTED_MSG);
  _end_model_build();
  MsgBox(_host.dialog_parent()).information(ABORTED_MSG, {}, MODEL_ERROR_TITLE);
}

// Aborts the build of a worksheet that is being closed. The request is made directly and not as a
// job, so the call blocks until the worker has answered or the request has failed. Ready state,
// progress bar and heartbeat are left alone.
void WSModelCommands::abort_for_close() {
  if (!building_model || !build_watch.config) return;
  // A check still under way belongs to the ended build.
  build_watch.stop(true);
  building_model = false;
  const auto wsm = _host.wsm();
  // Without a connection to the worker no abort can be sent, and the function ends quietly.
  if (!wsm || !wsm->webs_client()) return;
  CreateModelRequest request(build_watch.config, true, 0);
  request.abort = true;
  // Override cursors are stacked, so this one needs the matching restore right after the request.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto response = wsm->api_manager().get_response(request, wsm->webs_client());
  QApplication::restoreOverrideCursor();
  const OPResult& r = response->op_result;
  // An unknown build counts as success, because nothing is left running on the worker.
  if (r.success || r.error_code == OPResultErrorCode::NOT_FOUND) {
    wsm->add_sys_log_success(ABORTED_MSG);
    return;
  }
  Tab::logger().error(QStringLiteral("Could not abort the model build of a closed worksheet: ") + r.msg);
  const QString name = build_watch.config->model_name;
  MsgBox(_host.dialog_parent())
      .warning(QStringLiteral("Could not abort the model build \"%1\" of %2: %3\n\nThe build may still run on the "
                              "Cloud Worker; end it there from the Cloud Workers tab (reset or stop the worker).")
                   .arg(name, _host.ws_tab_name(), r.msg.section(u'\n', 0, 0)),
               r.details, QStringLiteral("Could not abort the model build"));
}

// An empty text means no objection. That is also the answer while no data is loaded, since the
// target cannot be examined then.
QString WSModelCommands::_model_objective_refusal(ModelType model_type, const QString& target) const {
  const auto ws = _host.wsm() ? _host.wsm()->ws() : nullptr;
  const auto df = ws ? ws->df() : nullptr;
  if (!df) return {};
  return ModelObjective::refusal(*df, model_type, target);
}

// Returns the summary and the log collected so far; the open status dialog calls this for its
// contents. Before the first build both can be empty.
std::pair<QString, QString> WSModelCommands::_get_current_model_build_status() const {
  return {build_watch.config ? build_watch.config->summary : QString(), build_watch.build_log};
}

void WSModelCommands::_open_model_dir_in_jupyter(bool show_notebook) {
  if (!build_watch.config) {
    Tab::logger().error(QStringLiteral("self.active_model_build_task_model_config is none"));
    return;
  }
  _open_model_page_in_jupyter(*build_watch.config, show_notebook);
}

// Opens either the model's notebook in the single-document view or its log file in the lab view.
// For a model "sales" in version "v1" both lie below sales/v1/ in the worker's models folder.
void WSModelCommands::_open_model_page_in_jupyter(const ModelConfig& conf, bool show_notebook) {
  const std::shared_ptr<CloudNode> node = _host.node();
  if (!node) {
    Tab::logger().error(QStringLiteral("The worksheet has no Cloud Worker: the model folder cannot be opened"));
    return;
  }
  QString path = conf.short_model_name + QStringLiteral("/") + conf.version_name + QStringLiteral("/");
  path += show_notebook ? CoreDef::MODEL_NOTEBOOK_NAME
                        : CoreDef::MODEL_EXPERIMENT_DIR + QStringLiteral("/") + CoreDef::MODEL_LOG_FILE;
  const QString suffix = (show_notebook ? QStringLiteral("/doc/") : QStringLiteral("/lab/")) + QStringLiteral("tree/") +
                         CoreDef::MODELS_DIR + QStringLiteral("/") + path;
  if (auto* hub = _host.signal_hub())
    on_open_ext_svc_web_page(*hub, QStringLiteral("jupyter_lab"), node->name() + QStringLiteral(" notebook"), nullptr,
                             node, std::nullopt, suffix,
                             QStringLiteral("Jupyter notebook on Cloud Worker ") + node->name());
}

// Restores the Model action and the progress bar when the user comes back to a tab that is
// building; other tabs are left unchanged.
void WSModelCommands::gained_focus() {
  if (!building_model) return;
  _host.set_action_enabled(MODEL_ACTION, true);
  _host.show_progress_bar(true);
}
