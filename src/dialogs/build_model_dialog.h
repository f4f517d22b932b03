#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_k8s/experiment_service.h"
#include "tavrixcore/core_def/model_type.h"
#include "ui_form_build_model.h"
#include "widgets/tvx_dialog.h"
#include "worksheet/model_option.h"

class QToolButton;
namespace tavrixcore {
class WorksheetManager;
}

// Collects what AutoML model to build on a worksheet's data: kind, objective and date columns, segments, name and
// the advanced options. Starts nothing; the worksheet reads the answers after exec().
class BuildModelDialog : public TVXDialog {
  Q_OBJECT

 public:
  inline static const QString SELECTED_MODEL_BTN_STYLE =
      QStringLiteral("border-width: 2px; border-style: solid; border-color: rgb(102, 153, 255);");
  inline static const QString SETUP_PARAMS_ERROR_MSG = QStringLiteral(
      "Could not parse additional AutoML setup parameters. Please make sure you enter a valid Python style "
      "dictionary. E.g. :\n\n{ \"fold\": 5 }");
  inline static const QString TUNE_PARAMS_ERROR_MSG = QStringLiteral(
      "Could not parse additional AutoML tune parameters. Please make sure you enter a valid Python style "
      "dictionary. E.g. :\n\n{ \"n_iter\": 5 }");
  inline static const QString PARAMS_TEMPLATE =
      QStringLiteral("{\n  \"setting1\": \"value1\",\n  \"setting2\": 123\n}");

  BuildModelDialog(QWidget* parent, std::shared_ptr<tavrixcore::WorksheetManager> wsm, const QString& tab_name,
                   std::optional<ModelOption> initial_model_option = std::nullopt,
                   std::optional<QStringList> selected_column_list = std::nullopt,
                   std::optional<QList<tavrixcore::ExperimentService>> experiment_services = std::nullopt);

  std::optional<QString> get_selected_date_column() const;
  std::optional<QString> get_selected_target_column() const;
  std::optional<tavrixcore::ModelType> get_model_type() const;
  QString get_limit_to_models() const;
  std::optional<QString> get_selected_experiment_service_key() const;
  std::optional<int> get_feature_selection_top_percent() const;
  // Throw tavrixcore::InvalidInputError carrying SETUP_PARAMS_ERROR_MSG / TUNE_PARAMS_ERROR_MSG.
  std::optional<QVariantMap> get_setup_params() const;
  std::optional<QVariantMap> get_tune_params() const;
  bool advanced_options_on() const;
  // OK: an objective the model cannot learn from is refused here with the choices kept, and one most of whose
  // classes have a single row is asked about; the dialog closes only past both.
  void accept() override;

  // The technique an objective column suggests: texts and booleans classify, floats regress, other types
  // classify when their distinct count (asked only then) is below 0.8 times the row count.
  static tavrixcore::ModelType technique_for_column(const QString& element_type_text, qint64 row_count,
                                                    const std::function<qint64()>& distinct_count);

  Ui_build_model_dialog ui;
  // Under the date column in a time series: how many rows have no date there, left out of the series; hidden when
  // every row has one.
  QLabel* date_note_label = nullptr;
  std::optional<QList<tavrixcore::ExperimentService>> experiment_services;
  bool time_sampling_requested = false;
  std::shared_ptr<tavrixcore::WorksheetManager> wsm;
  QString tab_name;
  std::optional<QStringList> selected_column_list;

  // Modal sub-dialogs, replaceable by tests: the value picker answers the ticked texts or none when cancelled,
  // the text editor the edited text or none when cancelled.
  std::function<std::optional<QStringList>(QWidget*, const QStringList&, const QString&)> pick_values;
  std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&)> edit_text;

 protected:
  ModelOption _get_model_option() const { return _current_model_option; }
  std::pair<QString, QStringList> _get_model_type_info() const;

  void _on_help_button(QToolButton* btn_clicked);
  void _initialize_gpu_choice();
  void _initialize_model_option();
  void _on_model_option_select(ModelOption model_option);
  void _set_target_visibility(bool visible);
  void _set_date_column_visibility(bool visible);
  void _set_number_of_clusters_visibility(bool visible);
  void _set_modelling_type_visibility(bool visible);
  void _set_feature_selection_visibility(bool visible);
  void _set_build_excel_visibility(bool visible);
  void _set_fairness_visibility(bool visible);

  void _populate_experiment_services_combo();
  void _populate_modelling_type_combo();
  void _populate_date_column_combo();
  void _populate_target_combo();
  void _populate_column_combo(QComboBox* combo, bool date_columns);
  void _refresh_limit_models_combo();
  void _show_limit_models_selection_with_picker();
  void _show_limit_models_selection_with_combo();
  void _update_limit_models_button_help();
  void _on_limit_models_select_button();
  // The ticked texts in list order, or none when cancelled.
  std::optional<QStringList> _pick_values(const QStringList& text_list, const QString& title);

  void _auto_set_model_name_with_target_column_name();
  void _auto_set_modelling_type_with_target_column_name();
  void _set_modelling_type_combo_selected_item(tavrixcore::ModelType model_type);
  void _ask_for_time_sampling_if_needed();
  void _on_target_combo_changed();
  void _on_date_column_combo_changed();
  void _update_date_note();
  void _on_modeling_type_combo_changed();
  void _on_model_name_edit_changed();

  void _on_fairness_lookup_button();
  void _on_setup_params_edit_button();
  void _on_tune_params_edit_button();
  void _edit_params(QLineEdit* edit, const QString& title, const QString& label);
  void _on_advanced_button();

  ModelOption _current_model_option = ModelOption::PREDICT_OBJECTIVE;
  QString _selected_model_button_style;
};
