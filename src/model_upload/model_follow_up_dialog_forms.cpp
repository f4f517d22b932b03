/*
 * Runs the modal dialogs of the worksheet's model follow-ups and turns their widgets into plain
 * values. Each dialog lives on the stack of its method, so the answers are copied out before it is
 * destroyed. The result dialog returns its choices directly, the prediction dialog delivers them
 * through a callback, and the upload carries on after its method has returned.
 */
#include "model_upload/model_follow_up_dialog_forms.h"

#include "dialogs/model_result_dialog.h"
#include "dialogs/predict_dialog.h"
#include "model_upload/model_files_uploader.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/core_def/errors.h"

namespace {

// The dialog's answers in the order the prediction reads them; reading stops at the first that fails.
PredictChoice read_predict_answers(PredictDialog& d) {
  PredictChoice c;
  c.open_mlflow_ui = d.open_mlflow_ui;
  // Opening the MLflow UI needs no prediction input, so the other fields keep their defaults and
  // nothing is validated.
  if (c.open_mlflow_ui) return c;
  c.is_mlflow_location = d.is_mlflow_location();
  c.is_cloud_worker_location = d.is_cloud_worker_location();
  c.is_api_location = d.is_api_location();
  // An error from a getter becomes text in the choice instead of leaving the dialog's callback.
  // Fields read before it keep their values and later ones stay at their defaults, so a consumer
  // must look at error first.
  try {
    c.selected_features = d.get_selected_features();
    c.problem_type = d.problem_type();
    c.future_horizon = d.future_horizon();
    c.visualize = d.visualize();
    c.new_column_name = d.new_column_name();
    c.model_name = d.model_name();
    c.target_column = d.target_column();
    c.model_path = d.ui.model_path_line_edit->text();
    c.features_list = d.features_list;
    // The address, id and token are read only when the API is the sole location chosen.
    if (c.is_api_location && !c.is_mlflow_location && !c.is_cloud_worker_location) {
      if (!d.model_selection_state) throw tavrixcore::InvalidInputError(QStringLiteral("No model was chosen."));
      c.predict_api_url = d.model_selection_state->model_url();
      // The id stays unset when the selection carries no model details.
      if (d.model_selection_state->model_meta) c.predict_api_model_id = d.model_selection_state->model_meta->model_id;
      c.predict_api_token = d.model_selection_state->token();
    }
  } catch (const tavrixcore::Error& e) {
    c.error = e.message();
  }
  return c;
}

}  // namespace

std::optional<ModelResultChoice> ModelFollowUpDialogForms::model_result(QWidget* parent,
                                                                        const tavrixcore::ModelConfig& model_config,
                                                                        qint64 total_seconds) {
  // An empty tab name leaves the dialog's title as it is.
  return model_result_for_tab(parent, {}, model_config, total_seconds);
}

std::optional<ModelResultChoice> ModelFollowUpDialogForms::model_result_for_tab(
    QWidget* parent, const QString& tab_name, const tavrixcore::ModelConfig& model_config, qint64 total_seconds) {
  ModelResultDialog dialog(parent, model_config, total_seconds);
  if (!tab_name.isEmpty()) dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" - ") + tab_name);
  // No value means the dialog was dismissed, which differs from accepting it with every box
  // unchecked.
  if (!dialog.exec()) return std::nullopt;
  const Ui_model_result_dialog& ui = dialog.ui;
  // Designated initializers must follow the declaration order of ModelResultChoice, so a new field
  // has to be placed accordingly.
  return ModelResultChoice{.register_model = ui.mlflow_register_model_check->isChecked(),
                           .predict_now = ui.predict_now_check->isChecked(),
                           .forecast_horizon = ui.forecast_horizon_spinbox->value(),
                           .visualize_now = ui.visualize_now_check->isChecked(),
                           .download_xl = ui.download_xl_check->isChecked(),
                           .xl_path = ui.xl_path_edit->text(),
                           .show_experiment = ui.mlflow_check->isChecked(),
                           .open_notebook = ui.jupyter_check->isChecked(),
                           .deploy_model = ui.deploy_model_check->isChecked()};
}

void ModelFollowUpDialogForms::predict(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                       int parent_tab_id, const QStringList& arr_all_columns,
                                       const std::function<void(const PredictChoice&)>& on_ok) {
  // An empty on_ok is allowed; the answers are then not read at all.
  PredictDialog dialog(parent, wsm, parent_tab_id, arr_all_columns, [on_ok](PredictDialog* d) {
    if (on_ok) on_ok(read_predict_answers(*d));
  });
  dialog.exec();
}

void ModelFollowUpDialogForms::upload_model_files(QWidget* parent, const std::shared_ptr<tavrixcore::CloudNode>& node,
                                                  const QString& model_conf_path, const QString& default_model_name) {
  // The wrapper is a temporary that dies with this statement; the uploader it starts belongs to
  // the parent widget and lives on.
  ModelFilesUploadWithDialog(parent, node, model_conf_path, default_model_name).start();
}
