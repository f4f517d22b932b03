/*
 * Puts real dialogs behind the worksheet's follow-up interface. It adds no state of its own, and
 * each method blocks while its dialog is open.
 */
#pragma once

#include "worksheet/ws_tab_dialogs.h"

// The model result dialog, the prediction dialog and the model upload behind the worksheet's model follow-ups.
class ModelFollowUpDialogForms : public WSModelFollowUpDialogs {
 public:
  // Same as the tab variant with an empty tab name; no value when the dialog is dismissed.
  std::optional<ModelResultChoice> model_result(QWidget* parent, const tavrixcore::ModelConfig& model_config,
                                                qint64 total_seconds) override;
  std::optional<ModelResultChoice> model_result_for_tab(QWidget* parent, const QString& tab_name,
                                                        const tavrixcore::ModelConfig& model_config,
                                                        qint64 total_seconds) override;
  // The answers arrive through on_ok, possibly with an error text instead of complete fields.
  void predict(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm, int parent_tab_id,
               const QStringList& arr_all_columns, const std::function<void(const PredictChoice&)>& on_ok) override;
  void upload_model_files(QWidget* parent, const std::shared_ptr<tavrixcore::CloudNode>& node,
                          const QString& model_conf_path, const QString& default_model_name) override;
};
