#include "dialogs/group_by_dialog.h"

#include "foundation/icon_manager.h"
#include "foundation/tvx_generic_util.h"
#include "worksheet/ws_tab_dialogs.h"

namespace {

const QString SELECT_OPTIONAL = QStringLiteral("Select (optional)");
const QString SUMMARY_TIP = QStringLiteral("Column to summarize (aggregate) \nOnly showing numeric columns");
const QString METHOD_TIP = QStringLiteral("Summary (aggregation) method");
constexpr int TOOLTIP_MSEC = 5000;

}  // namespace

GroupByDialog::GroupByDialog(QWidget* parent, const QStringList& arr_all_columns,
                             const QStringList& arr_numeric_columns)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().groupby_columns_icon());
  change_font_size(ui.groupByHeaderLabel, {.increment_size = 1});
  change_font_size(ui.summaryHeaderLabel, {.increment_size = 1});
  this->arr_all_columns = arr_all_columns;
  this->arr_numeric_columns = arr_numeric_columns;
  last_group_by_id = 1;
  ui.groupBy1ComboBox->addItems(arr_all_columns);
  connect(ui.groupBy1ComboBox, &QComboBox::currentTextChanged, this, &GroupByDialog::_on_group_by_combo_changed);
  arr_group_by_combo.clear();
  last_summary_id = 1;
  ui.summary1ComboBox->addItems(arr_numeric_columns);
  connect(ui.summary1ComboBox, &QComboBox::currentTextChanged, this, &GroupByDialog::_on_summary_combo_changed);
  ui.summaryMethod1ComboBox->clear();
  ui.summaryMethod1ComboBox->addItems(TVXGenericUtil::get_aggregation_gui_options());
  arr_summary_combo.clear();
  arr_summary_method_combo.clear();
}

QComboBox* GroupByDialog::_new_combo(QWidget* parent, const QString& name, const QString& tooltip) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  fix_dark_mode(combo);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  combo->setSizePolicy(policy);
  combo->setEditable(false);
  combo->setToolTip(tooltip);
  combo->setToolTipDuration(TOOLTIP_MSEC);
  return combo;
}

void GroupByDialog::_add_group_by_combo() {
  const int n = ++last_group_by_id;
  QComboBox* combo = _new_combo(ui.groupByFrame, QStringLiteral("group_by_combo_%1").arg(n),
                                QStringLiteral("Group by this column, after grouping by with the previous ") +
                                    QString::number(n - 1) + QStringLiteral(" columns"));
  combo->addItem(SELECT_OPTIONAL);
  combo->addItems(arr_all_columns);
  connect(combo, &QComboBox::currentTextChanged, this, &GroupByDialog::_on_group_by_combo_changed);
  arr_group_by_combo << combo;
  ui.groupByLayout->addWidget(combo);
}

void GroupByDialog::_add_summary_combos() {
  const int n = ++last_summary_id;
  QComboBox* column = _new_combo(ui.summaryFrame, QStringLiteral("summary_combo_%1").arg(n), SUMMARY_TIP);
  column->addItem(SELECT_OPTIONAL);
  column->addItems(arr_numeric_columns);
  connect(column, &QComboBox::currentTextChanged, this, &GroupByDialog::_on_summary_combo_changed);
  arr_summary_combo << column;
  QComboBox* method = _new_combo(ui.summaryFrame, QStringLiteral("summary_method_combo_%1").arg(n), METHOD_TIP);
  method->addItems(TVXGenericUtil::get_aggregation_gui_options());
  arr_summary_method_combo << method;
  ui.summaryGridLayout->addWidget(column, n - 1, 0, 1, 1);
  ui.summaryGridLayout->addWidget(method, n - 1, 1, 1, 1);
}

void GroupByDialog::_on_group_by_combo_changed() {
  if (arr_group_by_combo.isEmpty() || !_on_placeholder(arr_group_by_combo.last())) _add_group_by_combo();
}

void GroupByDialog::_on_summary_combo_changed() {
  if (arr_summary_combo.isEmpty() || !_on_placeholder(arr_summary_combo.last())) _add_summary_combos();
}

void GroupByDialog::accept() {
  if (const auto why = group_by_refusal(get_dialog_output())) {
    alert_box.error(*why, {}, {}, {}, false, true);
    return;
  }
  TVXDialog::accept();
}

std::pair<QStringList, QList<std::pair<QString, QStringList>>> GroupByDialog::get_dialog_output() const {
  QStringList group_by;
  if (!_on_placeholder(ui.groupBy1ComboBox)) group_by << ui.groupBy1ComboBox->currentText();
  for (const auto& combo : arr_group_by_combo)
    if (!_on_placeholder(combo)) group_by << combo->currentText();
  QList<std::pair<QString, QStringList>> summary;
  const auto add = [&summary](const QString& column, const QString& method_text) {
    const QString code = TVXGenericUtil::aggregation_gui_to_code_text(method_text);
    for (auto& [name, codes] : summary)
      if (name == column) {
        codes << code;
        return;
      }
    summary.append({column, QStringList{code}});
  };
  if (!_on_placeholder(ui.summary1ComboBox))
    add(ui.summary1ComboBox->currentText(), ui.summaryMethod1ComboBox->currentText());
  for (int i = 0; i < arr_summary_combo.size(); ++i) {
    if (_on_placeholder(arr_summary_combo[i])) continue;
    add(arr_summary_combo[i]->currentText(), arr_summary_method_combo.value(i)->currentText());
  }
  return {group_by, summary};
}
