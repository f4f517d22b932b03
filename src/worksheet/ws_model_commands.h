#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/experiment_service.h"
#include "tavrixcore/core_def/model_type.h"
#include "tavrixcore/steps/step.h"
#include "worksheet/model_build_watch.h"
#include "worksheet/model_option.h"

class WSFeatureHost;
class ModelStatusView;
class CreateAndCheckModelThread;
class GetExperimentServicesThread;
class RegisterModelThread;
class DownloadFilesThread;
struct BuildModelChoice;
struct PredictChoice;

// Where a model is built, as the build configuration records it.
struct ModelBuildSite {
  bool aws_machine = false;  // GPUs are offered only on an AWS machine image
  std::optional<QString> node_name;
  std::optional<QString> node_instance_id;
  QString user_name;
  // The frequency of the time-sample step over the chosen date column, if any.
  std::optional<QString> time_frequency;
};

// The build configuration that an accepted build dialog describes: the default names, the fields of its model
// type, the row counts, the experiment service (none for the worker's own). Throws NotSupportedError for a missing
// or unknown model type and InvalidInputError for a row count that is not a whole number. The target's presence
// and the setup and tune parameter texts are the caller's checks.
tavrixcore::ModelConfigInit model_config_init_from_choice(const BuildModelChoice& choice, const ModelBuildSite& site);

// The worksheet's model commands: building a model on the worksheet's Cloud Worker and following the build to
// its result follow-ups, prediction steps, and the experiment services of the worker's Kubernetes region. Owned
// by its tab, whose commands reach it.
class WSModelCommands : public QObject {
  Q_OBJECT

 public:
  explicit WSModelCommands(WSFeatureHost& host);
  ~WSModelCommands() override;

  inline static const QString LOW_MEMORY_TITLE = QStringLiteral("Low memory");
  inline static const QString BUILDING_NOTICE =
      QStringLiteral("Building AI model: \tPlease click model button to view the details");
  inline static const QString FUTURE_HORIZON_REQUIRED_MSG =
      QStringLiteral("Future horizon is required for time series");
  inline static const QString XL_DOWNLOAD_RUNNING_MSG =
      QStringLiteral("Still working on downloading files. Please retry in moment");
  inline static const QString XL_DOWNLOAD_FAILED_MSG = QStringLiteral("Could not download Excel model.");
  inline static const QString NEEDS_CLOUD_WORKER_MSG = QStringLiteral("A Cloud Worker is needed for this feature.");
  inline static const QString MLFLOW_SVC_NAME = QStringLiteral("mlflow");
  // Seconds before an experiment page of a build with explanations or feature selection opens.
  static constexpr int MLFLOW_PAGE_DELAY_SEC = 5;

  // Takes each build job (start, check, abort) in place of starting it, and observes each hand-over of a completed
  // build (tests).
  inline static std::function<void(CreateAndCheckModelThread*)> model_job_starter_for_tests;
  inline static std::function<void(const tavrixcore::ModelConfig&, qint64, tavrixcore::ModelType)>
      model_build_completed_observer_for_tests;
  // Observes each prediction step as it is handed to the step pipeline (tests).
  inline static std::function<void(const tavrixcore::Step&)> predict_step_observer_for_tests;

  // the running build of the tab
  bool building_model = false;
  std::shared_ptr<ModelStatusView> model_build_status_dialogs_first;
  // The tab's build followed check by check: its configuration, log, start time and generation (a job of an
  // earlier, aborted build changes nothing).
  ModelBuildWatch build_watch;
  // Listed once when the tab opens, for a worker of a Kubernetes region; none until then and elsewhere.
  std::optional<QList<tavrixcore::ExperimentService>> experiment_services;
  // A spreadsheet model download of the tab is running; a second one is refused meanwhile.
  bool download_xl_files_thread_is_running = false;

  // The Model command; while a build runs it opens the build's status dialog instead.
  void on_model(const ModelOption* model_option = nullptr,
                const std::optional<QStringList>& selected_column_list = std::nullopt);
  // The Predict command: a prediction step with a model on the worker, in the experiment service or at the
  // model hosting.
  void on_predict();
  void _start_get_experiment_services();
  // The tab came to the front: a running build shows its progress and keeps its Model action.
  void gained_focus();
  // The tab closes during a build: the build is aborted on the worker as Abort does, before the tab goes.
  void abort_for_close();

 private:
  friend struct WSTabModelTestAccess;

  // the command: the build's status while one runs, the questions before the dialog, the dialog's answer
  void _show_build_status();
  // The steps of a tab's sheet, to tell the same sheet on a rebuilt tab from another one.
  static QList<QJsonObject> _sheet_steps(WSFeatureHost& tab);
  // The model commands of every open worksheet tab.
  static QSet<WSModelCommands*>& _all();
  // No worker: the upload question (the move then goes on with Model); little free memory: the "Low memory"
  // question. True: go on.
  bool _model_start_questions(const ModelOption* model_option, const std::optional<QStringList>& selected_column_list);
  // The build the dialog's answer asks for; nothing after a refusal. Throws for what cannot be built.
  void _on_build_model_choice(const BuildModelChoice& choice);
  // False after the error box: no target, or one the objective cannot make a model from.
  bool _check_target(tavrixcore::ModelType model_type, const std::optional<QString>& target);
  // The frequency of the first time-sample step over the date column; none without one.
  std::optional<QString> _get_time_frequency_from_steps(const QString& time_col_name) const;
  // Why the objective cannot make a model from the rows at hand; empty when it can.
  QString _model_objective_refusal(tavrixcore::ModelType model_type, const QString& target) const;

  // the build job and its polling
  // A new build of model_config: the watch follows it from its start request on.
  void _start_model_build(const std::shared_ptr<tavrixcore::ModelConfig>& model_config);
  // One request of the watched build: its start, or the check the watch found due.
  void _start_create_and_check_model_thread(bool status_check);
  // A build job to the tab's runner, or to the test's taker.
  void _start_build_job(CreateAndCheckModelThread* job,
                        void (WSModelCommands::*on_finished)(CreateAndCheckModelThread*));
  // The answer of a start or a check: progress shown, the next check due, or the build's end.
  void _on_create_and_check_model_thread_finished(CreateAndCheckModelThread* create_and_check_model_thread);
  // A failed check: true when polling ended (after its report), false when a web-socket error is tolerated.
  bool _poll_failed(CreateAndCheckModelThread* job);
  // The build's start or check found the worksheet's process gone: the build's state ends, the worksheet is
  // rebuilt at once, and the build starts there again (a build that was running: when the user says so).
  void _on_build_process_lost(const CreateAndCheckModelThread& job);
  // Polling ends without follow-ups: the tab is usable again and its heartbeat resumes; build_gone: no build
  // is left to follow.
  void _end_polling(bool build_gone);
  // A build the worker ended without a model (failed or aborted): the box with its reason.
  void _on_build_ended_without_model(const tavrixcore::ModelConfig& config);
  // A completed build: its errors said, and the hand-over to the follow-ups when the model is usable.
  void _on_build_completed_check(const std::shared_ptr<tavrixcore::ModelConfig>& config);
  // Abort from the status dialog: the build is ended on the worker, its folder marked as aborted.
  void _start_model_abort();
  void _on_model_abort_finished(CreateAndCheckModelThread* job);
  // A build that ended without a model (failed, aborted, lost): the tab is free and its heartbeat resumes.
  void _end_model_build();
  // (summary, build log) for the status dialog.
  std::pair<QString, QString> _get_current_model_build_status() const;
  // The built model's notebook, or the build's log file, in the worker's Jupyter Lab.
  void _open_model_dir_in_jupyter(bool show_notebook = true);
  // The notebook (or the build log) of a built model, in a Jupyter tab of the worksheet's worker.
  void _open_model_page_in_jupyter(const tavrixcore::ModelConfig& conf, bool show_notebook);

  // result follow-ups
  // A completed build with a usable model: its result dialog and the follow-ups ticked there.
  void _on_model_build_completed(const tavrixcore::ModelConfig& model_conf, qint64 build_duration_sec,
                                 tavrixcore::ModelType problem_type);
  void _predict_with_built_model(const tavrixcore::ModelConfig& model_conf, tavrixcore::ModelType problem_type,
                                 int forecast_horizon, bool visualize);
  void _download_xl_model(const tavrixcore::ModelConfig& model_conf, const QString& xl_path);
  // The follow-ups' feature columns: the signature's input names, else the data frame's columns.
  QStringList _model_feature_columns(const tavrixcore::ModelConfig& model_conf) const;

  // prediction
  void _on_predict_dialog_ok(const PredictChoice& dialog);
  // Hands a prediction step to the step pipeline; a refused run drops the chart queued for it since
  // queued_before deferred actions were waiting.
  bool _run_predict_step(const tavrixcore::Step& step, qsizetype queued_before);
  // True when no worksheet column has the prediction's name, or the user agreed to replace it.
  // A prediction over columns the worksheet has (its column, and an anomaly model's score beside it) runs only
  // when the user agrees to replace them.
  bool _replace_column_confirmed(const QString& new_column_name, const QStringList& inputs,
                                 const QString& problem_type = {});
  // Adds the forecast horizon, grows the application sample by it and queues the chart when asked; false after
  // the error box, with nothing changed, for a horizon of 0 or less.
  bool _predict_time_series_extra_steps(int future_horizon, const std::optional<QString>& model_name,
                                        tavrixcore::Step& step, bool visualize,
                                        const std::optional<QString>& date_col = std::nullopt,
                                        const std::optional<QString>& target_col = std::nullopt,
                                        const std::optional<QString>& new_col = std::nullopt);
  void _visualize_after_predicting(const std::optional<QString>& graph_title = std::nullopt,
                                   const std::optional<QString>& date_col = std::nullopt,
                                   const std::optional<QString>& target_col = std::nullopt,
                                   const std::optional<QString>& new_col = std::nullopt);
  // True when both lists hold the same names equally often, in any order.
  static bool _model_column_matches_selected_columns(const QStringList& model_col_list,
                                                     const QStringList& selected_col_list);

  // experiment services, experiment pages and model downloads
  void _get_experiment_services_thread_finished(GetExperimentServicesThread* thread);
  std::optional<tavrixcore::ExperimentService> _get_experiment_service(const QString& service_key) const;
  // The experiment view's address suffix; empty without an experiment id.
  static QString _get_mlflow_exp_view_url(const std::optional<QString>& exp_id,
                                          const std::optional<QString>& parent_run_id);
  void _view_experiment_result(const tavrixcore::ModelConfig& model_config);
  void _open_mlflow_ui();
  void _on_model_registered(RegisterModelThread* register_model_thread);
  void _xl_model_download_finished(DownloadFilesThread* download_xl_files_thread);

  WSFeatureHost& _host;
  // The last build the dialog asked for, started again on a rebuilt worksheet.
  std::shared_ptr<const BuildModelChoice> _last_build_choice;
};
