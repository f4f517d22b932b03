#pragma once

#include <QString>
#include <memory>

#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "ui_form_advanced_sampling.h"
#include "widgets/tvx_dialog.h"

class QAbstractButton;

// Edits a sampling record in place: technique, percentage, rows in the application and on a Cloud Worker, the worker's
// engine and cloud-only steps. The caller hands in a copy and drops it on cancel.
class AdvancedSettingsDialog : public TVXDialog {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError without a record.
  AdvancedSettingsDialog(QWidget* parent, std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings);

  // The edited record itself, with the cloud-only flag taken from its box.
  std::shared_ptr<tavrixcore::SamplingSettings> selected_sampling_settings();

  Ui_AdvancedSamplingSettingsDialogBase ui;

  inline static const QString ZERO_PERCENTAGE_MSG =
      QStringLiteral("A percentage of 0 reads no rows. Choose 1 % or more.");
  inline static const QString ZERO_ROWS_APP_MSG =
      QStringLiteral("A row count of 0 reads no rows into the app. Enter 1 or more.");
  inline static const QString ZERO_ROWS_NODE_MSG = QStringLiteral(
      "A row count of 0 reads no rows on the Cloud Worker. "
      "Enter 1 or more, or pick All.");

 private:
  void _create_ui();
  void _create_event_handlers();
  void _apply_data();
  void _apply_data_to_sampling_technique();
  void _apply_data_to_engine();
  void _apply_data_to_sample_size_app();
  void _apply_data_to_sample_size_node();
  void _apply_data_to_percentage_spin_box();
  void _apply_data_to_total_rows_label();
  void _apply_data_to_file_size();

  void _on_read_percentage_value_changed();
  void _on_read_rows_app_line_edit_value_changed();
  void _on_read_rows_node_combo_value_changed();
  void _on_engine_changed();
  void _on_sampling_technique_changed();
  void _on_help_button(QAbstractButton* btn_clicked);
  // Refuses a zero count or percentage still shown in a control; accepts otherwise.
  void _on_ok_clicked();

  QString _get_selected_sampling_technique() const;
  tavrixcore::TVXEng _get_selected_engine() const;

  std::shared_ptr<tavrixcore::SamplingSettings> _sampling_settings;
};
