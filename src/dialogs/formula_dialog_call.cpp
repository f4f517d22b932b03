// The formula builder's parameter grid, the call text built from it and the instant tests of the call and of
// the formula on one row.
#include <QRegularExpression>
#include <QTextCursor>

#include "dialogs/formula_dialog.h"
#include "foundation/app_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/value_text.h"

namespace {

const QString TEST_USING_ROW = QStringLiteral("Test using row #");

bool has_value(const QString& text) {
  return !text.isEmpty() && text != FormulaDialog::SELECT_OR_TYPE && text != FormulaDialog::SELECT_OR_TYPE_OPTIONAL;
}

// One parameter of a catalogue function as its record gives it: "*" before the name marks a parameter that
// repeats (numbered from 1, `shown` of them already), "!" one that must be given.
struct ParamEntry {
  QString name, data_type, description;
  bool dynamic = false;
  bool optional = true;
};

ParamEntry param_entry(const QStringList& record, int shown) {
  ParamEntry p{.name = record[0], .data_type = record[1], .description = record[2]};
  p.dynamic = p.name.startsWith(QLatin1Char('*'));
  if (p.dynamic) {
    p.name.remove(QLatin1Char('*'));
    p.name += QStringLiteral(" ") + QString::number(shown + 1);
  }
  if (p.name.startsWith(QLatin1Char('!'))) {
    p.optional = false;
    p.name.remove(QLatin1Char('!'));
  }
  return p;
}

}  // namespace

// ---- parameter grid

void FormulaDialog::_populate_add_function_grid() {
  auto* grid = ui.addFunctionGridLayout;
  for (int i = 0; i < arr_param_label.size(); ++i) {
    for (QWidget* w : {static_cast<QWidget*>(arr_param_label[i]), static_cast<QWidget*>(arr_param_combo.value(i)),
                       static_cast<QWidget*>(arr_param_test_label.value(i))}) {
      if (!w) continue;
      w->hide();
      grid->removeWidget(w);
      w->deleteLater();
    }
  }
  arr_param_label.clear();
  arr_param_label_size_policy.clear();
  arr_param_combo.clear();
  arr_param_test_label.clear();
  ui.testFunctionResultLabel->setText(QStringLiteral(" "));
  ui.testFormulaResultLabel->setText(QStringLiteral(" "));
  fn_param_grid_total_dynamic_param_shown = 0;
  ui.addFunctionGroupBox->setTitle(current_tvx_function->name);
  ui.functionDescriptionLabel->setText(_get_function_details(*current_tvx_function));
  grid->addWidget(ui.functionDescriptionLabel, 0, 0, 1, -1);
  const int n = int(current_tvx_function->arr_param.size());
  for (int id = 0; id < n; ++id) {
    fn_param_grid_last_processed_param_id = id;
    _add_param_to_function_grid();
  }
  _add_function_grid_bottom_widgets();
}

void FormulaDialog::_add_param_to_function_grid() {
  const int id = fn_param_grid_last_processed_param_id;
  const int t = fn_param_grid_total_dynamic_param_shown;
  const int current_row = 2 + id + t;
  const QStringList record = current_tvx_function->arr_param.value(id);
  if (record.size() < 3)
    throw tavrixcore::Error(QStringLiteral("Parameter %1 of %2 is incomplete").arg(id).arg(current_tvx_function->name));
  const ParamEntry param = param_entry(record, t);
  const QString& param_name = param.name;
  const QString& param_data_type = param.data_type;
  const bool is_dynamic_param = param.dynamic;
  const bool is_optional_param = param.optional;
  if (is_dynamic_param) fn_param_grid_total_dynamic_param_shown = t + 1;
  const int k = id + t;
  const QString tool_tip = param.description + QStringLiteral(" (") + param_data_type + QStringLiteral(")");
  QWidget* box = ui.addFunctionGroupBox;

  auto* label = new QLabel(box);
  label->setObjectName(QStringLiteral("param_label_%1").arg(k));
  QSizePolicy label_policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  label_policy.setHorizontalStretch(0);
  label_policy.setVerticalStretch(0);
  label_policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
  arr_param_label_size_policy << label_policy;
  label->setSizePolicy(label_policy);
  label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  label->setText(param_name + QStringLiteral(" :"));
  label->setToolTip(tool_tip);
  label->setToolTipDuration(5000);
  arr_param_label << label;

  auto* combo = new QComboBox(box);
  combo->setObjectName(QStringLiteral("param_combo_%1").arg(k));
  combo->setMaximumSize(700, 16777215);
  fix_dark_mode(combo);
  QSizePolicy combo_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  combo_policy.setHeightForWidth(combo->sizePolicy().hasHeightForWidth());
  combo->setSizePolicy(combo_policy);
  combo->setEditable(true);
  combo->setToolTip(tool_tip);
  combo->setToolTipDuration(5000);
  const QString prompt = is_optional_param ? SELECT_OR_TYPE_OPTIONAL : SELECT_OR_TYPE;
  combo->addItem(prompt);
  combo->addItems(arr_column);
  combo->setCurrentText(prompt);
  combo->setProperty("Param_Name", param_name);
  connect(combo, &QComboBox::currentTextChanged, this, [this, combo](const QString& text) {
    _guarded([this, combo, text] { _on_param_combo_changed(combo, text); });
  });
  arr_param_combo << combo;

  auto* test_label = new QLabel(box);
  test_label->setObjectName(QStringLiteral("param_test_label_%1").arg(k));
  h_pref_v_fixed_size_policy.setHeightForWidth(test_label->sizePolicy().hasHeightForWidth());
  test_label->setSizePolicy(h_pref_v_fixed_size_policy);
  test_label->setVisible(ui.testFunctionCheckBox->isChecked());
  test_label->setProperty("Param_Name", param_name);
  combo->setProperty("Param_Type", param_data_type);
  const QString dynamic_name = is_dynamic_param ? record[0] : QString();
  combo->setProperty("Dynamic_Param_Name", dynamic_name);
  test_label->setProperty("Dynamic_Param_Name", dynamic_name);
  arr_param_test_label << test_label;

  ui.addFunctionGridLayout->addWidget(label, current_row, 0, 1, 1);
  ui.addFunctionGridLayout->addWidget(combo, current_row, 1, 1, 1);
  ui.addFunctionGridLayout->addWidget(test_label, current_row, 2, 1, 1);
}

void FormulaDialog::_add_function_grid_bottom_widgets() {
  int current_row = 3 + fn_param_grid_last_processed_param_id + fn_param_grid_total_dynamic_param_shown;
  ui.addFunctionGridLayout->addWidget(ui.addFunctionButtonFrame, current_row, 1, 1, 1);
  ui.addFunctionGridLayout->addWidget(ui.testFunctionButtonsFrame, current_row, 2, 1, 1);
  ++current_row;
  ui.addFunctionGridLayout->addWidget(ui.testFunctionResultLabel, current_row, 2, 1, 1);
}

// ---- parameter values and type checks

void FormulaDialog::_on_param_combo_changed(QComboBox* param_combo_box, const QString& text_in) {
  const QString param_name = param_combo_box->property("Param_Name").toString();
  const QString param_type = param_combo_box->property("Param_Type").toString();
  const QString dynamic_param_name = param_combo_box->property("Dynamic_Param_Name").toString();
  const QString text = text_in.isEmpty() ? param_combo_box->currentText() : text_in;
  QString val_to_use;
  if (has_value(text)) {
    QString type_err;
    if (arr_column.contains(text)) {
      // A row number that is not one, or lies outside the data, shows no test value: the result label says why.
      const auto row_no = _read_row_no(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel);
      const int col = df ? df->column_index(text) : -1;
      if (row_no && col >= 0 && *row_no < df->row_count() && *row_no >= -df->row_count())
        val_to_use = _get_val_formatted(df->is_null(*row_no, col) ? QVariant() : df->iat(*row_no, col));
      type_err = col >= 0 ? _check_df_param_type(param_name, df->value_type_name(col), param_type) : QString();
    } else {
      val_to_use = text;
      type_err = _check_typed_param_type(param_name, text, param_type);
    }
    ui.paramErrorLabel->setText(type_err);
    ui.paramErrorLabel->setVisible(!type_err.isEmpty());
  }
  for (QLabel* label : arr_param_test_label)
    if (label->property("Param_Name").toString() == param_name) {
      label->setText(val_to_use);
      break;
    }
  if (!dynamic_param_name.isEmpty()) {
    const int last = fn_param_grid_last_processed_param_id + fn_param_grid_total_dynamic_param_shown - 1;
    if (last >= 0 && last < arr_param_combo.size() && has_value(arr_param_combo[last]->currentText())) {
      _add_param_to_function_grid();
      _add_function_grid_bottom_widgets();
    }
  }
  _test_function();
}

QString FormulaDialog::_get_val_formatted(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      if (std::isnan(d)) return {};
      return tvx_number_format_util.format_float(d);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return tvx_number_format_util.format_int(value.toLongLong());
    case QMetaType::QString:
      return value.toString();
    default:
      return tavrixcore::value_text(value);
  }
}

// ---- call text

QString FormulaDialog::_format_argument(const QString& t, const QStringList& arr_column) {
  if (arr_column.contains(t)) return tavrixcore::FilterExpr::column_ref(t);
  QString s = t;
  while (s.startsWith(QLatin1Char('-'))) s.remove(0, 1);
  const int dot = s.indexOf(QLatin1Char('.'));
  if (dot >= 0) s.remove(dot, 1);
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!s.isEmpty() && digits.match(s).hasMatch()) return t;
  if (s.toLower() == u"true") return QStringLiteral("True");
  if (s.toLower() == u"false") return QStringLiteral("False");
  // A literal the user quoted whole stays as typed; anything else is quoted so that it stays one text.
  if (t.size() >= 2 && (t.front() == QLatin1Char('\'') || t.front() == QLatin1Char('"')) && t.back() == t.front()) {
    bool inner_quote = false;
    for (int i = 1; i < t.size() - 1; ++i)
      if (t[i] == t.front() || t[i] == QLatin1Char('\\')) inner_quote = true;
    if (!inner_quote) return t;
  }
  return tavrixcore::FilterExpr::text_literal(t);
}

std::tuple<QString, bool, QString> FormulaDialog::_build_function() const {
  if (!current_tvx_function) return {QString(), false, QString()};
  bool all_required_params_entered = true;
  QString potential_formula_name = current_tvx_function->name;
  potential_formula_name.remove(QStringLiteral("UDF_"));
  QString params;
  for (const QComboBox* combo : arr_param_combo) {
    const QString t = combo->currentText();
    const bool missing = t == SELECT_OR_TYPE;
    if (missing)
      all_required_params_entered = false;
    else if (t.isEmpty() || t == SELECT_OR_TYPE_OPTIONAL)
      continue;
    if (!params.isEmpty()) params += QStringLiteral(", ");
    if (missing) {
      params += AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER + combo->property("Param_Name").toString() +
                AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER;
      continue;
    }
    QString stem = t;
    static const QRegularExpression dropped(QStringLiteral("[ .\"':]"));
    stem.remove(dropped);
    potential_formula_name += QStringLiteral("_") + stem;
    params += _format_argument(t, arr_column);
  }
  return {current_tvx_function->name + QStringLiteral("(") + params + QStringLiteral(")"), all_required_params_entered,
          potential_formula_name};
}

void FormulaDialog::_on_add_function() {
  auto [function_code, all_required, name_stem] = _build_function();
  Q_UNUSED(all_required);
  if (function_code.isEmpty()) return;
  const QString current = ui.formulaTextEdit->toPlainText();
  if (current.isEmpty()) {
    ui.formulaTextEdit->setPlainText(function_code);
  } else {
    name_stem = ui.newColumnNameLineEdit->text() + QStringLiteral("_") + name_stem;
    const QTextCursor cursor = ui.formulaTextEdit->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString& mark = AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER;
    QString text;
    if (start == current.size()) {
      text = current + QStringLiteral(" + \n") + function_code;
    } else if (start != end) {
      text = current.left(start) + function_code + current.mid(end);
    } else {
      const int mark_start = start >= mark.size() ? current.lastIndexOf(mark, start - mark.size()) : -1;
      const int mark_end = current.indexOf(mark, start);
      if (mark_start >= 0 && mark_end >= 0)
        text = current.left(mark_start) + function_code + current.mid(mark_end + mark.size());
      else
        text = current + QStringLiteral(" + \n") + function_code;
    }
    ui.formulaTextEdit->setPlainText(text);
  }
  if (!new_column_name_edited_by_user)
    ui.newColumnNameLineEdit->setText(name_stem.left(AppDef::MAX_CHAR_LEN_FOR_GENERATED_FORMULA_NAME));
  ui.addFunctionGroupBox->hide();
  ui.searchLineEdit->setFocus();
}

// ---- instant tests

void FormulaDialog::_on_test_function_checkbox_clicked() {
  const bool was_visible = ui.testFunctionDetailsFrame->isVisible();
  ui.testFunctionDetailsFrame->setVisible(!was_visible);
  ui.testFunctionResultLabel->setVisible(!was_visible);
  for (QLabel* label : arr_param_test_label) label->setVisible(!was_visible);
  if (!was_visible) {
    ui.testFunctionCheckBox->setText(TEST_USING_ROW);
    _test_function();
  } else {
    ui.testFunctionCheckBox->setText(QStringLiteral("Test"));
  }
}

void FormulaDialog::_on_test_formula_checkbox_clicked() {
  const bool was_visible = ui.testFormulaFrame->isVisible();
  ui.testFormulaFrame->setVisible(!was_visible);
  ui.testFormulaResultLabel->setText(QStringLiteral(" "));
  if (!was_visible) {
    ui.testFormulaCheckBox->setText(TEST_USING_ROW);
    _test_formula();
  } else {
    ui.testFormulaCheckBox->setText(QStringLiteral("Test"));
  }
}

std::optional<qint64> FormulaDialog::_read_row_no(QLineEdit* row_edit, QLabel* result_label) const {
  bool ok = false;
  const qint64 row_no = row_edit->text().trimmed().toLongLong(&ok);
  if (ok) return row_no;
  result_label->setText(QStringLiteral("Row number \"%1\" is not a whole number").arg(row_edit->text()));
  return std::nullopt;
}

void FormulaDialog::_step_row(QLineEdit* row_edit, QLabel* result_label, int delta) {
  const auto row_no = _read_row_no(row_edit, result_label);
  if (!row_no) return;
  if (delta < 0 && *row_no <= 0) return;
  if (delta > 0 && *row_no + 1 >= row_count) return;
  row_edit->setText(QString::number(*row_no + delta));
}

void FormulaDialog::_on_test_function_row_no_edited() {
  // A refresh may add a repeat row: walk a copy.
  const QList<QComboBox*> combos = arr_param_combo;
  for (QComboBox* combo : combos) _on_param_combo_changed(combo);
  _test_function();
}

void FormulaDialog::_on_test_formula_row_no_edited() { _test_formula(); }

void FormulaDialog::_test_function() {
  if (!ui.testFunctionCheckBox->isChecked()) return;
  QString tested = QStringLiteral("NO_FUNC");
  const auto row_no = _read_row_no(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel);
  if (!row_no) return;
  try {
    tested = std::get<0>(_build_function());
    if (tested.isEmpty()) {
      ui.testFunctionResultLabel->setText(QString());
      return;
    }
    if (tested.contains(QLatin1String("UDF_"))) _add_used_udf_to_list(tested);
    const QVariant v = dpc.instant_eval(tested, df, *row_no, arr_used_udf, true);
    ui.testFunctionResultLabel->setText(tested + QStringLiteral(" = ") + _get_val_formatted(v));
  } catch (const std::exception& e) {
    ui.testFunctionResultLabel->setText(tested + QStringLiteral(" =\n ") + _error_text(e));
  }
}

void FormulaDialog::_test_formula() {
  if (!ui.testFormulaCheckBox->isChecked()) return;
  const QString formula = get_formula_text();
  if (formula.isEmpty()) {
    ui.testFormulaResultLabel->setText(QStringLiteral(" "));
    return;
  }
  const auto row_no = _read_row_no(ui.testFormulaUsingRowLineEdit, ui.testFormulaResultLabel);
  if (!row_no) return;
  try {
    if (formula.contains(QLatin1String("UDF_"))) _add_used_udf_to_list(formula);
    const QVariant v = dpc.instant_eval(formula, df, *row_no, arr_used_udf, true);
    ui.testFormulaResultLabel->setText(QStringLiteral(" = %1").arg(_get_val_formatted(v)));
  } catch (const std::exception& e) {
    ui.testFormulaResultLabel->setText(_error_text(e));
  }
}
