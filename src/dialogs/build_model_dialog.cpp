/*
 * Collects the choices for building a model on a worksheet's frame and checks the target against
 * the data before the dialog closes as accepted. The constructor fills the combos, then connects
 * the signals, then clicks the button of the starting kind, so the first layout and every later
 * switch of kind take the same path. Change handlers derive the name, technique, help and date
 * note from the widgets. The widgets hold most of the state, and the getters read them on demand.
 * A wish for time sampling leaves through reject() with a flag set.
 */
#include "dialogs/build_model_dialog.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLocale>
#include <QToolButton>
#include <limits>

#include "dialogs/literal_map_reader.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "tavrixcore/api_def/model_objective.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/pick_any_value_dialog.h"

using namespace tavrixcore;

namespace {

const QString OBJECTIVE_DESCRIPTION = QStringLiteral(
    "<b>Objective-based prediction</b> involves using specific objectives to make predictions about future "
    "outcomes or events. There are two techniques. In classification, the predicted variable is assigned to one of "
    "several predefined classes or labels, while regression predicts a numerical value for a continuous variable. "
    "You can view and edit the detected technique in the advanced section below.");
const QString TIME_SERIES_DESCRIPTION = QStringLiteral(
    "<b>Time series forecasting</b> is a statistical technique that involves using historical data to make "
    "predictions about future values in a time series. It is based on the assumption that future values in the "
    "series will exhibit similar patterns and trends as observed in the past. The goal is to identify and model "
    "these patterns to accurately forecast future values.");
const QString ANOMALY_DESCRIPTION = QStringLiteral(
    "<b>Anomaly detection</b> is a technique used to identify and flag unusual or rare events or observations in a "
    "dataset. It involves detecting data points that deviate significantly from the expected or normal behavior of "
    "the system, which can be useful in identifying potential errors, fraud, or security breaches.");
const QString CLUSTERING_DESCRIPTION = QStringLiteral(
    "<b>Segmentation</b>, also known as clustering, is a process of dividing a dataset into groups or segments "
    "based on similarities or differences among the data points. The goal is to group similar data points together "
    "and to separate dissimilar ones, allowing for more targeted analysis or decision-making. This technique is "
    "commonly used in customer segmentation and market research.");

// The code of an algorithm entry: the text before the first " -".
QString algorithm_code(const QString& entry) {
  // The mark includes its leading blank, so a hyphen inside a code survives: "a-b - Text" gives
  // "a-b". An entry without the mark is returned whole.
  const qsizetype at = entry.indexOf(QStringLiteral(" -"));
  return at < 0 ? entry : entry.left(at);
}

// Underscores become blanks; each word gets an upper-case first letter and lower-case rest.
QString title_case(QString text) {
  text.replace(QLatin1Char('_'), QLatin1Char(' '));
  // Splitting on runs of whitespace and dropping empty parts also trims the text and closes up
  // gaps: "q1__net_TOTAL" becomes "Q1 Net Total".
  QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
  return words.join(QLatin1Char(' '));
}

std::optional<QString> chosen_column(const QComboBox* combo) {
  // The "Please select" entry is added without data, so it reads as no choice here; callers need
  // not know its text or index.
  const QVariant data = combo->currentData(Qt::UserRole);
  if (!data.isValid() || data.toString().isEmpty()) return std::nullopt;
  return data.toString();
}

std::shared_ptr<const DataFrame> frame_of(const std::shared_ptr<WorksheetManager>& wsm) {
  // Turns a missing manager or sheet into an input error, so callers can go on without testing the
  // manager themselves.
  if (!wsm || !wsm->ws()) throw InvalidInputError(QStringLiteral("The worksheet has no data to build a model on"));
  return wsm->ws()->df();
}

qint64 dateless_rows(const DataFrame& df, const QString& date_column) {
  const int c = df.column_index(date_column);
  // A column the frame does not have counts as having no dateless rows, so the note stays empty
  // instead of failing.
  if (c < 0) return 0;
  const Column& col = df.column(c);
  qint64 n = 0;
  for (qint64 r = 0; r < col.size(); ++r) n += col.is_null(r) ? 1 : 0;
  return n;
}

}  // namespace

BuildModelDialog::BuildModelDialog(QWidget* parent, std::shared_ptr<WorksheetManager> wsm_, const QString& tab_name_,
                                   std::optional<ModelOption> initial_model_option,
                                   std::optional<QStringList> selected_column_list_,
                                   std::optional<QList<ExperimentService>> experiment_services_)
    : TVXDialog(parent) {
  ui.setupUi(this);
  // Across the dialog, under the objective, date and name row.
  QWidget* row = ui.target_and_name_widget;
  // The label must exist before the first model kind is selected, because that path ends in
  // _update_date_note, which writes to it. Its parent widget owns and deletes it.
  date_note_label = new QLabel(row->parentWidget());
  date_note_label->setObjectName(QStringLiteral("date_note_label"));
  date_note_label->setWordWrap(true);
  date_note_label->hide();
  // Only a box layout takes a widget at a given index; index of the row plus one puts the note
  // directly after the row.
  if (auto* box = qobject_cast<QBoxLayout*>(row->parentWidget()->layout()))
    box->insertWidget(box->indexOf(row) + 1, date_note_label);
  experiment_services = std::move(experiment_services_);
  time_sampling_requested = false;
  wsm = std::move(wsm_);
  tab_name = tab_name_;
  selected_column_list = std::move(selected_column_list_);
  // Throws when there is no sheet, which ends the construction before any combo is filled. It
  // needs wsm to be assigned already.
  const auto df = frame_of(wsm);

  connect(ui.advanced_button, &QToolButton::pressed, this, [this] { _on_advanced_button(); });
  change_font_size(ui.advanced_button, {.increment_size = 1});
  _current_model_option = initial_model_option.value_or(ModelOption::PREDICT_OBJECTIVE);
  _selected_model_button_style = SELECTED_MODEL_BTN_STYLE;

  // The combos are filled before their signals are connected. Otherwise preselecting a column
  // would run the change handlers during construction, and the question about repeated dates could
  // appear before the dialog does.
  _populate_modelling_type_combo();
  _populate_target_combo();
  _populate_date_column_combo();
  _populate_experiment_services_combo();

  connect(ui.target_combo, &QComboBox::currentIndexChanged, this, [this] { _on_target_combo_changed(); });
  connect(ui.modeling_type_combo, &QComboBox::currentIndexChanged, this, [this] { _on_modeling_type_combo_changed(); });
  connect(ui.model_name_edit, &QLineEdit::textChanged, this, [this] { _on_model_name_edit_changed(); });
  connect(ui.date_column_combo, &QComboBox::currentIndexChanged, this, [this] { _on_date_column_combo_changed(); });
  for (QToolButton* b :
       {ui.target_help_button, ui.date_help_button, ui.num_segments_help_button, ui.modeling_type_help_button,
        ui.limit_models_help_button, ui.training_samples_help_button, ui.build_excel_help_button,
        ui.log_experiment_help_button, ui.experiment_svc_help_button, ui.explain_help_button, ui.fairness_help_button,
        ui.gpu_help_button, ui.feature_selection_help_button, ui.setup_params_help_button, ui.tune_params_help_button})
    connect(b, &QToolButton::clicked, this, [this, b] { _on_help_button(b); });
  const std::pair<QPushButton*, ModelOption> kinds[] = {
      {ui.model_option_predict_objective_button, ModelOption::PREDICT_OBJECTIVE},
      {ui.model_option_time_series_button, ModelOption::TIME_SERIES},
      {ui.model_option_anomaly_detection_button, ModelOption::ANOMALY},
      {ui.model_option_clustering_button, ModelOption::CLUSTERING}};
  for (const auto& [button, kind] : kinds)
    connect(button, &QPushButton::clicked, this, [this, kind] { _on_model_option_select(kind); });

  // Needs the modelling type combo filled and the model option set: without a type,
  // _get_model_type_info throws.
  _update_limit_models_button_help();

  connect(ui.limit_models_select_button, &QToolButton::clicked, this, [this] { _on_limit_models_select_button(); });
  connect(ui.fairness_lookup_button, &QToolButton::clicked, this, [this] { _on_fairness_lookup_button(); });
  connect(ui.setup_params_edit_button, &QToolButton::clicked, this, [this] { _on_setup_params_edit_button(); });
  connect(ui.tune_params_edit_button, &QToolButton::clicked, this, [this] { _on_tune_params_edit_button(); });

  const qint64 n = df->row_count();
  // The validator takes an int while the row count has 64 bits, so the upper bound is capped
  // before the cast and cannot wrap to a wrong value.
  const int top = static_cast<int>(std::min<qint64>(n, std::numeric_limits<int>::max()));
  ui.training_samples_edit->setValidator(new QIntValidator(1, top, ui.training_samples_edit));
  // Starts with the smaller of the row count and the recommended size, so a small sheet is used
  // whole.
  ui.training_samples_edit->setText(
      QString::number(n > AppDef::RECOMMENDED_TRAINING_SIZE ? AppDef::RECOMMENDED_TRAINING_SIZE : n));
  ui.excel_rows_edit->setText(QString::number(AppDef::RECOMMENDED_EXCEL_ROWS_TO_EXPORT_IN_MODEL));
  ui.excel_rows_edit->setValidator(new QIntValidator(1, CoreDef::MAX_EXCEL_ROWS, ui.excel_rows_edit));
  ui.number_of_clusters_spinbox->setValue(CoreDef::MODEL_BUILD_DEFAULT_NUM_CLUSTERS);

  // Must come after the kind buttons are connected, since it works by clicking one of them.
  _initialize_model_option();
  // With a kind given by the caller the name is filled in at once. Without one, the default
  // objective kind leaves the name alone until a target is chosen.
  if (initial_model_option) _auto_set_model_name_with_target_column_name();
  _initialize_gpu_choice();

  ui.advanced_frame->hide();
  adjustSize();
}

// Only a worker with a GPU offers it; elsewhere the choice would be ignored without a word.
void BuildModelDialog::_initialize_gpu_choice() {
  const auto node = wsm ? wsm->node() : nullptr;
  // An unknown number of GPU cores counts as zero. Only an AWS image worker with at least one GPU
  // keeps the check box as the form set it up.
  if (node && node->is_aws_ami() && node->gpu_cores().value_or(0) > 0) return;
  ui.use_gpu_check->setChecked(false);
  ui.use_gpu_check->setEnabled(false);
  // The tooltip tells the two reasons apart: a worker without a usable GPU is named, while no
  // worker at all gets the general text.
  ui.use_gpu_check->setToolTip(
      node ? QStringLiteral("The Cloud Worker %1 has no GPU: the model is built on its CPUs").arg(node->name())
           : QStringLiteral("The worksheet is on no Cloud Worker with a GPU: the model is built on CPUs"));
}

void BuildModelDialog::_on_help_button(QToolButton* btn_clicked) {
  // The tooltip doubles as the help text, so a change to a button's tooltip, as in
  // _update_limit_models_button_help, changes what this box shows.
  alert_box.information(btn_clicked->toolTip(), {}, QStringLiteral("Help"));
}

// model kinds and visibility

void BuildModelDialog::_initialize_model_option() {
  // The click runs _on_model_option_select before it returns, so visibility, texts and algorithm
  // lists are settled when this method ends.
  switch (_current_model_option) {
    case ModelOption::PREDICT_OBJECTIVE:
      ui.model_option_predict_objective_button->click();
      break;
    case ModelOption::TIME_SERIES:
      ui.model_option_time_series_button->click();
      break;
    case ModelOption::ANOMALY:
      ui.model_option_anomaly_detection_button->click();
      break;
    case ModelOption::CLUSTERING:
      ui.model_option_clustering_button->click();
      break;
  }
}

void BuildModelDialog::_on_model_option_select(ModelOption model_option) {
  // Set before anything else because the naming step further down reads this field to choose the
  // suffix.
  _current_model_option = model_option;
  for (QPushButton* b : {ui.model_option_predict_objective_button, ui.model_option_time_series_button,
                         ui.model_option_anomaly_detection_button, ui.model_option_clustering_button})
    b->setStyleSheet(QString());
  const bool is_predict_objective = model_option == ModelOption::PREDICT_OBJECTIVE;
  _set_build_excel_visibility(is_predict_objective);
  _set_feature_selection_visibility(is_predict_objective);
  _set_fairness_visibility(is_predict_objective);
  _set_modelling_type_visibility(is_predict_objective);
  const bool is_time_series = model_option == ModelOption::TIME_SERIES;
  _set_date_column_visibility(is_time_series);
  const bool is_anomaly = model_option == ModelOption::ANOMALY;
  // Anomaly detection hides the whole container. Clustering keeps it and hides only the target
  // column widget, a few lines below.
  ui.target_container_widget->setVisible(!is_anomaly);
  const bool is_clustering = model_option == ModelOption::CLUSTERING;
  _set_number_of_clusters_visibility(is_clustering);
  _set_target_visibility(is_predict_objective || is_time_series);
  if (is_predict_objective || is_time_series) {
    ui.limit_models_label->setText(QStringLiteral("Limit models to:"));
    _show_limit_models_selection_with_picker();
  } else {
    ui.limit_models_label->setText(QStringLiteral("Algorithm:"));
    _show_limit_models_selection_with_combo();
    // Anomaly detection and clustering share this combo but have different algorithms, so each
    // selection refills it and returns to the default of that kind.
    _refresh_limit_models_combo();
    // These kinds have no target whose change would set the name, so it is set on selection. For
    // the other two, the target handler does it.
    _auto_set_model_name_with_target_column_name();
  }
  QPushButton* selected = nullptr;
  QString description;
  if (is_predict_objective) {
    selected = ui.model_option_predict_objective_button;
    description = OBJECTIVE_DESCRIPTION;
  } else if (is_time_series) {
    selected = ui.model_option_time_series_button;
    description = TIME_SERIES_DESCRIPTION;
  } else if (is_anomaly) {
    selected = ui.model_option_anomaly_detection_button;
    description = ANOMALY_DESCRIPTION;
  } else if (is_clustering) {
    selected = ui.model_option_clustering_button;
    description = CLUSTERING_DESCRIPTION;
  }
  // A value outside the four kinds leaves no button selected and is refused here, before the null
  // pointer would be used.
  if (!selected) throw NotSupportedError(QStringLiteral("Unknown model option ") + model_option_value(model_option));
  selected->setStyleSheet(_selected_model_button_style);
  ui.model_option_description_label->setText(description);
  adjustSize();
}

void BuildModelDialog::_set_target_visibility(bool visible) { ui.target_column_widget->setVisible(visible); }

void BuildModelDialog::_set_date_column_visibility(bool visible) {
  ui.date_column_widget->setVisible(visible);
  // The note depends on whether the date widget is hidden, so it is refreshed after the visibility
  // has changed, not before.
  _update_date_note();
}

void BuildModelDialog::_update_date_note() {
  const auto date_column = get_selected_date_column();
  // isHidden() tells whether the widget itself was hidden explicitly. isVisible() would be false
  // for every child until the dialog is shown, and the note would be missing during construction.
  const qint64 n = date_column && !ui.date_column_widget->isHidden() ? dateless_rows(*frame_of(wsm), *date_column) : 0;
  // One arg() call fills in all the values in a single pass, so a column name containing "%1"
  // stays as it is. For n = 1 the text reads "1 row without a date in 'Day' is left out of the
  // series"; for 3 it has "rows" and "are".
  date_note_label->setText(
      n == 0 ? QString()
             : QStringLiteral("%1 row%2 without a date in '%3' %4 left out of the series")
                   .arg(QLocale::system().toString(n), n == 1 ? "" : "s", *date_column, n == 1 ? "is" : "are"));
  // True only when the label's state differs from the wanted one: hidden with n = 3 shows it,
  // shown with n = 0 hides it, and hidden with n = 0 does nothing. The dialog is therefore resized
  // only on a real change.
  if (date_note_label->isHidden() == (n > 0)) {
    date_note_label->setVisible(n > 0);
    adjustSize();
  }
}

void BuildModelDialog::_set_number_of_clusters_visibility(bool visible) {
  ui.number_of_clusters_widget->setVisible(visible);
}

void BuildModelDialog::_set_modelling_type_visibility(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(ui.modeling_type_combo), static_cast<QWidget*>(ui.modeling_type_label),
                     static_cast<QWidget*>(ui.modeling_type_help_button)})
    w->setVisible(visible);
}

void BuildModelDialog::_set_feature_selection_visibility(bool visible) {
  ui.feature_selection_widget->setVisible(visible);
  ui.feature_selection_help_button->setVisible(visible);
  // The check follows the visibility because get_feature_selection_top_percent reads the check
  // alone. Left checked while hidden, it would still deliver a percentage for the other kinds.
  // Returning to the objective kind checks it again.
  ui.feature_selection_check->setChecked(visible);
}

void BuildModelDialog::_set_build_excel_visibility(bool visible) {
  ui.build_excel_widget->setVisible(visible);
  ui.build_excel_help_button->setVisible(visible);
}

void BuildModelDialog::_set_fairness_visibility(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(ui.fairness_label), static_cast<QWidget*>(ui.fairness_features_edit),
                     static_cast<QWidget*>(ui.fairness_lookup_button), static_cast<QWidget*>(ui.fairness_help_button)})
    w->setVisible(visible);
}

// choice lists and algorithm limits

void BuildModelDialog::_populate_experiment_services_combo() {
  QComboBox* combo = ui.experiment_svc_combo;
  combo->clear();
  QString last_key = app_prefs().cloud__last_used_experiment_service_key();
  const bool has_services = experiment_services && !experiment_services->isEmpty();
  ui.experiment_svc_widget->setEnabled(has_services);
  if (has_services) {
    for (const ExperimentService& svc : *experiment_services) {
      combo->addItem(svc.name, svc.key);
      // Restores the service used last. If no key matches, the combo stays on its first entry.
      if (!last_key.isEmpty() && last_key == svc.key) combo->setCurrentText(svc.name);
    }
  }
  // Added in every case and after the services, so the combo is never empty. Without services it
  // is the first entry and therefore the current one.
  combo->addItem(QStringLiteral("Inside Cloud Worker"), AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC);
  if (!last_key.isEmpty() && last_key == AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC)
    combo->setCurrentText(QStringLiteral("Inside Cloud Worker"));
}

std::optional<QString> BuildModelDialog::get_selected_experiment_service_key() const {
  const QVariant data = ui.experiment_svc_combo->currentData();
  if (!data.isValid()) return std::nullopt;
  return data.toString();
}

void BuildModelDialog::_populate_modelling_type_combo() {
  ui.modeling_type_combo->clear();
  // The first entry added becomes current, so the type is Regression until a target or the user
  // changes it. The enum is stored as data so that get_model_type and findData work without the
  // texts.
  ui.modeling_type_combo->addItem(QStringLiteral("Regression"), QVariant::fromValue(ModelType::REGRESSION));
  ui.modeling_type_combo->addItem(QStringLiteral("Classification"), QVariant::fromValue(ModelType::CLASSIFICATION));
}

void BuildModelDialog::_populate_date_column_combo() { _populate_column_combo(ui.date_column_combo, true); }

void BuildModelDialog::_populate_target_combo() { _populate_column_combo(ui.target_combo, false); }

void BuildModelDialog::_populate_column_combo(QComboBox* combo, bool date_columns) {
  // Carries no data, which chosen_column reads as no choice. It stays current when no preselected
  // column fits this combo.
  combo->addItem(QStringLiteral("Please select"));
  const auto df = frame_of(wsm);
  for (int i = 0; i < df->column_count(); ++i) {
    const bool is_date = value_type_of(*df, i).is_date();
    // Splits the columns between the two combos: date columns appear only in the date combo and
    // all others only in the target combo, so a date column cannot be picked as the target.
    if (is_date != date_columns) continue;
    const QString name = df->column_name(i);
    combo->addItem(name, name);
    // With several preselected columns of the right sort, the last one in frame order wins: for A
    // and C out of A, B, C, the combo ends on C.
    if (selected_column_list && selected_column_list->contains(name)) combo->setCurrentIndex(combo->count() - 1);
  }
}

void BuildModelDialog::_refresh_limit_models_combo() {
  ui.limit_models_combo->clear();
  const auto type = get_model_type();
  QString default_code;
  if (type == ModelType::ANOMALY)
    default_code = QStringLiteral("iforest");
  else if (type == ModelType::CLUSTERING)
    default_code = QStringLiteral("kmeans");
  // The list depends on the current model type, so this must run after the model option has been
  // set.
  const QStringList list = _get_model_type_info().second;
  int remembered = -1;
  for (int i = 0; i < list.size(); ++i) {
    const QString code = algorithm_code(list[i]);
    ui.limit_models_combo->addItem(list[i], code);
    // The default is looked for within the code, and a later match replaces an earlier one. If
    // nothing matches, the first entry stays current.
    if (!default_code.isEmpty() && code.contains(default_code)) remembered = i;
  }
  if (remembered >= 0) ui.limit_models_combo->setCurrentIndex(remembered);
}

void BuildModelDialog::_show_limit_models_selection_with_picker() {
  ui.limit_models_with_pick_widget->setVisible(true);
  ui.limit_models_with_combo_widget->setVisible(false);
}

void BuildModelDialog::_show_limit_models_selection_with_combo() {
  ui.limit_models_with_combo_widget->setVisible(true);
  ui.limit_models_with_pick_widget->setVisible(false);
}

void BuildModelDialog::_update_limit_models_button_help() {
  const auto [name, list] = _get_model_type_info();
  // The text names the current type and lists its algorithms, so it has to be rebuilt when the
  // modelling type changes.
  ui.limit_models_help_button->setToolTip(
      QStringLiteral("You can limit AI models to selected ones to speed up model building.\n\n") + name +
      QStringLiteral(" AutoML Algorithms:\n") + list.join(QLatin1Char('\n')));
}

std::optional<QStringList> BuildModelDialog::_pick_values(const QStringList& text_list, const QString& title) {
  // When set, this function takes the place of the modal picker. Either way nullopt means
  // cancelled, which is different from an empty list: callers keep their text on the first and
  // clear it on the second.
  if (pick_values) return pick_values(this, text_list, title);
  PickAnyValueDialog picker(this, text_list, title);
  if (!picker.exec()) return std::nullopt;
  return picker.get_selected_items();
}

void BuildModelDialog::_on_limit_models_select_button() {
  const auto [name, list] = _get_model_type_info();
  const QString title = QStringLiteral("Pick ") + name + QStringLiteral(" AutoML Algorithms");
  const auto picked = _pick_values(list, title);
  if (!picked) return;
  ui.limit_models_edit->clear();
  QString text;
  for (const QString& entry : *picked) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    // Only the codes go into the field: picking "lr - Linear" and "knn - Neighbors" gives "lr,
    // knn".
    text += algorithm_code(entry);
  }
  ui.limit_models_edit->setText(text);
}

QString BuildModelDialog::get_limit_to_models() const {
  const ModelOption option = _get_model_option();
  // Reads the same widget that _on_model_option_select shows for the kind: the combo gives one
  // code, the edit a comma-separated text that is empty when nothing was limited.
  if (option == ModelOption::ANOMALY || option == ModelOption::CLUSTERING)
    return ui.limit_models_combo->currentData().toString();
  return ui.limit_models_edit->text();
}

// automatic choices and change handling

std::optional<QString> BuildModelDialog::get_selected_target_column() const { return chosen_column(ui.target_combo); }

std::optional<QString> BuildModelDialog::get_selected_date_column() const {
  return chosen_column(ui.date_column_combo);
}

void BuildModelDialog::_auto_set_model_name_with_target_column_name() {
  QString name;
  if (_current_model_option == ModelOption::ANOMALY) {
    name = tab_name + QStringLiteral(" Anomaly");
  } else if (_current_model_option == ModelOption::CLUSTERING) {
    name = tab_name + QStringLiteral(" Segmentation");
  } else {
    const auto target = get_selected_target_column();
    // Tab "q1_sales" with target "net_total" becomes "Q1 Sales Net Total" after title_case;
    // without a target it becomes "Q1 Sales Prediction". Setting the text also updates the
    // experiment name through textChanged.
    name = target ? tab_name + QLatin1Char(' ') + *target : tab_name + QStringLiteral(" prediction");
  }
  ui.model_name_edit->setText(title_case(name));
}

void BuildModelDialog::_auto_set_modelling_type_with_target_column_name() {
  const auto target = get_selected_target_column();
  if (!target) {
    _set_modelling_type_combo_selected_item(ModelType::CLASSIFICATION);
    return;
  }
  const auto df = frame_of(wsm);
  const int col = df->column_index(*target);
  // The combo was filled at construction, so the chosen column can be gone from the sheet by now.
  if (col < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(*target));
  const ModelType type = technique_for_column(df->value_type_name(col), df->row_count(),
                                              [&] { return wsm->get_unique_values_count(*target); });
  _set_modelling_type_combo_selected_item(type);
}

ModelType BuildModelDialog::technique_for_column(const QString& element_type_text, qint64 row_count,
                                                 const std::function<qint64()>& distinct_count) {
  // A name that is not recognised gives no type and falls through to the distinct count, as whole
  // numbers do.
  const auto type = tavrixcore::ValueType::of_known_name(element_type_text);
  if (type && (type->is_text() || type->is_bool())) return ModelType::CLASSIFICATION;
  // An exact decimal, like a float, is a measure.
  if (type && (type->is_float() || type->decimal)) return ModelType::REGRESSION;
  // Few repeated values suggest a measure, many suggest labels. With 100 rows the limit is 80: 79
  // distinct values give classification, 80 give regression. With no rows, 0 is not below 0, so
  // the result is regression.
  return static_cast<double>(distinct_count()) < 0.8 * static_cast<double>(row_count) ? ModelType::CLASSIFICATION
                                                                                      : ModelType::REGRESSION;
}

void BuildModelDialog::_set_modelling_type_combo_selected_item(ModelType model_type) {
  const int index = ui.modeling_type_combo->findData(QVariant::fromValue(model_type));
  // findData returns -1 for a type the combo does not offer; the current choice is then kept.
  if (index > -1) ui.modeling_type_combo->setCurrentIndex(index);
}

void BuildModelDialog::_ask_for_time_sampling_if_needed() {
  const auto date_column = get_selected_date_column();
  const auto target = get_selected_target_column();
  if (!date_column || !target) return;
  // A row without a date is left out of the series (and said), not taken for a repeat.
  const auto df = frame_of(wsm);
  // The dates are unique when there are as many distinct ones as rows that have a date. With 10
  // rows, 2 of them dateless, 8 distinct dates pass and 7 lead to the question.
  if (df->unique_count(*date_column) == df->row_count() - dateless_rows(*df, *date_column)) return;
  const auto answer = alert_box.question(
      QStringLiteral("Selected date column is not unique.\n\nWould you like to view summarization options for your "
                     "dataset? (E.g. daily, weekly, monthly etc.)"),
      {}, QStringLiteral("Date column is not unique"), {}, alert_box.Yes | alert_box.No, alert_box.Yes);
  if (answer != alert_box.Yes) return;
  // Set before reject(), because the result code is the same as for a plain cancel and only this
  // flag tells the two apart.
  time_sampling_requested = true;
  reject();
}

void BuildModelDialog::_on_target_combo_changed() {
  _auto_set_model_name_with_target_column_name();
  // The technique is a choice only for objective-based prediction; the other kinds fix the model
  // type themselves.
  if (_get_model_option() == ModelOption::PREDICT_OBJECTIVE) _auto_set_modelling_type_with_target_column_name();
  // Comes last because a Yes closes the dialog.
  _ask_for_time_sampling_if_needed();
}

void BuildModelDialog::_on_date_column_combo_changed() {
  // Refreshed first, so that the note already fits the new column while the question below is
  // open.
  _update_date_note();
  _ask_for_time_sampling_if_needed();
}

void BuildModelDialog::_on_modeling_type_combo_changed() { _update_limit_models_button_help(); }

void BuildModelDialog::_on_model_name_edit_changed() {
  // The experiment name follows each change of the model name: "Q1 Sales" with user ana gives "Q1
  // Sales (ana)". An experiment name typed by hand lasts until the model name next changes.
  ui.log_exp_name_edit->setText(ui.model_name_edit->text() + QStringLiteral(" (") + OSHelper::get_current_user_name() +
                                QStringLiteral(")"));
}

// model type, fairness and advanced parameters

std::optional<ModelType> BuildModelDialog::get_model_type() const {
  switch (_get_model_option()) {
    case ModelOption::PREDICT_OBJECTIVE: {
      // With no current entry the data would be invalid and convert to a default enum value, which
      // would look like a real choice.
      if (ui.modeling_type_combo->currentIndex() < 0) return std::nullopt;
      return ui.modeling_type_combo->currentData().value<ModelType>();
    }
    case ModelOption::TIME_SERIES:
      return ModelType::TIME_SERIES;
    case ModelOption::ANOMALY:
      return ModelType::ANOMALY;
    case ModelOption::CLUSTERING:
      return ModelType::CLUSTERING;
  }
  return std::nullopt;
}

std::pair<QString, QStringList> BuildModelDialog::_get_model_type_info() const {
  const auto type = get_model_type();
  // An empty optional equals none of the types, so a missing type passes every comparison and
  // reaches the throw at the end.
  if (type == ModelType::CLASSIFICATION)
    return {QStringLiteral("Classification"), CoreDef::MODEL_CLASSIFICATION_ALGO_LIST};
  if (type == ModelType::REGRESSION) return {QStringLiteral("Regression"), CoreDef::MODEL_REGRESSION_ALGO_LIST};
  if (type == ModelType::ANOMALY)
    return {QStringLiteral("Anomaly Detection"), CoreDef::MODEL_ANOMALY_DETECTION_ALGO_LIST};
  if (type == ModelType::CLUSTERING)
    return {QStringLiteral("Clustering (Segmentation)"), CoreDef::MODEL_CLUSTERING_ALGO_LIST};
  if (type == ModelType::TIME_SERIES)
    return {QStringLiteral("Time Series Forecasting"), CoreDef::MODEL_TIME_SERIES_ALGO_LIST};
  throw NotSupportedError(QString());
}

void BuildModelDialog::_on_fairness_lookup_button() {
  const QStringList columns = frame_of(wsm)->columns();
  const QString title = QStringLiteral("Sensitive columns for fairness analysis");
  const auto picked = _pick_values(columns, title);
  if (!picked) return;
  ui.fairness_features_edit->clear();
  QString text;
  for (const QString& name : *picked) {
    // The field separates names by commas, so a name with a comma would look like two. It is
    // reported and skipped while the rest is kept: "age", "a,b" and "sex" give "age, sex".
    if (name.contains(QLatin1Char(','))) {
      alert_box.error(QStringLiteral("Selected column [") + name +
                          QStringLiteral("] cannot have comma (,) in it.\n\nPlease rename column to remove comma and "
                                         "add again."),
                      {}, {}, {}, false, true);
      continue;
    }
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += name;
  }
  ui.fairness_features_edit->setText(text);
}

void BuildModelDialog::_edit_params(QLineEdit* edit, const QString& title, const QString& label) {
  QString text = edit->text();
  // The template is only a starting text for an empty field; it reaches the field only if the user
  // confirms.
  if (text.isEmpty()) text = PARAMS_TEMPLATE;
  std::optional<QString> answer;
  if (edit_text) {
    answer = edit_text(this, title, label, text);
  } else {
    // ok separates a cancel from a confirmed empty text. The first leaves the field unchanged, the
    // second clears it, which read_params takes as no parameters.
    bool ok = false;
    const QString edited = QInputDialog::getMultiLineText(this, title, label, text, &ok);
    if (ok) answer = edited;
  }
  if (answer) edit->setText(*answer);
}

void BuildModelDialog::_on_setup_params_edit_button() {
  _edit_params(ui.setup_params_line_edit, QStringLiteral("Customize AutoML Setup"),
               QStringLiteral("Custom AutoML setup parameters:"));
}

void BuildModelDialog::_on_tune_params_edit_button() {
  _edit_params(ui.tune_params_line_edit, QStringLiteral("Customize AutoML Tuning"),
               QStringLiteral("Custom AutoML tuning parameters:"));
}

namespace {

std::optional<QVariantMap> read_params(const QString& text, const QString& message) {
  // An empty field means no parameters and is no error. Text of blanks alone is not empty and goes
  // to the reader.
  if (text.isEmpty()) return std::nullopt;
  try {
    return LiteralMapReader::read_map(text);
  } catch (const std::exception& e) {
    // Whatever the reader throws becomes one error type with a message that names the field, and
    // the reader's own text goes along as the second argument.
    throw InvalidInputError(message, QString::fromUtf8(e.what()));
  }
}

}  // namespace

// The text is parsed anew on each call and bad text throws, so the error appears when the value is
// asked for, not while it is typed.
std::optional<QVariantMap> BuildModelDialog::get_setup_params() const {
  return read_params(ui.setup_params_line_edit->text(), SETUP_PARAMS_ERROR_MSG);
}

std::optional<QVariantMap> BuildModelDialog::get_tune_params() const {
  return read_params(ui.tune_params_line_edit->text(), TUNE_PARAMS_ERROR_MSG);
}

// The arrow is the only record of the state: down means open. Code that changes the arrow must
// change the frame with it.
bool BuildModelDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void BuildModelDialog::_on_advanced_button() {
  // The arrow is turned first because the next line reads the new state from it: right becomes
  // down, and the frame is shown.
  ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  ui.advanced_frame->setVisible(advanced_options_on());
  adjustSize();
}

std::optional<int> BuildModelDialog::get_feature_selection_top_percent() const {
  // No value means feature selection is off, whatever number the spin box holds.
  if (!ui.feature_selection_check->isChecked()) return std::nullopt;
  return ui.feature_selection_spinbox->value();
}

void BuildModelDialog::accept() {
  using tavrixcore::ModelType;
  const std::optional<ModelType> type = get_model_type();
  const std::optional<QString> target = get_selected_target_column();
  // Read without frame_of, which would throw: with no sheet the frame is null and the checks are
  // passed over.
  const auto df = wsm && wsm->ws() ? wsm->ws()->df() : nullptr;
  const bool needs_target =
      type && (*type == ModelType::CLASSIFICATION || *type == ModelType::REGRESSION || *type == ModelType::TIME_SERIES);
  // A sheet without the column (replaced while the dialog was open) leaves the checks to the sheet that builds.
  if (needs_target && df && target && df->column_index(*target) >= 0) {
    // An empty text means no objection. Otherwise the return skips the base accept(), so the
    // dialog stays open for another choice.
    if (const QString refusal = tavrixcore::ModelObjective::refusal(*df, *type, *target); !refusal.isEmpty()) {
      alert_box.error(refusal, {}, QStringLiteral("Could not build model"), std::nullopt, false, true);
      return;
    }
    // Asked only once no refusal stands, since it is a warning the user may override. No is the
    // default, so pressing Enter keeps the dialog open.
    if (const QString note = tavrixcore::ModelObjective::sparse_classes_note(*df, *type, *target); !note.isEmpty()) {
      const auto answer = alert_box.question(note, {}, QStringLiteral("Classes with one row"), std::nullopt,
                                             alert_box.Yes | alert_box.No, alert_box.No);
      if (answer != alert_box.Yes) return;
    }
  }
  TVXDialog::accept();
}
