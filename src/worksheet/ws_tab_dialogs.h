#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/service_slot.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/experiment_service.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/core_def/model_type.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/save_mode.h"
#include "worksheet/cloud_worker_config_task.h"
#include "worksheet/model_option.h"

class Tab;
class Ui_join_dialog;

namespace tavrixcore {
class CloudNode;
class K8sRegion;
class WorksheetManager;
}  // namespace tavrixcore

// The join form's choices as the join command reads them once the dialog was accepted.
struct JoinChoice {
  QString style_text;               // current text of the join style combo
  std::optional<QString> left_key;  // current item data; none on "Please Select"
  std::optional<QString> right_ws;  // tab name of the right worksheet; none on "Please Select"
  std::optional<QString> right_key;
  QString suffix;  // as typed
  bool add_summary = false;
  static JoinChoice from_form(const Ui_join_dialog& ui);
  // Why the join cannot run as chosen (a key or the right worksheet not chosen); none when it can.
  std::optional<QString> refusal() const;
  inline static const QString NO_LEFT_KEY_MSG = QStringLiteral("Please select left worksheet column to join on");
  inline static const QString NO_RIGHT_KEY_MSG = QStringLiteral("Please select right worksheet column to join on");
  inline static const QString NO_RIGHT_WS_MSG = QStringLiteral("Please select the right worksheet to join with.");
};

// What the spreadsheet-preparation dialog answers: "export", "import" or "move_to_cloud".
struct XLPrepChoice {
  QString operation;
  QString file_name;
  QString sampling_technique;  // "ALL", "TOP", "RANDOM" or "BOTTOM"
  QString rows_text;           // a whole number, checked by the dialog
};

// The steps dialog's answer: accepted, and then the edited steps (the removed ones left out) with what changed.
struct StepsReview {
  bool accepted = false;
  bool change_made = false;
  QList<tavrixcore::Step> updated_step_list;
  // The data-loading step was given a new source, chosen with this worker and these sampling settings.
  bool load_step_changed = false;
  std::shared_ptr<tavrixcore::CloudNode> load_step_new_node;
  std::optional<tavrixcore::SamplingSettings> sampling_settings;
};

// The sort dialog's answer: the chosen columns top to bottom, each with its order (true: ascending).
struct SortChoice {
  QStringList column_list;
  QList<bool> ascending_list;
};

// The quick pivot form's combo box texts as shown once accepted (placeholders included).
struct QuickPivotTexts {
  QString summary_column;
  QString column_label;
  QString summary_method;
  QStringList group_by;  // levels 1 to 5
};

// The time-sample dialog's choices once accepted.
struct TimeSampleChoice {
  QString date_column_name;
  QString summary_column_name;
  QString agg_method;  // "mean", "sum", ...
  QVariant frequency;  // "D", "W", ...
  bool visualize = false;
};

// The formula builder's answer once accepted.
struct FormulaChoice {
  QString new_column_name;
  QString formula_text;
  QStringList used_udf_code_list;
};

// A data-operation dialog opened again after its step failed when it ran: what the user had written and why the
// step failed (plain text; an expression's caret line included).
struct DialogRetry {
  QString text;
  QString message;
};

// The snippet dialog's answer once accepted: the chosen snippet as a RUN_SNIPPET step; none when no snippet
// was selected.
struct SnippetChoice {
  std::optional<tavrixcore::Step> step;
};

// The save dialog's answer once accepted, read in the order the save command uses it.
struct SaveChoice {
  tavrixcore::ConnConfPtr output_conn_conf;  // none: no destination was chosen
  bool save_mode = false;                    // a worksheet file (save, save as); else an export
  tavrixcore::ConnConfPtr input_conn_conf;   // the source the steps are applied to; none for a plain export
  bool include_data = true;
};

// What the worker configuration dialog hands back once accepted (its OK, Reload and Replicate buttons).
struct CloudWorkerConfigChoice {
  bool reload_requested = false;
  bool replicate_requested = false;
  std::shared_ptr<tavrixcore::CloudNode> selected_node;  // none for an entry that is not a worker
  tavrixcore::SamplingSettings sampling_settings;
  tavrixcore::ConnConfPtr conn_conf;  // the data source, replaced when the user picked another one
  CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
};

// The deployment dialog's choices once accepted.
struct DeployChoice {
  QString deployment_name;    // as typed
  QString data_engine;        // the chosen engine's member name ("PANDAS", ...)
  QStringList template_list;  // the chosen option ("AIRFLOW", "JUPYTER", "PYTHON_LIB"), "PYTHON_LIB" added to "AIRFLOW"
  bool view_exported_code = false;
  bool save_cloud_credentials = false;
  std::shared_ptr<tavrixcore::K8sRegion> region;  // the workflow's Kubernetes region, or none
  std::optional<QString> workflow_service_key;
  std::optional<QString> schedule_interval;
  std::optional<double> schedule_start_date_ts;
};

// Hands the distinct values of a column (at most rows_to_return) to the receiver before it returns.
using UniqueValueProvider = std::function<void(const QString& col_name, int rows_to_return,
                                               const std::function<void(const QVariantList&)>& unique_value_receiver)>;

using GroupByChoice = std::pair<QStringList, QList<std::pair<QString, QStringList>>>;
// Why a group-by cannot run as chosen (no column to group by or to summarize); none when it can.
std::optional<QString> group_by_refusal(const GroupByChoice& choice);

// What worksheet commands open lives in folders above the worksheet: these interfaces are its face here. The
// application installs an implementation of each at start-up (tests install fakes); until then each answers
// "cancelled", false or empty.

// The dialogs of the data operations. Each answers none when cancelled.
class WSDataOpDialogs : public ServiceSlot<WSDataOpDialogs> {
 public:
  virtual ~WSDataOpDialogs() = default;
  virtual std::optional<JoinChoice> join(QWidget* parent, const QString& tab_name,
                                         const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
                                         const std::optional<QString>& selected_col_name);
  virtual std::optional<XLPrepChoice> xl_prep(QWidget* parent, const QString& tab_name, qint64 row_count,
                                              bool has_webs_client);
  virtual std::optional<SortChoice> sort(QWidget* parent, const QStringList& arr_all_column_names,
                                         const QStringList& arr_selected_col_name);
  // The filter box's text once accepted (possibly empty).
  virtual std::optional<QString> filter(QWidget* parent, const UniqueValueProvider& unique_value_provider,
                                        const QString& selected_column, const QVariant& cell_value,
                                        const QStringList& column_list, const QStringList& col_type_list);
  // (group-by columns, column -> aggregation codes) once accepted.
  virtual std::optional<GroupByChoice> group_by(QWidget* parent, const QStringList& arr_all_columns,
                                                const QStringList& arr_numeric_columns);
  virtual std::optional<QuickPivotTexts> quick_pivot(QWidget* parent, const QStringList& arr_all_columns,
                                                     const QStringList& arr_numeric_columns,
                                                     const QStringList& arr_selected_columns);
  virtual std::optional<TimeSampleChoice> time_sample(QWidget* parent, const QStringList& date_col_list,
                                                      const QStringList& numeric_col_list,
                                                      const QStringList& selected_col_list, bool visualize_now_checked);
  virtual std::optional<FormulaChoice> formula(QWidget* parent,
                                               const std::shared_ptr<tavrixcore::WorksheetManager>& wsm);
  // The filter dialog again after its step failed: the user's text in the filter box and the failure shown.
  virtual std::optional<QString> filter_again(QWidget* parent, const UniqueValueProvider& unique_value_provider,
                                              const QStringList& column_list, const QStringList& col_type_list,
                                              const DialogRetry& retry);
  // The formula builder again after its step failed: the new column's name and the formula as they were
  // (retry.text holds the formula), with the failure shown.
  virtual std::optional<FormulaChoice> formula_again(QWidget* parent,
                                                     const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                                     const QString& new_column_name, const DialogRetry& retry);
  virtual std::optional<SnippetChoice> snippet(QWidget* parent, Tab* parent_datasheet_tab);
  // Save, save as, export or apply steps. Throws when the dialog cannot be built.
  virtual std::optional<SaveChoice> save(QWidget* parent, bool is_local_file, const QString& tab_name,
                                         SaveMode save_mode, qint64 row_count,
                                         const std::shared_ptr<tavrixcore::WorksheetManager>& wsm);
};

// The worksheet's columns as they are now: the Steps dialog checks edited filters and formulas against them.
struct StepColumns {
  QStringList names, dtype_names;  // dtype_names: DataFrame::value_type_names
};

// Reviewing what a worksheet did: its steps and its activity log.
class WSReviewDialogs : public ServiceSlot<WSReviewDialogs> {
 public:
  virtual ~WSReviewDialogs() = default;
  // Detected data-preparation commands: the steps made of them, reviewed.
  virtual StepsReview steps(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, const QString& tab_name,
                            const QString& dp_content, const QString& dp_error_and_warning);
  // The Steps command: the worksheet's steps, reviewed; on OK on_ok runs before this returns, on Cancel never.
  virtual void step_list(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, int tab_id,
                         const StepColumns& columns, const std::function<void(const StepsReview&)>& on_ok);
  // The activity log; true when the user accepted it asking to save it.
  virtual bool activity_log(QWidget* parent, const QString& activity_text);
};

// The worker configuration dialog, run modally over copies of the worksheet's source and sampling settings; on
// OK, Reload or Replicate on_ok runs before this returns, on Cancel never.
class WSWorkerConfig : public ServiceSlot<WSWorkerConfig> {
 public:
  virtual ~WSWorkerConfig() = default;
  virtual void cloud_worker_config(QWidget* parent, int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                                   std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings,
                                   CloudWorkerConfigTask task, std::shared_ptr<tavrixcore::CloudNode> node,
                                   std::optional<int> worker_id,
                                   const std::function<void(const CloudWorkerConfigChoice&)>& on_ok);
};

// Deploying a worksheet: the deployment dialog, then the hand-over of the exported workflow files.
class WSDeployment : public ServiceSlot<WSDeployment> {
 public:
  virtual ~WSDeployment() = default;
  // none when cancelled
  virtual std::optional<DeployChoice> deploy(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                             const QString& deployment_name, tavrixcore::TVXEng default_engine);
  // Hands exported workflow files to a workflow service of a Kubernetes region; reports the outcome itself.
  virtual void deploy_workflow_files(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                     const QString& workflow_service_key, const QString& workflow_key,
                                     const QString& workflow_files_dir,
                                     const std::shared_ptr<tavrixcore::CloudNode>& node);
};

// What the worksheet asks of the Cloud Worker manager.
class CloudWorkerServices : public ServiceSlot<CloudWorkerServices> {
 public:
  virtual ~CloudWorkerServices() = default;
  // True when cloud use is set up; otherwise it has offered to go online.
  virtual bool verify_wn_is_active();
  // The saved AWS account marked as default, if any.
  virtual std::optional<tavrixcore::CloudConf> get_default_cloud_conf();
  // Asks for fresh memory and disk figures of the worker; returns at once.
  virtual void refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>& node);
  // True when an AI service is set up; otherwise it has offered to go online.
  virtual bool verify_k8s_is_active();
  // Resumes a stopped worker as the Cloud Workers tab's Resume does; returns at once.
  virtual void start_worker(const std::shared_ptr<tavrixcore::CloudNode>& node);
};

// The build-model dialog's answers, as the Model command reads them. The row counts stay the texts typed; a
// parameter text that does not parse is kept as its error, which the command raises in its own order.
struct BuildModelChoice {
  bool accepted = false;
  // Closed without being accepted: the chosen date column holds repeated values and the user wants to look at
  // time summarisation first.
  bool time_sampling_requested = false;
  std::optional<tavrixcore::ModelType> model_type;
  QString model_name;  // as typed
  QString model_desc;  // plain text
  std::optional<QString> target_column;
  std::optional<QString> date_column;
  int num_clusters = 0;
  QString training_samples_text;
  std::optional<int> feature_selection_percent;  // none when feature selection is off
  QString limit_to_models;
  bool use_gpu_checked = false;
  bool explain = false;
  QString sensitive_features;
  bool build_excel = false;
  QString excel_rows_text;
  QString log_exp_name;
  std::optional<QString> experiment_service_key;  // a service key, the worker's own service or none
  std::optional<QVariantMap> setup_params;
  QString setup_params_error;
  std::optional<QVariantMap> tune_params;
  QString tune_params_error;
};

// A model build's status dialog, created before it runs so that the build's completion can close it.
class ModelStatusView {
 public:
  struct Answer {
    bool accepted = false;
    bool abort_requested = false;
    bool open_log_folder_requested = false;
  };
  virtual ~ModelStatusView() = default;
  // Modal; events keep flowing, and the dialog refreshes itself from its status handler meanwhile.
  virtual Answer exec() = 0;
  // True while the user saves the build log from it.
  virtual bool saving_logs() const = 0;
  // Closes it as not accepted; nothing once it has closed.
  virtual void reject() = 0;
};

// (summary, build log) of the running build.
using ModelBuildStatusHandler = std::function<std::pair<QString, QString>()>;

// The dialogs of a model build: setting it up and following it.
class WSModelBuildDialogs : public ServiceSlot<WSModelBuildDialogs> {
 public:
  virtual ~WSModelBuildDialogs() = default;
  virtual BuildModelChoice build_model(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                       const QString& tab_name, std::optional<ModelOption> initial_model_option,
                                       const std::optional<QStringList>& selected_column_list,
                                       const std::optional<QList<tavrixcore::ExperimentService>>& experiment_services);
  // Asks the handler at once and then every refresh interval while it runs.
  virtual std::shared_ptr<ModelStatusView> model_status(QWidget* parent, const ModelBuildStatusHandler& handler);
};

// What the model result dialog hands back once closed with OK: the next steps ticked and their values.
struct ModelResultChoice {
  bool register_model = false;  // register the model in the experiment service
  bool predict_now = false;
  int forecast_horizon = 0;  // periods of a time-series prediction
  bool visualize_now = false;
  bool download_xl = false;
  QString xl_path;  // local path of the spreadsheet model
  bool show_experiment = false;
  bool open_notebook = false;
  bool deploy_model = false;
};

// What the prediction dialog hands back once confirmed, read from it in this order.
struct PredictChoice {
  // The user asked, in the model search, for the experiment service instead of a model.
  bool open_mlflow_ui = false;
  bool is_mlflow_location = false;
  bool is_cloud_worker_location = false;
  bool is_api_location = false;
  // Why the answers could not be read (the model's date column missing, no model chosen); nothing else holds.
  std::optional<QString> error;
  // The worksheet columns, one per model feature.
  QStringList selected_features;
  std::optional<QString> problem_type;
  int future_horizon = 0;
  bool visualize = false;
  QString new_column_name;
  std::optional<QString> model_name;
  std::optional<QString> target_column;
  QString model_path;         // the model address field as typed
  QStringList features_list;  // the model's own feature names, in order
  // The model service location: the model version's address, its id and its access token (never logged).
  QString predict_api_url;
  QVariant predict_api_model_id;
  std::optional<QString> predict_api_token;
};

// The dialogs that follow a model build and the prediction command.
class WSModelFollowUpDialogs : public ServiceSlot<WSModelFollowUpDialogs> {
 public:
  virtual ~WSModelFollowUpDialogs() = default;
  // The result dialog of a completed build, modal; none unless closed with OK.
  virtual std::optional<ModelResultChoice> model_result(QWidget* parent, const tavrixcore::ModelConfig& model_config,
                                                        qint64 total_seconds);
  // The same for the build of one worksheet tab, titled with the tab's name; by default model_result.
  virtual std::optional<ModelResultChoice> model_result_for_tab(QWidget* parent, const QString& tab_name,
                                                                const tavrixcore::ModelConfig& model_config,
                                                                qint64 total_seconds);
  // The prediction dialog, modal; once confirmed on_ok runs with its answers before this returns, on Cancel never.
  virtual void predict(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm, int parent_tab_id,
                       const QStringList& arr_all_columns, const std::function<void(const PredictChoice&)>& on_ok);
  // The model upload dialog, then the upload of the model's files to the chosen model hosting; reports itself.
  virtual void upload_model_files(QWidget* parent, const std::shared_ptr<tavrixcore::CloudNode>& node,
                                  const QString& model_conf_path, const QString& default_model_name);
};
