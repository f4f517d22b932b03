/*
 * Keeps a form and a shared SamplingSettings record in step. An edit in a field goes through its
 * handler into the record, and _apply_data then writes the record back to all fields, since
 * changing the row count or percentage may alter other values. Signal blockers on those two fields
 * stop the write-back from counting as a new edit. Advanced settings are edited on a copy that
 * replaces the record on acceptance.
 */
#include "widgets/sampling_settings_widget.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>

#include "widgets/advanced_settings_dialog.h"
#include "widgets/count_text.h"

using tavrixcore::SamplingSettings;
using tavrixcore::SamplingTechnique;
using tavrixcore::SamplingTechnique_all;
using tavrixcore::SamplingTechnique_try_from_string;
using tavrixcore::TVXEng;

SamplingSettingsWidget::SamplingSettingsWidget(QWidget* parent)
    : SamplingSettingsWidget(parent, std::make_shared<SamplingSettings>()) {}

SamplingSettingsWidget::SamplingSettingsWidget(QWidget* parent, std::shared_ptr<SamplingSettings> sampling_settings)
    : QWidget(parent), _sampling_settings(std::move(sampling_settings)) {
  ui.setupUi(this);
  // Each entry shows to_string and carries name as its data; _apply_data_to_sampling_technique
  // finds entries by that data.
  for (const SamplingTechnique t : SamplingTechnique_all())
    ui.sampling_technique_combobox->addItem(to_string(t), name(t));
  // Set before the handlers are connected, so this starting text does not reach the record. It
  // stays visible if the record has no row count.
  ui.read_rows_app_line_edit->setText(CountText::grouped(10000));
  _create_event_handlers();
  initialize(_sampling_settings);
  // initialize shows the panel, so it is hidden again here until display or a later initialize.
  hide();
}

void SamplingSettingsWidget::display() { show(); }

void SamplingSettingsWidget::initialize(std::shared_ptr<SamplingSettings> sampling_settings) {
  // A null record is ignored, and the current one stays in use.
  if (!sampling_settings) return;
  _sampling_settings = std::move(sampling_settings);
  _apply_data();
  // Called directly because the combo box signals only a change. If the entry was already
  // selected, the row field's enabled state and the record's technique would otherwise not be
  // updated.
  _on_sampling_technique_changed();
  display();
}

void SamplingSettingsWidget::_create_event_handlers() {
  connect(ui.read_rows_app_line_edit, &QLineEdit::textChanged, this,
          &SamplingSettingsWidget::_on_row_count_value_changed);
  connect(ui.read_percentage_app_spin_box, &QSpinBox::valueChanged, this,
          &SamplingSettingsWidget::_on_read_percentage_value_changed);
  connect(ui.sampling_technique_combobox, &QComboBox::currentTextChanged, this,
          &SamplingSettingsWidget::_on_sampling_technique_changed);
  connect(ui.advanced_settings_push_button, &QPushButton::clicked, this,
          &SamplingSettingsWidget::_on_advanced_settings_clicked);
}

QString SamplingSettingsWidget::_get_selected_sampling_technique() const {
  return ui.sampling_technique_combobox->currentText();
}

void SamplingSettingsWidget::_on_sampling_technique_changed() {
  if (!_sampling_settings) return;
  const QString technique = _get_selected_sampling_technique();
  _sampling_settings->sampling_technique = technique;
  // Sampling everything leaves no row count to choose, so the field is locked and the percentage
  // goes to 100.
  if (SamplingTechnique_try_from_string(technique) == SamplingTechnique::ALL) {
    ui.read_rows_app_line_edit->setEnabled(false);
    // A change reaches the record through the spin box's own handler.
    ui.read_percentage_app_spin_box->setValue(100);
  } else {
    ui.read_rows_app_line_edit->setEnabled(true);
  }
}

void SamplingSettingsWidget::_on_row_count_value_changed() {
  if (!_sampling_settings) return;
  const std::optional<qint64> count = CountText::parse(ui.read_rows_app_line_edit->text());
  // Text that is no count, as may occur while typing, leaves both record and label untouched.
  if (!count) return;
  if (*count == 0) {
    // An empty sample is refused; the record keeps its count.
    ui.selected_advanced_settings_description_label->setText(ZERO_ROWS_MSG);
    return;
  }
  _sampling_settings->change_with_sample_size_app(*count, false);
  // Rewrites the row field in grouped form and refreshes the percentage from the changed record.
  _apply_data();
}

void SamplingSettingsWidget::_on_read_percentage_value_changed() {
  if (!_sampling_settings) return;
  const int percentage = ui.read_percentage_app_spin_box->value();
  if (percentage <= 0) return;
  _sampling_settings->change_with_percentage(percentage);
  _apply_data();
}

void SamplingSettingsWidget::_on_advanced_settings_clicked() {
  if (!_sampling_settings) return;
  // The dialog works on a copy, so cancelling leaves the panel's record as it was.
  auto copy = std::make_shared<SamplingSettings>(*_sampling_settings);
  // exec runs a nested event loop in which this panel, the dialog's parent, may be destroyed. The
  // QPointer then turns null, and no member may be touched any more.
  QPointer<AdvancedSettingsDialog> dialog = new AdvancedSettingsDialog(this, copy);
  const int result = dialog->exec();
  // The dialog goes with the panel: nothing is left to update.
  if (!dialog) return;
  if (result == QDialog::Accepted) {
    _sampling_settings = dialog->selected_sampling_settings();
    _apply_data();
  }
  // Without this the dialog would live on as a child until the panel is destroyed.
  delete dialog;
}

void SamplingSettingsWidget::_apply_data() {
  // Goes first because it may change the record: selecting the entry for all rows can set the
  // percentage to 100 and run a nested _apply_data. The steps after it then read the updated
  // values. The nesting ends because selecting the same entry again emits nothing.
  _apply_data_to_sampling_technique();
  _apply_data_to_sample_size_app();
  _apply_data_to_percentage_spin_box();
  _apply_description_text();
}

void SamplingSettingsWidget::_apply_data_to_sampling_technique() {
  if (!_sampling_settings->sampling_technique) return;
  const auto technique = SamplingTechnique_try_from_string(*_sampling_settings->sampling_technique);
  // An unknown technique or a missing entry gives -1 and leaves the selection alone.
  const int index = technique ? ui.sampling_technique_combobox->findData(name(*technique)) : -1;
  if (index > -1) ui.sampling_technique_combobox->setCurrentIndex(index);
}

void SamplingSettingsWidget::_apply_data_to_sample_size_app() {
  // Without the blocker setText would call the row count handler, which changes the record and
  // calls _apply_data again.
  const QSignalBlocker blocker(ui.read_rows_app_line_edit);
  if (_sampling_settings->sample_size_app)
    ui.read_rows_app_line_edit->setText(CountText::grouped(*_sampling_settings->sample_size_app));
}

void SamplingSettingsWidget::_apply_data_to_percentage_spin_box() {
  // Keeps a percentage taken from the record from being applied to it as if the user had entered
  // it.
  const QSignalBlocker blocker(ui.read_percentage_app_spin_box);
  ui.read_percentage_app_spin_box->setValue(_sampling_settings->sample_size_app_percentage);
}

QString SamplingSettingsWidget::_get_advanced_settings_description_text() const {
  QStringList items;
  const SamplingSettings& s = *_sampling_settings;
  // Mentioned only when the node reads more than the application: 50000 against 10000 gives "{
  // Read Rows in Node: 50000 }", equal counts give nothing.
  if (s.sample_size_node && s.sample_size_app && *s.sample_size_node > *s.sample_size_app)
    items << QStringLiteral("Read Rows in Node: ") + QString::number(*s.sample_size_node);
  if (s.engine && *s.engine != TVXEng::AUTO) items << QStringLiteral("Engine : ") + tavrixcore::name(*s.engine);
  if (items.isEmpty()) return {};
  return QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

void SamplingSettingsWidget::_apply_description_text() {
  // Also replaces a zero rows message left by an earlier edit.
  ui.selected_advanced_settings_description_label->setText(_get_advanced_settings_description_text());
}
