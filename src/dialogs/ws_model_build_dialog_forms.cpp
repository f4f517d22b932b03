/*
 * Shows the model build dialogs and turns what the user entered into plain values, so the
 * worksheet code needs no dialog class. The build dialog lives on the stack for one modal run and
 * is copied into a BuildModelChoice. The status dialog lives on the heap behind a shared view,
 * since the caller can query or close it while it is open.
 */
#include "dialogs/ws_model_build_dialog_forms.h"

#include <QPointer>

#include "dialogs/build_model_dialog.h"
#include "dialogs/model_status_dialog.h"
#include "tavrixcore/core_def/errors.h"

namespace {

// A parameter getter's dictionary, or its parse message kept for the worksheet to raise.
template <class Getter>
std::optional<QVariantMap> read_params(Getter getter, QString& error) {
  // Only the core's Error becomes a message; other exceptions pass through. On success the error
  // text is left untouched.
  try {
    return getter();
  } catch (const tavrixcore::Error& e) {
    error = e.message();
    return std::nullopt;
  }
}

// Holds the dialog through a QPointer, because Qt may destroy it first, for instance together with
// its parent; the methods then do nothing or return defaults.
class ModelStatusDialogView final : public ModelStatusView {
 public:
  ModelStatusDialogView(QWidget* parent, const ModelBuildStatusHandler& handler)
      : _dialog(new ModelStatusDialog(parent, handler)) {}
  ~ModelStatusDialogView() override {
    // Deferred deletion, because the view may be released from code that the dialog itself is
    // still running.
    if (_dialog) _dialog->deleteLater();
  }
  // One view per dialog: a copy's destructor would schedule deletion of a dialog the other view
  // still uses.
  ModelStatusDialogView(const ModelStatusDialogView&) = delete;
  ModelStatusDialogView& operator=(const ModelStatusDialogView&) = delete;

  Answer exec() override {
    if (!_dialog) return {};
    // exec() runs a nested event loop in which this view may be destroyed, so a local pointer is
    // kept and no member is read afterwards.
    const QPointer<ModelStatusDialog> dialog = _dialog;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog went away while it was open, so its flags can no longer be read.
    if (!dialog) return {};
    return {.accepted = accepted,
            .abort_requested = dialog->abort_requested,
            .open_log_folder_requested = dialog->open_log_folder_requested};
  }
  bool saving_logs() const override { return _dialog && _dialog->saving_logs; }
  void reject() override {
    if (_dialog && _dialog->isVisible()) _dialog->reject();
  }

 private:
  QPointer<ModelStatusDialog> _dialog;
};

}  // namespace

BuildModelChoice WSModelBuildDialogForms::build_model(
    QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm, const QString& tab_name,
    std::optional<ModelOption> initial_model_option, const std::optional<QStringList>& selected_column_list,
    const std::optional<QList<tavrixcore::ExperimentService>>& experiment_services) {
  BuildModelDialog dialog(parent, wsm, tab_name, initial_model_option, selected_column_list, experiment_services);
  BuildModelChoice choice;
  choice.accepted = dialog.exec() == QDialog::Accepted;
  // This flag and both columns are read before the accepted test, so the caller also gets them
  // from a dialog that was not accepted.
  choice.time_sampling_requested = dialog.time_sampling_requested;
  choice.target_column = dialog.get_selected_target_column();
  choice.date_column = dialog.get_selected_date_column();
  if (!choice.accepted) return choice;
  const auto& ui = dialog.ui;
  choice.model_type = dialog.get_model_type();
  choice.model_name = ui.model_name_edit->text();
  choice.model_desc = ui.model_desc_text_edit->toPlainText();
  choice.num_clusters = ui.number_of_clusters_spinbox->value();
  // Passed on as typed, like the Excel row count below; no number is parsed here.
  choice.training_samples_text = ui.training_samples_edit->text();
  choice.feature_selection_percent = dialog.get_feature_selection_top_percent();
  choice.limit_to_models = dialog.get_limit_to_models();
  choice.use_gpu_checked = ui.use_gpu_check->isChecked();
  choice.explain = ui.explain_check->isChecked();
  choice.sensitive_features = ui.fairness_features_edit->text();
  choice.build_excel = ui.build_excel_check->isChecked();
  choice.excel_rows_text = ui.excel_rows_edit->text();
  choice.log_exp_name = ui.log_exp_name_edit->text();
  choice.experiment_service_key = dialog.get_selected_experiment_service_key();
  // A parse error does not undo the acceptance: the parameters stay empty and the message goes
  // into the matching error field. Setup and tuning are read separately, so both errors can be
  // reported.
  choice.setup_params = read_params([&] { return dialog.get_setup_params(); }, choice.setup_params_error);
  choice.tune_params = read_params([&] { return dialog.get_tune_params(); }, choice.tune_params_error);
  return choice;
}

std::shared_ptr<ModelStatusView> WSModelBuildDialogForms::model_status(QWidget* parent,
                                                                       const ModelBuildStatusHandler& handler) {
  // Creates the dialog without running it; the caller does that through exec() on the view.
  return std::make_shared<ModelStatusDialogView>(parent, handler);
}
