/*
 * Fills four choices from the given columns and from TVXGenericUtil's option lists, then lets the
 * caller read them back through getters. Combos show display names; the aggregation is translated
 * back to its code on reading, while the frequency code travels as item data.
 */
#include "dialogs/time_sample_dialog.h"

#include "foundation/tvx_generic_util.h"

TimeSampleDialog::TimeSampleDialog(QWidget* parent, const QStringList& date_col_list,
                                   const QStringList& numeric_col_list, const QStringList& selected_col_list,
                                   bool visualize_now_checked)
    : TVXDialog(parent) {
  ui.setupUi(this);
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Items must be present before the preselection below, which picks by text. With date columns a
  // and b and the selection b, a, the combo ends on a.
  if (!date_col_list.isEmpty()) ui.date_column_combo->addItems(date_col_list);
  if (!numeric_col_list.isEmpty()) ui.summary_column_combo->addItems(numeric_col_list);
  // The last selected column of each kind wins.
  for (const QString& selected : selected_col_list) {
    for (const QString& name : date_col_list)
      if (name == selected) ui.date_column_combo->setCurrentText(name);
    for (const QString& name : numeric_col_list)
      if (name == selected) ui.summary_column_combo->setCurrentText(name);
  }
  ui.agg_method_combo->addItems(TVXGenericUtil::get_aggregation_gui_options(false));
  _populate_resample_rule_combo();
  ui.visualize_now_label->setVisible(visualize_now_checked);
  // When the option is not offered it is unchecked as well as hidden, so a hidden box cannot read
  // as chosen.
  ui.visualize_now_check->setChecked(visualize_now_checked);
  ui.visualize_now_check->setVisible(visualize_now_checked);
  adjustSize();
}

QString TimeSampleDialog::date_column_name() const { return ui.date_column_combo->currentText(); }

QString TimeSampleDialog::summary_column_name() const { return ui.summary_column_combo->currentText(); }

QString TimeSampleDialog::agg_method() const {
  return TVXGenericUtil::aggregation_gui_to_code_text(ui.agg_method_combo->currentText());
}

QVariant TimeSampleDialog::frequency() const { return ui.frequency_combo->currentData(); }

void TimeSampleDialog::_populate_resample_rule_combo() {
  const auto [options, default_name] = TVXGenericUtil::get_time_series_frequency_options(false);
  ui.frequency_combo->clear();
  // The name is shown and the code kept as item data, which frequency() returns.
  for (const auto& [code, name] : options) ui.frequency_combo->addItem(name, code);
  ui.frequency_combo->setCurrentText(default_name);
}
