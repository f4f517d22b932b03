// Defaults of the dialogs that follow a model build: each says the feature is missing and is not accepted.

#include "foundation/msg_box.h"
#include "worksheet/ws_tab_dialogs.h"

std::optional<ModelResultChoice> WSModelFollowUpDialogs::model_result(QWidget* parent, const tavrixcore::ModelConfig&,
                                                                      qint64) {
  MsgBox(parent).information(MODEL_RESULT_NOT_AVAILABLE_MSG);
  return std::nullopt;
}

std::optional<ModelResultChoice> WSModelFollowUpDialogs::model_result_for_tab(
    QWidget* parent, const QString&, const tavrixcore::ModelConfig& model_config, qint64 total_seconds) {
  return model_result(parent, model_config, total_seconds);
}

void WSModelFollowUpDialogs::predict(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>&, int,
                                     const QStringList&, const std::function<void(const PredictChoice&)>&) {
  MsgBox(parent).information(PREDICT_NOT_AVAILABLE_MSG);
}

void WSModelFollowUpDialogs::upload_model_files(QWidget* parent, const std::shared_ptr<tavrixcore::CloudNode>&,
                                                const QString&, const QString&) {
  MsgBox(parent).information(UPLOAD_NOT_AVAILABLE_MSG);
}
