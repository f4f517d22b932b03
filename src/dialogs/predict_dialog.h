#pragma once

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QSizePolicy>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "forms/model_forms.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/model_selection_state.h"
#include "widgets/tvx_dialog.h"

class Explore2ModelResult;
class Explore2Result;
class GetModelMetaThread;

// Chooses a trained model (on the model service, the worksheet's Cloud Worker or its experiment service), shows
// its details and one row per model input, each preselected with the most similar worksheet column. On OK it
// accepts, then hands itself to on_dialog_ok, which reads the answers.
class PredictDialog : public TVXDialog {
  Q_OBJECT

 public:
  using OnDialogOk = std::function<void(PredictDialog*)>;

  inline static const QString API_LOCATION = QStringLiteral("Model Service (API)");
  inline static const QString CLOUD_WORKER_LOCATION = QStringLiteral("Cloud Worker");
  inline static const QString MLFLOW_LOCATION = QStringLiteral("MLflow");
  inline static const QString LOAD_FAILED_MSG = QStringLiteral("Could not load AI model metadata from Mlflow.");

  PredictDialog(QWidget* parent, tavrixcore::WorksheetManagerPtr wsm, int parent_tab_id, QStringList arr_all_columns,
                OnDialogOk on_dialog_ok);
  ~PredictDialog() override;

  bool is_api_location() const;
  bool is_cloud_worker_location() const;
  bool is_mlflow_location() const;
  bool is_s3_location() const;

  // Answers read by the caller after OK.
  bool is_time_series() const;
  std::optional<QString> problem_type() const;
  std::optional<QString> model_name() const;
  std::optional<QString> target_column() const;
  int future_horizon() const;
  bool visualize() const;
  QString new_column_name() const;
  // The worksheet columns the prediction reads. Throws tavrixcore::InvalidInputError for a time-series model whose
  // date column is not in the worksheet.
  QStringList get_selected_features() const;
  // "predicted <target>", "anomaly", "segment" or "prediction".
  static QString default_prediction_name(const tavrixcore::ModelConfig& model_conf);
  // Shown name of a frequency alias in lower case; none for an alias outside the table.
  static std::optional<QString> frequency_word(const QString& time_frequency);

  Ui_PredictForm ui;
  tavrixcore::WorksheetManagerPtr wsm;
  int parent_tab_id = 0;
  QStringList arr_all_columns;
  OnDialogOk on_dialog_ok;
  std::shared_ptr<tavrixcore::ModelConfig> model_conf;
  QStringList features_list;
  QList<QLabel*> feature_label_list;
  QList<QComboBox*> feature_combo_list;
  bool open_mlflow_ui = false;
  ThreadManager thread_manager;
  bool model_meta_thread_is_running = false;
  // What the metadata job that finished last brought (the job itself is gone after its hand-back).
  struct CompletedModelMeta {
    bool success = false;
    std::shared_ptr<tavrixcore::ModelConfig> model_conf;
    std::optional<QByteArray> prepare_ws_binary;
  };
  std::optional<CompletedModelMeta> last_completed_get_model_meta_thread;
  std::unique_ptr<ModelSelectionState> model_selection_state;
  QSizePolicy fixed_size_policy;

  // Handlers and steps, reached by the tests as the signals would.
  void _on_model_location_combo_changed();
  void _on_ok();
  void _on_cancel();
  void _on_pick_model_path_clicked();
  void _explore2_task_complete_4_api(const std::shared_ptr<Explore2ModelResult>& explore2_model_result);
  void _explore2_task_complete_4_cloud_worker(const Explore2Result& explore2_result);
  void _load_api_model_meta();
  void _get_model_config_thread_finished(TVXThread* thread, int load_number);
  void _load_mlflow_model_meta();
  void _load_cloud_worker_model();
  void _get_model_meta_finished(TVXThread* thread, int load_number);
  void _on_load_model_details_clicked();
  void _resize_dialog();
  void _clean_model_details_widgets();
  void _display_features();
  // True once the model is shown; false after an error box (no model, no name, a signature that is not JSON).
  bool _display_model(const std::shared_ptr<tavrixcore::ModelConfig>& model_conf, bool model_ws_button_visible = false);
  void _fuzzy_match_features();
  void _on_open_model_ws();

  // The number of the latest load; a result of an earlier one, or of one before a location change, is dropped.
  int load_number() const { return _load_number; }

 private:
  void _populate_model_location_combo();
  void _hide_model_frames();
  void _start_explore();
  void _prepare_model_meta_view_searching();
  void _load_model_meta(bool mlflow);
  QObject* _job_owner();
  void _set_ok_enabled(bool enabled);

  int _load_number = 0;
};
