#include "dialogs/formula_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/dataprep/script_namespace.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_highlighter.h"

using tavrixcore::DataPrepC;
using tavrixcore::Err;
using tavrixcore::TVXFunction;

const QString FormulaDialog::UDF_TEMPLATE = QStringLiteral(
    "def udf_my_sine(some_number: float) -> float:\n"
    "    \"\"\"\n"
    "    (Optional) Describe what the UDF does here\n"
    "    :param some_number: The number to calculate Sine of\n"
    "    :return: Sine of given number\n"
    "    \"\"\"\n"
    "    import math\n"
    "\n"
    "    return math.sin(some_number)");

const QString FormulaDialog::UDF_GUIDANCE_TEXT = QStringLiteral(
    "Although you can code old school Python functions like: \n\ndef udf_my_function(i, j, k):\n\n"
    "We recommended you to define data types of parameters and the return value\n"
    "These are then used to hint the user for compatible types.\n\nSample:\n\n"
    "udf_xyz(i: int, j: float, k: bool) -> int:\n\n"
    "Supported types are:  int  float  str  bool  datetime\n\n"
    "For the rest of the types, you can leave data type empty (old school / dynamic)");

namespace {

const QString TEST_USING_ROW = QStringLiteral("Test using row #");

bool has_value(const QString& text) {
  return !text.isEmpty() && text != FormulaDialog::SELECT_OR_TYPE && text != FormulaDialog::SELECT_OR_TYPE_OPTIONAL;
}

QString error_text(const std::exception& e) {
  if (const auto* err = dynamic_cast<const tavrixcore::Error*>(&e)) return err->type_name() + ": " + err->message();
  return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
}

// A busy cursor while user code runs (each run is bounded by the UDF time-out).
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// ---- construction

FormulaDialog::FormulaDialog(QWidget* parent, std::shared_ptr<const tavrixcore::DataFrame> df_in)
    : TVXDialog(parent), df(std::move(df_in)) {
  ui.setupUi(this);
  setWindowIcon(icons().formula_icon());
  change_font_size(ui.addFunctionGroupBox, {.weight = QFont::Medium});
  change_font_size(ui.paramErrorLabel, {.weight = QFont::Bold});
  change_font_size(ui.formulaTextEdit, {.increment_size = 3, .family = QStringLiteral("Courier New")});
  ui.functionsTreeWidget->setStyleSheet(QStringLiteral("QTreeWidget::item { padding: 2px 0; }"));

  ui.functionsTreeWidget->clear();
  _populate_function_tree();

  if (df) {
    arr_column = df->columns();
    row_count = df->row_count();
  }

  connect(ui.functionsTreeWidget, &QTreeWidget::clicked, this,
          [this] { _guarded([this] { _on_function_selection_changed(); }); });
  connect(ui.addFunctionPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_add_function(); }); });
  connect(ui.testFunctionUsingRowLineEdit, &QLineEdit::textChanged, this,
          [this] { _guarded([this] { _on_test_function_row_no_edited(); }); });
  connect(ui.prevRowTestFuncToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel, -1); }); });
  connect(ui.nextRowTestFuncToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel, 1); }); });
  new_column_name_edited_by_user = false;
  connect(ui.newColumnNameLineEdit, &QLineEdit::textEdited, this, [this] { _on_new_column_name_edited(); });
  connect(ui.testFormulaUsingRowLineEdit, &QLineEdit::textChanged, this,
          [this] { _guarded([this] { _on_test_formula_row_no_edited(); }); });
  connect(ui.prevRowTestFormulaToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFormulaUsingRowLineEdit, ui.testFormulaResultLabel, -1); }); });
  connect(ui.nextRowTestFormulaToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFormulaUsingRowLineEdit, ui.testFormulaResultLabel, 1); }); });
  connect(ui.formulaTextEdit, &QTextEdit::textChanged, this,
          [this] { _guarded([this] { _on_final_formula_text_changed(); }); });
  connect(ui.cancelPushButton, &QPushButton::clicked, this, [this] { _on_cancel(); });
  connect(ui.okPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_ok(); }); });

  ui.addFunctionGroupBox->hide();
  ui.functionDescriptionLabel->installEventFilter(this);
  h_pref_v_fixed_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // The designer's template row is never used: every parameter row is built in code.
  ui.param1Label->hide();
  ui.param1Label = nullptr;
  ui.param1ComboBox->hide();
  ui.param1ComboBox = nullptr;
  ui.paramTest1LineEdit->hide();
  ui.paramTest1LineEdit = nullptr;
  ui.paramErrorLabel->hide();
  ui.testFunctionDetailsFrame->hide();
  ui.testFunctionResultLabel->hide();

  // Room for one more digit than the row count has.
  const int w = QFontMetrics(ui.testFunctionUsingRowLineEdit->font())
                    .horizontalAdvance(QString::number(row_count) + QStringLiteral("0"));
  ui.testFunctionUsingRowLineEdit->setMaximumWidth(w);
  connect(ui.testFunctionCheckBox, &QCheckBox::clicked, this,
          [this] { _guarded([this] { _on_test_function_checkbox_clicked(); }); });
  ui.testFunctionResultLabel->setText(QString());
  ui.testFormulaFrame->hide();
  ui.testFormulaUsingRowLineEdit->setMaximumWidth(w);
  connect(ui.testFormulaCheckBox, &QCheckBox::clicked, this,
          [this] { _guarded([this] { _on_test_formula_checkbox_clicked(); }); });
  ui.testFormulaResultLabel->setText(QStringLiteral(" "));
  connect(ui.searchLineEdit, &QLineEdit::textChanged, this,
          [this] { _guarded([this] { _on_search_text_changed(); }); });

  udf_code_text_edit = new TVXCodeTextEdit(ui.codePlaceholderFrame, true);
  udf_code_text_edit->setObjectName(QStringLiteral("udf_code_text_edit"));
  code_box_layout = new QHBoxLayout(ui.codePlaceholderFrame);
  code_box_layout->setObjectName(QStringLiteral("code_box_layout"));
  code_box_layout->setContentsMargins(0, 0, 0, 0);
  code_box_layout->addWidget(udf_code_text_edit);
  ui.udfTestResultLabel->setText(UDF_GUIDANCE_TEXT);

  ui.udfGroupBox->hide();
  connect(ui.addUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_add_udf(); }); });
  connect(ui.editUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_edit_udf(); }); });
  connect(ui.deleteUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_delete_udf(); }); });
  connect(ui.registerUDFPushButton, &QPushButton::clicked, this,
          [this] { _guarded([this] { _on_register_or_update_udf(); }); });
  connect(ui.ignoreUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_ignore_udf(); }); });
  connect(ui.runUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_run_udf(); }); });
  ui.editUDFPushButton->hide();
  ui.deleteUDFPushButton->hide();
  edit_udf_mode = false;
  adjustSize();
}

bool FormulaDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.functionDescriptionLabel && event->type() == QEvent::MouseButtonDblClick) {
    _guarded([this] { _on_formula_help(); });
    return true;
  }
  return TVXDialog::eventFilter(watched, event);
}

void FormulaDialog::_guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Formula builder: ") + error_text(e), true);
    alert_box.error(error_text(e), {}, {}, {}, false, true);
  }
}

// ---- OK, Cancel and the hand-back

QString FormulaDialog::get_formula_text() const {
  QString t = ui.formulaTextEdit->toPlainText().trimmed();
  t.remove(QLatin1Char('\n'));
  return t;
}

void FormulaDialog::_on_ok() {
  QString t = ui.formulaTextEdit->toPlainText();
  if (t.isEmpty()) {
    _on_add_function();
    t = ui.formulaTextEdit->toPlainText();
    if (t.isEmpty()) {
      alert_box.error(QStringLiteral("There is no formula to add.\nPlease add functions to build the formula or"
                                     "type one inside the final formula text box."),
                      {}, {}, {}, false, true);
      return;
    }
  }
  if (ui.newColumnNameLineEdit->text().isEmpty()) {
    alert_box.error(QStringLiteral("Please enter a new column name for the formula."), {}, {}, {}, false, true);
    return;
  }
  if (t.contains(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER)) {
    const QString msg =
        QStringLiteral(
            "Looks like a required parameter is missing.Your formula will probably fail.\n\nYou can do one of the "
            "following to replace the missing parameter(s) shown between %1\n\n1) Manually type a fixed value\n2) "
            "Replace with a column, col[column name]\n3) Click on the missing parameter name and then click to add "
            "another function which will automatically replace\n\nWould you like to try running the formula as-is "
            "anyways?")
            .arg(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER);
    if (alert_box.question(msg, {}, QStringLiteral("Required parameter is missing"), {}, alert_box.Yes | alert_box.No,
                           alert_box.Yes) != alert_box.Yes)
      return;
  }
  const QString name = ui.newColumnNameLineEdit->text();
  if (df && df->columns().contains(name)) {
    if (alert_box.question(QStringLiteral("%1 column already exists. Overwrite with formula result?").arg(name), {},
                           QStringLiteral("Overwrite column"), {}, alert_box.Yes | alert_box.No,
                           alert_box.Yes) != alert_box.Yes)
      return;
  }
  // A step never carries code that its formula does not call.
  if (t.contains(QLatin1String("UDF_")))
    _add_used_udf_to_list(t);
  else
    arr_used_udf.clear();
  accept();
}

void FormulaDialog::_on_cancel() { reject(); }

void FormulaDialog::_on_formula_help() {
  if (!current_tvx_function) return;
  DataPrepC::write_help_page();
  QDesktopServices::openUrl(QUrl(current_tvx_function->help_url));
}

void FormulaDialog::_on_final_formula_text_changed() { _test_formula(); }

void FormulaDialog::_on_new_column_name_edited() { new_column_name_edited_by_user = true; }

void FormulaDialog::_add_used_udf_to_list(const QString& formula_text) {
  arr_used_udf.clear();
  static const QRegularExpression re(DataPrepC::UDF_FORMULA_REGEX);
  auto it = re.globalMatch(formula_text);
  while (it.hasNext()) {
    QString name = it.next().captured(0);
    name.remove(QLatin1Char('('));
    const QString code = DataPrepC::get_udf_code(name.toLower());
    if (!code.isEmpty()) arr_used_udf << code;
  }
}

// ---- catalogue tree and search

void FormulaDialog::_populate_function_tree() {
  dpc.populate_arr_udf_related();
  auto* tree = ui.functionsTreeWidget;
  tree->clear();
  auto category = [tree](const QString& text, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setIcon(0, icon);
    return item;
  };
  auto& ic = icons();
  cat_math_tree_item = category(QStringLiteral("MATH"), ic.formula_math_icon());
  cat_text_tree_item = category(QStringLiteral("TEXT"), ic.formula_text_icon());
  cat_statistics_tree_item = category(QStringLiteral("STATISTICS"), ic.formula_statistics_icon());
  cat_datetime_tree_item = category(QStringLiteral("DATE TIME"), ic.formula_datetime_icon());
  cat_logic_tree_item = category(QStringLiteral("LOGIC"), ic.formula_logic_icon());
  cat_udf_tree_item = category(QStringLiteral("USER DEFINED (UDF)"), ic.formula_udf_icon());

  QStringList names;
  auto add = [&names](QTreeWidgetItem* parent, const TVXFunction& f) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, f.name.toUpper());
    QString description = f.description;
    item->setText(1, description.replace(QLatin1Char('\n'), QStringLiteral("  ")));
    names << f.name.toUpper();
  };
  const QList<std::pair<QString, QTreeWidgetItem*>> builtin{{QStringLiteral("MATH"), cat_math_tree_item},
                                                            {QStringLiteral("TEXT"), cat_text_tree_item},
                                                            {QStringLiteral("STATISTICS"), cat_statistics_tree_item},
                                                            {QStringLiteral("DATETIME"), cat_datetime_tree_item},
                                                            {QStringLiteral("LOGIC"), cat_logic_tree_item}};
  for (const TVXFunction& f : dpc.arr_f) {
    QTreeWidgetItem* parent = nullptr;
    for (const auto& [code, item] : builtin)
      if (f.category == code) {
        parent = item;
        break;
      }
    if (!parent) throw tavrixcore::Error(QStringLiteral("Unknown function category %1").arg(f.category));
    add(parent, f);
  }
  for (const TVXFunction& f : dpc.arr_udf) {
    if (f.category == QLatin1String("DELETED")) continue;
    if (f.category != QLatin1String("UDF"))
      throw tavrixcore::Error(QStringLiteral("Unknown function category %1").arg(f.category));
    add(cat_udf_tree_item, f);
  }
  delete highlighter;
  highlighter = new TVXHighlighter(ui.formulaTextEdit->document(), true, names);
  tree->resizeColumnToContents(0);
}

void FormulaDialog::_on_function_selection_changed() {
  ui.paramErrorLabel->hide();
  const auto selected = ui.functionsTreeWidget->selectedItems();
  auto hide_all = [this] {
    ui.editUDFPushButton->hide();
    ui.deleteUDFPushButton->hide();
    ui.addFunctionGroupBox->hide();
  };
  if (selected.size() != 1) return hide_all();
  QTreeWidgetItem* s = selected.first();
  QTreeWidgetItem* c = s->parent();
  if (!c) return hide_all();
  QString code = c->text(0);
  bool is_udf = false;
  if (code == QLatin1String("USER DEFINED (UDF)")) {
    code = QStringLiteral("UDF");
    is_udf = true;
  } else if (code == QLatin1String("DATE TIME")) {
    code = QStringLiteral("DATETIME");
  }
  bool examined = false;
  for (const auto* list : {&dpc.arr_f, &dpc.arr_udf})
    for (const TVXFunction& f : *list) {
      examined = true;
      if (f.category == code && f.name == s->text(0)) {
        ui.addFunctionGroupBox->show();
        current_tvx_function = f;
        _populate_add_function_grid();
      }
    }
  if (!examined) return;
  ui.editUDFPushButton->setVisible(is_udf);
  ui.deleteUDFPushButton->setVisible(is_udf);
}

QString FormulaDialog::_get_function_details(const TVXFunction& f) {
  QString p;
  for (const QStringList& param : f.arr_param) {
    QString n = param.value(0);
    if (n.startsWith(QLatin1Char('*'))) n = n.remove(QLatin1Char('*')) + QStringLiteral("[1..n]");
    QString optional_mark = QStringLiteral("(optional) ");
    if (n.startsWith(QLatin1Char('!'))) {
      n.remove(QLatin1Char('!'));
      optional_mark.clear();
    }
    p += QStringLiteral("%1: %2%3 (%4)\n").arg(n, optional_mark, param.value(2), param.value(1));
  }
  if (p.isEmpty()) p = QStringLiteral("None");
  return QStringLiteral("%1  \nReturn Type: %2\n\nParameters:\n%3").arg(f.description, f.return_type, p);
}

std::pair<int, int> FormulaDialog::_find_closest_match_in_function_tree(const QString& k) {
  double best_name = 0.0, best_desc = 0.0;
  std::pair<int, int> name_pos{-1, -1}, desc_pos{-1, -1};
  auto* tree = ui.functionsTreeWidget;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* cat = tree->topLevelItem(i);
    cat->setExpanded(false);
    for (int j = 0; j < cat->childCount(); ++j) {
      const double name_score = TextUtil::fuzzy_search_multi_word(k, cat->child(j)->text(0).toLower());
      const double desc_score = TextUtil::fuzzy_search_multi_word(k, cat->child(j)->text(1).toLower());
      if (name_score > best_name) {
        best_name = name_score;
        name_pos = {i, j};
        if (best_name > 0.99) return name_pos;
      }
      if (desc_score > best_desc) {
        best_desc = desc_score;
        desc_pos = {i, j};
      }
    }
  }
  if (best_name < 0.6 && best_desc < 0.6) return {-1, -1};
  return best_name * 1.2 > best_desc ? name_pos : desc_pos;
}

void FormulaDialog::_on_search_text_changed() {
  const QString k = ui.searchLineEdit->text().toLower();
  if (k.size() < 3) return;
  const auto [i, j] = _find_closest_match_in_function_tree(k);
  auto* tree = ui.functionsTreeWidget;
  if (i > -1 && j > -1) {
    QTreeWidgetItem* c = tree->topLevelItem(i);
    QTreeWidgetItem* s = c->child(j);
    tree->clearSelection();
    c->setExpanded(true);
    s->setSelected(true);
    tree->setCurrentItem(s);
    tree->scrollToItem(s);
    _on_function_selection_changed();
  } else {
    tree->clearSelection();
  }
}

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
  QString param_name = record[0];
  const QString param_data_type = record[1];
  const QString param_description = record[2];
  const int k = id + t;
  const bool is_dynamic_param = param_name.startsWith(QLatin1Char('*'));
  if (is_dynamic_param) {
    param_name.remove(QLatin1Char('*'));
    param_name += QStringLiteral(" ") + QString::number(t + 1);
    fn_param_grid_total_dynamic_param_shown = t + 1;
  }
  bool is_optional_param = true;
  if (param_name.startsWith(QLatin1Char('!'))) {
    is_optional_param = false;
    param_name.remove(QLatin1Char('!'));
  }
  const QString tool_tip = param_description + QStringLiteral(" (") + param_data_type + QStringLiteral(")");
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
      type_err = col >= 0 ? _check_df_param_type(param_name, df->dtype_name(col), param_type) : QString();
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

QString FormulaDialog::_check_df_param_type(const QString& param_name, const QString& dtype,
                                            const QString& expected_type) {
  try {
    if (expected_type.contains(QLatin1String("Any"))) return {};
    static const QStringList ints{"int64", "int32", "int8", "int16"};
    static const QStringList floats{"float64", "float32"};
    QString provided;
    if (ints.contains(dtype)) {
      if (!expected_type.contains(QLatin1String("Integer")) && !expected_type.contains(QLatin1String("Decimal")))
        provided = QStringLiteral("Integer (%1)").arg(dtype);
    } else if (floats.contains(dtype)) {
      if (!expected_type.contains(QLatin1String("Decimal"))) provided = QStringLiteral("Decimal (%1)").arg(dtype);
    } else if (dtype == QLatin1String("object")) {
      if (!expected_type.contains(QLatin1String("Text"))) provided = QStringLiteral("Text");
    } else if (dtype == QLatin1String("bool")) {
      if (!expected_type.contains(QLatin1String("Boolean"))) provided = QStringLiteral("Boolean");
    } else if (dtype.startsWith(QLatin1String("datetime64"))) {
      if (!expected_type.contains(QLatin1String("DateTime"))) provided = QStringLiteral("Date Time (%1)").arg(dtype);
    }
    if (provided.isEmpty()) return {};
    return QStringLiteral(
               "Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was provided [%3] \n "
               "Function might fail")
        .arg(param_name, expected_type, provided);
  } catch (const std::exception&) {
    logger().error(QStringLiteral("Can't verify dataframe type"), true);
    return {};
  }
}

QString FormulaDialog::_check_typed_param_type(const QString& param_name, const QString& typed_text,
                                               const QString& expected_type) {
  try {
    if (typed_text.isEmpty() || expected_type.contains(QLatin1String("Any"))) return {};
    QString provided;
    bool is_float = false;
    const double float_num = typed_text.trimmed().toDouble(&is_float);
    const QString lower = typed_text.trimmed().toLower();
    const bool special = lower == u"nan" || lower == u"inf" || lower == u"-inf" || lower == u"+inf" ||
                         lower == u"infinity" || lower == u"-infinity";
    if (is_float || special) {
      bool int_ok = false;
      const qint64 whole = typed_text.trimmed().toLongLong(&int_ok);
      // Equal only when the double holds the whole number exactly (2^53 + 1 does not fit).
      const bool is_integer = int_ok && is_float && std::abs(float_num) < 9.2e18 && qint64(float_num) == whole;
      if (is_integer) {
        if (!expected_type.contains(QLatin1String("Integer")) && !expected_type.contains(QLatin1String("Decimal")))
          provided = QStringLiteral("Integer");
      } else if (!expected_type.contains(QLatin1String("Decimal"))) {
        provided = QStringLiteral("Decimal");
      }
    } else if (lower == u"true" || lower == u"false") {
      if (!expected_type.contains(QLatin1String("Boolean")) && !expected_type.contains(QLatin1String("Text")))
        provided = QStringLiteral("Boolean");
    } else if (tavrixcore::LangText::is_date_time(typed_text.trimmed())) {
      if (!expected_type.contains(QLatin1String("DateTime")) && !expected_type.contains(QLatin1String("Text")))
        provided = QStringLiteral("Date Time");
    } else if (!expected_type.contains(QLatin1String("Text"))) {
      provided = QStringLiteral("Text");
    }
    if (provided.isEmpty()) return {};
    return QStringLiteral(
               "Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was provided [%3] \n "
               "Function might fail")
        .arg(param_name, expected_type, provided);
  } catch (const std::exception&) {
    logger().error(QStringLiteral("Can't verify entered value type"), true);
    return {};
  }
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
    ui.testFunctionResultLabel->setText(tested + QStringLiteral(" =\n ") + error_text(e));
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
    ui.testFormulaResultLabel->setText(error_text(e));
  }
}

// ---- UDF editor

void FormulaDialog::_toggle_udf_editing_mode(bool v) {
  ui.udfGroupBox->setVisible(v);
  ui.searchFrame->setVisible(!v);
  ui.functionsTreeWidget->setVisible(!v);
  if (v) ui.addFunctionGroupBox->hide();
  ui.finalFormulaGroupBox->setVisible(!v);
  ui.addUDFPushButton->setVisible(!v);
  if (v) {
    ui.editUDFPushButton->hide();
    ui.deleteUDFPushButton->hide();
  }
  ui.okPushButton->setVisible(!v);
}

void FormulaDialog::_on_add_udf() {
  udf_code_text_edit->setPlainText(UDF_TEMPLATE);
  edit_udf_mode = false;
  _toggle_udf_editing_mode(true);
}

void FormulaDialog::_on_edit_udf() {
  edit_udf_mode = true;
  if (!current_tvx_function) return;
  QString code;
  for (const TVXFunction& f : dpc.arr_udf)
    if (f.category == current_tvx_function->category && f.name == current_tvx_function->name) {
      code = DataPrepC::get_udf_code(f.name);
      break;
    }
  if (code.isEmpty()) return;
  udf_code_text_edit->setPlainText(code);
  _toggle_udf_editing_mode(true);
}

void FormulaDialog::_on_delete_udf() {
  if (!current_tvx_function) return;
  const QString name = current_tvx_function->name;
  if (alert_box.question(
          QStringLiteral("Are you sure that you want to delete the below User Defined Function?\n") + name + ".", {},
          QStringLiteral("Confirm deleting UDF"), {}, alert_box.Yes | alert_box.No, alert_box.No) != alert_box.Yes)
    return;
  bool deleted = false;
  try {
    deleted = DataPrepC::delete_udf(name);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not delete UDF ") + name + ": " + error_text(e), true);
  }
  if (deleted)
    alert_box.information(QStringLiteral("UDF ") + name + QStringLiteral("() has been deleted"));
  else
    alert_box.information(QStringLiteral("Could not delete UDF ") + name +
                          QStringLiteral("(). \n\nPlease try to close and re-open formula dialog."));
}

bool FormulaDialog::_exec_and_validate_udf(const QString& code) {
  try {
    tavrixcore::script_namespace_glbl().exec(code);
    const QString reason = DataPrepC::validate_udf(code);
    if (!reason.isEmpty()) {
      ui.udfTestResultLabel->setText(QStringLiteral("Error: ") + reason);
      return false;
    }
    return true;
  } catch (const tavrixcore::OperationError& e) {
    // No usable interpreter: its answer, and nothing else.
    ui.udfTestResultLabel->setText(e.message());
    return false;
  } catch (const std::exception&) {
    _highlight_error(code, Err::get_err_traceback());
    return false;
  }
}

void FormulaDialog::_on_run_udf() {
  BusyCursor busy;
  const QString code = udf_code_text_edit->toPlainText();
  const QString expression = ui.testUDFLineEdit->text();
  if (!_exec_and_validate_udf(code)) return;
  QString result;
  if (expression.isEmpty()) {
    result = QStringLiteral(
        "Error: Please enter the name of your udf and the parameters to test with. \nSuch as: udf_abc(123)");
  } else {
    try {
      result = tavrixcore::script_namespace_glbl().eval_text(expression);
    } catch (const tavrixcore::OperationError& e) {
      result = e.message();
    } catch (const std::exception&) {
      result = QStringLiteral("Error in your test code: \n") + Err::get_err_traceback();
    }
  }
  ui.udfTestResultLabel->setText(result);
}

void FormulaDialog::_on_register_or_update_udf() {
  const QString code = udf_code_text_edit->toPlainText();
  {
    BusyCursor busy;
    if (!_exec_and_validate_udf(code)) return;
  }
  const QString name = tavrixcore::Step::get_method_name_in_code(code);
  if (name.isEmpty()) return;
  if (name != name.toLower()) {
    ui.udfTestResultLabel->setText(QStringLiteral("UDF name must bu all small letters. E.g. ") + name.toLower());
    return;
  }
  if (!edit_udf_mode && !DataPrepC::get_udf_code(name).isEmpty()) {
    if (alert_box.question(name.toUpper() + QStringLiteral(" already exists.\nWould you like to overwrite?"), {},
                           QStringLiteral("Overwrite UDF?"), {}, alert_box.Yes | alert_box.No,
                           alert_box.No) != alert_box.Yes)
      return;
  }
  bool saved = false;
  QString failure;
  try {
    const tavrixcore::OPResult r = DataPrepC::save_udf(name, code);
    saved = r.success;
    failure = r.msg;
  } catch (const std::exception& e) {
    failure = tavrixcore::Err::current_exception_user_text();
    if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
  }
  if (!saved) {
    const QString msg = QStringLiteral("Could not save UDF ") + name.toUpper() + QStringLiteral("(): ") + failure;
    ui.udfTestResultLabel->setText(msg);
    alert_box.error(msg, {}, {}, {}, false, true);
    return;
  }
  alert_box.information(name.toUpper() + QStringLiteral("() has been saved."), {}, QStringLiteral("UDF Saved"));
  _populate_function_tree();
  ui.editUDFPushButton->hide();
  ui.deleteUDFPushButton->hide();
  _toggle_udf_editing_mode(false);
}

void FormulaDialog::_on_ignore_udf() { _toggle_udf_editing_mode(false); }

void FormulaDialog::_highlight_error(const QString& udf_code, const QString& err_details) {
  ui.udfTestResultLabel->setText(err_details);
  try {
    const int at = err_details.indexOf(QLatin1String("line "));
    if (at < 0) return;
    const int close = err_details.indexOf(QLatin1Char(')'), at);
    if (close < 0) return;
    bool ok = false;
    const int line = err_details.mid(at + 5, close - at - 5).trimmed().toInt(&ok);
    if (!ok) return;
    QTextDocument* doc = udf_code_text_edit->document();
    const int last_pos = doc->characterCount() - 1;
    const QTextBlock block = doc->findBlockByLineNumber(line - 1);
    QTextCursor cursor(doc);
    cursor.setPosition(std::clamp(block.isValid() ? block.position() : 0, 0, last_pos));
    const QTextBlock next = doc->findBlockByLineNumber(line);
    const int end = next.isValid() && next.position() > 0 ? next.position() - 1 : int(udf_code.size());
    cursor.setPosition(std::clamp(end, 0, last_pos), QTextCursor::KeepAnchor);
    udf_code_text_edit->setTextCursor(cursor);
  } catch (const std::exception&) {
  }
}
