#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "tavrixcore/ws/sampling_settings.h"
#include "ui_form_sampling_panel.h"

// One-row panel that edits a data source's sampling record in place: technique, rows or percentage read into the
// application, and the advanced settings behind a button. Callers read the result back with
// get_selected_sampling_settings(): an accepted advanced dialog replaces the record.
class SamplingSettingsWidget : public QWidget {
  Q_OBJECT

 public:
  // Starts with a default record of its own.
  explicit SamplingSettingsWidget(QWidget* parent);
  // Edits sampling_settings in place; a null record leaves the panel inert until initialize() gives one.
  SamplingSettingsWidget(QWidget* parent, std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings);

  void display();
  // Adopts the record (no copy), shows it, applies the shown technique's rules and shows the panel. A null record
  // changes nothing.
  void initialize(std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings);
  std::shared_ptr<tavrixcore::SamplingSettings> get_selected_sampling_settings() const { return _sampling_settings; }

  Ui_SamplingSettingsWidgetBase ui;

  // Shown in place of the description while the rows edit holds a count of 0.
  inline static const QString ZERO_ROWS_MSG = QStringLiteral("A row count of 0 reads no rows. Enter 1 or more.");

 private:
  void _create_event_handlers();
  QString _get_selected_sampling_technique() const;
  void _on_sampling_technique_changed();
  void _on_row_count_value_changed();
  void _on_read_percentage_value_changed();
  void _on_advanced_settings_clicked();
  void _apply_data();
  void _apply_data_to_sampling_technique();
  void _apply_data_to_sample_size_app();
  void _apply_data_to_percentage_spin_box();
  QString _get_advanced_settings_description_text() const;
  void _apply_description_text();

  std::shared_ptr<tavrixcore::SamplingSettings> _sampling_settings;
};
