// Defaults of the dialogs that follow a model build, which the application always installs: an internal error.

#include "foundation/msg_box.h"
#include "foundation/service_slot.h"
#include "worksheet/ws_tab_dialogs.h"

// Fallbacks for when the application has installed no dialogs of its own: the missing dialog is
// reported and the caller gets no choice back, so a build's follow-up simply ends there.
std::optional<ModelResultChoice> WSModelFollowUpDialogs::model_result(QWidget* parent, const tavrixcore::ModelConfig&,
                                                                      qint64) {
  report_not_installed(parent, QStringLiteral("model result dialog"));
  return std::nullopt;
}

// Ignores the tab's name and passes the rest to model_result, so both calls give the same answer.
std::optional<ModelResultChoice> WSModelFollowUpDialogs::model_result_for_tab(
    QWidget* parent, const QString&, const tavrixcore::ModelConfig& model_config, qint64 total_seconds) {
  return model_result(parent, model_config, total_seconds);
}

// The callback is never called here, so no prediction is started.
void WSModelFollowUpDialogs::predict(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>&, int,
                                     const QStringList&, const std::function<void(const PredictChoice&)>&) {
  report_not_installed(parent, QStringLiteral("prediction dialog"));
}

void WSModelFollowUpDialogs::upload_model_files(QWidget* parent, const std::shared_ptr<tavrixcore::CloudNode>&,
                                                const QString&, const QString&) {
  report_not_installed(parent, QStringLiteral("model upload dialog"));
}
