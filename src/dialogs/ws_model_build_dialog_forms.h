#pragma once

#include "worksheet/ws_tab_dialogs.h"

// The model build dialogs behind the worksheet's interface: the build-model dialog and the build status dialog.
class WSModelBuildDialogForms : public WSModelBuildDialogs {
 public:
  BuildModelChoice build_model(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                               const QString& tab_name, std::optional<ModelOption> initial_model_option,
                               const std::optional<QStringList>& selected_column_list,
                               const std::optional<QList<tavrixcore::ExperimentService>>& experiment_services) override;
  std::shared_ptr<ModelStatusView> model_status(QWidget* parent, const ModelBuildStatusHandler& handler) override;
};
