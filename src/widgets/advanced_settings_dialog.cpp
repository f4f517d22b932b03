/*
 * Keeps the dialog's controls and one shared sampling record in step. A control's signal runs a
 * handler that changes the record, and where one value can affect others _apply_data then writes
 * the record back to the controls. The row and percentage writers block signals meanwhile, or
 * their own updates would come back as if the user had typed them. Zero entries do not reach the
 * record and are refused on OK. The cloud-only box is different: its state reaches the record only
 * in selected_sampling_settings.
 */
#include "widgets/advanced_settings_dialog.h"

#include <QSignalBlocker>

#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/number_util.h"
#include "widgets/count_text.h"
#include "widgets/engine_choices.h"

using tavrixcore::SamplingSettings;
using tavrixcore::TVXEng;

namespace {

const QString RICH_PREFIX = QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">");
const QString RICH_SUFFIX = QStringLiteral("</span></p></body></html>");
// Must not read as a number: CountText::parse gives none for it, which the node handler takes as a
// request for every row.
const QString ALL_ROWS = QStringLiteral("All");

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(QWidget* parent, std::shared_ptr<SamplingSettings> sampling_settings)
    : TVXDialog(parent), _sampling_settings(std::move(sampling_settings)) {
  // Checked first because each step of _apply_data dereferences the record.
  if (!_sampling_settings) throw tavrixcore::InvalidInputError(QStringLiteral("No sampling settings to edit"));
  ui.setupUi(this);
  setWindowIcon(icons().settings_icon);
  // The lists are filled before the handlers are connected. Adding the first item to an empty
  // combo box selects it and emits currentIndexChanged, which would otherwise overwrite the
  // record's engine and technique with the first entries.
  _create_ui();
  _create_event_handlers();
  _apply_data();
  // Has to follow _apply_data: selecting the recorded engine can run _on_engine_changed, which
  // sets this box from the engine. For a record with SPARK and the flag off, that handler ticks
  // the box and this line clears it again.
  ui.run_steps_only_on_cloud_checkbox->setChecked(_sampling_settings->run_steps_only_on_cloud);
  adjustSize();
}

// Call this after the dialog is accepted; ticking the box alone does not change the record. The
// other edits are already in it.
std::shared_ptr<SamplingSettings> AdvancedSettingsDialog::selected_sampling_settings() {
  _sampling_settings->run_steps_only_on_cloud = ui.run_steps_only_on_cloud_checkbox->isChecked();
  return _sampling_settings;
}

void AdvancedSettingsDialog::_create_ui() {
  for (const tavrixcore::SamplingTechnique t : tavrixcore::SamplingTechnique_all())
    ui.sampling_technique_combobox->addItem(to_string(t));
  // The enum value travels as the item's data, so the texts can change freely;
  // _get_selected_engine casts it back. Techniques, in contrast, are stored and looked up by their
  // text.
  for (const auto& [text, eng] : data_engine_choices()) ui.engine_combo_box->addItem(text, static_cast<int>(eng));
  ui.read_rows_node_combo->addItem(ALL_ROWS, ALL_ROWS);
}

void AdvancedSettingsDialog::_create_event_handlers() {
  connect(ui.button_box, &QDialogButtonBox::accepted, this, &AdvancedSettingsDialog::_on_ok_clicked);
  connect(ui.button_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ui.read_percentage_app_spin_box, &QSpinBox::valueChanged, this,
          &AdvancedSettingsDialog::_on_read_percentage_value_changed);
  connect(ui.read_rows_app_line_edit, &QLineEdit::textChanged, this,
          &AdvancedSettingsDialog::_on_read_rows_app_line_edit_value_changed);
  connect(ui.read_rows_node_combo, &QComboBox::currentTextChanged, this,
          &AdvancedSettingsDialog::_on_read_rows_node_combo_value_changed);
  connect(ui.engine_combo_box, &QComboBox::currentIndexChanged, this, &AdvancedSettingsDialog::_on_engine_changed);
  connect(ui.sampling_technique_combobox, &QComboBox::currentIndexChanged, this,
          &AdvancedSettingsDialog::_on_sampling_technique_changed);
  connect(ui.run_steps_only_on_cloud_help_button, &QToolButton::clicked, this,
          [this]() { _on_help_button(ui.run_steps_only_on_cloud_help_button); });
}

void AdvancedSettingsDialog::_apply_data() {
  _apply_data_to_sampling_technique();
  _apply_data_to_engine();
  _apply_data_to_sample_size_app();
  _apply_data_to_sample_size_node();
  _apply_data_to_percentage_spin_box();
  _apply_data_to_total_rows_label();
  _apply_data_to_file_size();
}

void AdvancedSettingsDialog::_apply_data_to_sampling_technique() {
  if (!_sampling_settings->sampling_technique) return;
  const int index = ui.sampling_technique_combobox->findText(*_sampling_settings->sampling_technique,
                                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A recorded technique that is not in the list gives -1, and the selection stays as it is.
  if (index > -1) ui.sampling_technique_combobox->setCurrentIndex(index);
}

void AdvancedSettingsDialog::_apply_data_to_engine() {
  if (!_sampling_settings->engine) return;
  const int index = ui.engine_combo_box->findData(static_cast<int>(*_sampling_settings->engine));
  if (index > -1) ui.engine_combo_box->setCurrentIndex(index);
}

void AdvancedSettingsDialog::_apply_data_to_sample_size_app() {
  // Without the blocker, setText would emit textChanged and run the handler that called
  // _apply_data again. A record without an app count leaves the text untouched.
  const QSignalBlocker blocker(ui.read_rows_app_line_edit);
  if (_sampling_settings->sample_size_app)
    ui.read_rows_app_line_edit->setText(CountText::grouped(*_sampling_settings->sample_size_app));
}

void AdvancedSettingsDialog::_apply_data_to_sample_size_node() {
  const QSignalBlocker blocker(ui.read_rows_node_combo);
  if (_sampling_settings->sample_size_node)
    ui.read_rows_node_combo->setCurrentText(CountText::grouped(*_sampling_settings->sample_size_node));
}

void AdvancedSettingsDialog::_apply_data_to_percentage_spin_box() {
  // A blocked signal matters here: otherwise showing the percentage would call
  // change_with_percentage and could replace a row count just typed with one worked out from the
  // percentage.
  const QSignalBlocker blocker(ui.read_percentage_app_spin_box);
  ui.read_percentage_app_spin_box->setValue(_sampling_settings->sample_size_app_percentage);
}

void AdvancedSettingsDialog::_apply_data_to_total_rows_label() {
  // An unknown total has no number to round.
  const QString shown =
      _sampling_settings->total_rows
          ? QStringLiteral("~") +
                CountText::grouped(tavrixcore::NumberUtil::round_int_to_readable_number(_sampling_settings->total_rows))
          : QStringLiteral("Unknown");
  ui.estimated_total_rows_label->setText(RICH_PREFIX + shown + RICH_SUFFIX);
}

void AdvancedSettingsDialog::_apply_data_to_file_size() {
  ui.file_size_label->setText(RICH_PREFIX + TextUtil::bytes_to_text(_sampling_settings->total_size_in_bytes) +
                              RICH_SUFFIX);
}

void AdvancedSettingsDialog::_on_read_percentage_value_changed() {
  const int value = ui.read_percentage_app_spin_box->value();
  // Zero would load an empty sample; OK refuses it while it is shown.
  if (value <= 0) return;
  _sampling_settings->change_with_percentage(value);
  _apply_data();
}

void AdvancedSettingsDialog::_on_read_rows_app_line_edit_value_changed() {
  // Runs on each keystroke. Appending 5 to "1,234" gives "1,2345", which parses as 12345; once the
  // record holds that, _apply_data shows "12,345". Empty, unreadable or zero text leaves the
  // record at its last count.
  const std::optional<qint64> count = CountText::parse(ui.read_rows_app_line_edit->text());
  if (!count || *count == 0) return;
  _sampling_settings->change_with_sample_size_app(*count, false);
  _apply_data();
}

// A positive count is stored and shown regrouped. Text that is no count, such as "All", takes the
// total instead, and _apply_data is left out there because it would write the total as a number in
// place of "All".
void AdvancedSettingsDialog::_on_read_rows_node_combo_value_changed() {
  const std::optional<qint64> count = CountText::parse(ui.read_rows_node_combo->currentText());
  if (count && *count == 0) return;
  if (count) {
    _sampling_settings->change_with_sample_size_node(*count, false);
    _apply_data();
    return;
  }
  // Every row: the known total, or none, the record's own "every row", while the total is unknown.
  _sampling_settings->change_with_sample_size_node(_sampling_settings->total_rows, false);
}

void AdvancedSettingsDialog::_on_engine_changed() {
  const TVXEng eng = _get_selected_engine();
  _sampling_settings->engine = eng;
  // Only a default for the new engine: SPARK ticks the box, AUTO and PANDAS clear it, and the user
  // can still change it afterwards.
  ui.run_steps_only_on_cloud_checkbox->setChecked(eng != TVXEng::AUTO && eng != TVXEng::PANDAS);
}

void AdvancedSettingsDialog::_on_sampling_technique_changed() {
  _sampling_settings->change_with_sampling_technique(_get_selected_sampling_technique());
  _apply_data();
}

void AdvancedSettingsDialog::_on_help_button(QAbstractButton* btn_clicked) {
  if (!btn_clicked) return;
  alert_box.information(btn_clicked->toolTip(), {}, QStringLiteral("Help"));
}

// The handlers skip zeros, so the record still holds an earlier value while a control shows 0;
// accepting then would use a number the user does not see. The first zero found is the one
// reported. Text that does not parse gives an empty optional, which is not equal to 0 and so is
// not refused here.
void AdvancedSettingsDialog::_on_ok_clicked() {
  QWidget* refused = nullptr;
  QString msg;
  if (ui.read_percentage_app_spin_box->value() <= 0) {
    refused = ui.read_percentage_app_spin_box;
    msg = ZERO_PERCENTAGE_MSG;
  } else if (CountText::parse(ui.read_rows_app_line_edit->text()) == qint64(0)) {
    refused = ui.read_rows_app_line_edit;
    msg = ZERO_ROWS_APP_MSG;
  } else if (CountText::parse(ui.read_rows_node_combo->currentText()) == qint64(0)) {
    refused = ui.read_rows_node_combo;
    msg = ZERO_ROWS_NODE_MSG;
  }
  if (refused) {
    highlight_widget(refused);
    alert_box.warning(msg, {}, windowTitle());
    return;
  }
  accept();
}

QString AdvancedSettingsDialog::_get_selected_sampling_technique() const {
  return ui.sampling_technique_combobox->currentText();
}

TVXEng AdvancedSettingsDialog::_get_selected_engine() const {
  return static_cast<TVXEng>(ui.engine_combo_box->currentData().toInt());
}
