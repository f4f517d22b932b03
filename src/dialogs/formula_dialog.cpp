/*
 * Helps the user write the formula for a new column. The constructor fills a tree with built-in
 * and user-defined functions from dpc; a click or a search selects one, which becomes
 * current_tvx_function and opens the group box for adding it. The formula itself lives in
 * formulaTextEdit, where each change runs the test again. OK goes through a chain of checks and
 * questions, collects the code of the user-defined functions the formula calls, and only then
 * accepts. Most handlers run through _guarded, which turns an exception into a log entry and an
 * alert.
 */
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
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/steps/step.h"
#include "widgets/expression_message_label.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_highlighter.h"

using tavrixcore::DataPrepC;
using tavrixcore::Err;
using tavrixcore::TVXFunction;

// The import stands inside the body, so the function's text is complete without any line outside
// it.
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

// Library errors carry their own type name, which is put in front of the message. Other exceptions
// get "Error: " and their what() text, read as UTF-8.
QString FormulaDialog::_error_text(const std::exception& e) {
  if (const auto* err = dynamic_cast<const tavrixcore::Error*>(&e)) return err->type_name() + ": " + err->message();
  return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
}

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
  // Not guarded here: an unknown function category throws out of the constructor. Later handlers
  // need the tree and the highlighter this call sets up.
  _populate_function_tree();

  // The dialog also works without a data frame. There are then no columns to offer and no types to
  // check against.
  if (df) {
    arr_column = df->columns();
    row_count = df->row_count();
  }

  // Connected after the tree is filled, so the set-up above does not set off the handlers.
  _connect_formula_handlers();
  new_column_name_edited_by_user = false;

  ui.addFunctionGroupBox->hide();
  // The label has no double-click signal, so eventFilter catches the event and opens the help.
  ui.functionDescriptionLabel->installEventFilter(this);
  h_pref_v_fixed_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // The designer's template row is never used: every parameter row is built in code.
  ui.param1Label->hide();
  // Only the pointer is dropped; the hidden widget still belongs to the form and is deleted with
  // it.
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
  ui.testFunctionResultLabel->setText(QString());
  ui.testFormulaFrame->hide();
  ui.testFormulaUsingRowLineEdit->setMaximumWidth(w);
  ui.testFormulaResultLabel->setText(QStringLiteral(" "));

  message_label = new ExpressionMessageLabel(this);
  // The label goes right below the formula box, wherever the designer's layout has put that box.
  ui.verticalLayout_5->insertWidget(ui.verticalLayout_5->indexOf(ui.formulaTextEdit) + 1, message_label);

  _build_udf_editor();
  adjustSize();
}

// An exception must not escape from a slot into Qt's event loop, so slots that do real work are
// wrapped in _guarded. Cancel and the name edit only close the dialog or set a flag and are called
// directly.
void FormulaDialog::_connect_formula_handlers() {
  // Fires for mouse clicks, not for a selection made in code, which is why the search calls the
  // handler itself.
  connect(ui.functionsTreeWidget, &QTreeWidget::clicked, this,
          [this] { _guarded([this] { _on_function_selection_changed(); }); });
  connect(ui.addFunctionPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_add_function(); }); });
  connect(ui.testFunctionUsingRowLineEdit, &QLineEdit::textChanged, this,
          [this] { _guarded([this] { _on_test_function_row_no_edited(); }); });
  connect(ui.prevRowTestFuncToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel, -1); }); });
  connect(ui.nextRowTestFuncToolButton, &QToolButton::clicked, this,
          [this] { _guarded([this] { _step_row(ui.testFunctionUsingRowLineEdit, ui.testFunctionResultLabel, 1); }); });
  // textEdited reports the user's typing but not setText, so a name filled in by code does not
  // count as the user's own.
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
  connect(ui.testFunctionCheckBox, &QCheckBox::clicked, this,
          [this] { _guarded([this] { _on_test_function_checkbox_clicked(); }); });
  connect(ui.testFormulaCheckBox, &QCheckBox::clicked, this,
          [this] { _guarded([this] { _on_test_formula_checkbox_clicked(); }); });
  connect(ui.searchLineEdit, &QLineEdit::textChanged, this,
          [this] { _guarded([this] { _on_search_text_changed(); }); });
}

// Returning true ends the handling of the double click; all other events go on to the base class.
bool FormulaDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.functionDescriptionLabel && event->type() == QEvent::MouseButtonDblClick) {
    _guarded([this] { _on_formula_help(); });
    return true;
  }
  return TVXDialog::eventFilter(watched, event);
}

// Runs body and reports anything derived from std::exception instead of passing it on. What body
// changed before it threw is not undone.
void FormulaDialog::_guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Formula builder: ") + _error_text(e), true);
    alert_box.error(_error_text(e), {}, {}, {}, false, true);
  }
}

// ---- OK, Cancel and the hand-back

QString FormulaDialog::get_formula_text() const {
  QString t = ui.formulaTextEdit->toPlainText().trimmed();
  t.remove(QLatin1Char('\n'));
  return t;
}

// Brings back a rejected formula with the reason. The order counts: changing the formula text runs
// its change handler at once, so the message is set after that.
void FormulaDialog::set_retry(const QString& new_column_name, const QString& formula_text, const QString& message) {
  ui.newColumnNameLineEdit->setText(new_column_name);
  // Set by hand, because setText does not send textEdited.
  new_column_name_edited_by_user = true;
  ui.formulaTextEdit->setPlainText(formula_text);
  message_label->show_message(message);
}

// Checks in order: a formula, a name, missing parameters, whether the formula compiles, and an
// existing column of that name. Each failure or "No" returns with the dialog still open and the
// user's input kept.
void FormulaDialog::_on_ok() {
  QString t = ui.formulaTextEdit->toPlainText();
  if (t.isEmpty()) {
    // An empty box may only mean that the selected function was not added yet, so this tries to
    // add it and reads the box again.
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
  // The placeholder marks a required parameter that was left open. This is a question and not an
  // error, so the user can go on with the formula as it stands.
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
  // A formula the user chose to run with its placeholder skips the compile check, which could
  // otherwise block that choice.
  if (!t.contains(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER)) {
    // The types stand in the same order as the columns in arr_column, since both come from df;
    // without df both are empty.
    const QStringList dtypes = df ? df->value_type_names() : QStringList();
    if (const auto error = tavrixcore::LangText::formula_error(get_formula_text(), arr_column, dtypes)) {
      message_label->show_message(*error);
      ui.formulaTextEdit->setFocus();
      return;
    }
  }
  // Takes away the message of an earlier failed attempt, which may still show if a question below
  // is answered with "No".
  message_label->show_message({});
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
  // Nothing to show until a function has been selected for the first time.
  if (!current_tvx_function) return;
  DataPrepC::write_help_page();
  QDesktopServices::openUrl(QUrl(current_tvx_function->help_url));
}

void FormulaDialog::_on_final_formula_text_changed() { _test_formula(); }

void FormulaDialog::_on_new_column_name_edited() { new_column_name_edited_by_user = true; }

// Fills arr_used_udf with the code of the functions the formula calls. The list is built anew on
// each call, so a second click on OK does not add to the result of the first.
void FormulaDialog::_add_used_udf_to_list(const QString& formula_text) {
  arr_used_udf.clear();
  static const QRegularExpression re(DataPrepC::UDF_FORMULA_REGEX);
  auto it = re.globalMatch(formula_text);
  while (it.hasNext()) {
    QString name = it.next().captured(0);
    // The bracket is dropped and the name put in lower case for the lookup: "UDF_MY_SINE(" becomes
    // "udf_my_sine". A name without code is passed over.
    name.remove(QLatin1Char('('));
    const QString code = DataPrepC::get_udf_code(name.toLower());
    if (!code.isEmpty()) arr_used_udf << code;
  }
}

// ---- catalogue tree and search

void FormulaDialog::_populate_function_tree() {
  // Refreshes the user-defined functions before the tree is built from them.
  dpc.populate_arr_udf_related();
  auto* tree = ui.functionsTreeWidget;
  // Deletes the old items, so the category pointers are stale until they are assigned again below.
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
  // Adds one row with the name in upper case and the description on a single line, and notes the
  // name for the highlighter. The search reads both columns.
  auto add = [&names](QTreeWidgetItem* parent, const TVXFunction& f) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, f.name.toUpper());
    QString description = f.description;
    item->setText(1, description.replace(QLatin1Char('\n'), QStringLiteral("  ")));
    names << f.name.toUpper();
  };
  // Pairs the catalogue's category codes with their tree items. The codes differ from the captions
  // in places: "DATETIME" is shown as "DATE TIME".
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
    // A new category needs an entry in the list above. Without one the build stops here, with the
    // tree half filled and the previous highlighter still in place.
    if (!parent) throw tavrixcore::Error(QStringLiteral("Unknown function category %1").arg(f.category));
    add(parent, f);
  }
  for (const TVXFunction& f : dpc.arr_udf) {
    // Functions marked as deleted stay in the list but are not offered, neither in the tree nor to
    // the highlighter.
    if (f.category == QLatin1String("DELETED")) continue;
    if (f.category != QLatin1String("UDF"))
      throw tavrixcore::Error(QStringLiteral("Unknown function category %1").arg(f.category));
    add(cat_udf_tree_item, f);
  }
  // The highlighter gets its names when it is created, so a changed function list needs a new one.
  // The old one goes first, so that two never format the same document.
  delete highlighter;
  highlighter = new TVXHighlighter(ui.formulaTextEdit->document(), true, names);
  tree->resizeColumnToContents(0);
}

// Opens the group box for the selected function, or hides it together with the UDF buttons when
// the selection is not exactly one function row.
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
  // An item without a parent is a category heading.
  if (!c) return hide_all();
  QString code = c->text(0);
  bool is_udf = false;
  // Turns the caption back into the catalogue's code, the reverse of the pairing in
  // _populate_function_tree. A changed caption must be changed in both places.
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
      // The row holds the name in upper case and the comparison minds case, so a catalogue name
      // has to be in upper case to be found.
      if (f.category == code && f.name == s->text(0)) {
        ui.addFunctionGroupBox->show();
        // The parameter grid is built for the current function, so this is set before the grid is
        // filled.
        current_tvx_function = f;
        _populate_add_function_grid();
      }
    }
  // True only when both function lists are empty; the buttons then stay as they are.
  if (!examined) return;
  ui.editUDFPushButton->setVisible(is_udf);
  ui.deleteUDFPushButton->setVisible(is_udf);
}

// Lists the parameters for display. Each entry holds name, type and description in that order, and
// value() gives an empty text for one that is absent. The name may carry marks: "*" for a repeated
// parameter and "!" for a required one. "!n" with "Integer" and "count" gives "n: count
// (Integer)"; without the mark, "n: (optional) count (Integer)".
QString FormulaDialog::_get_function_details(const TVXFunction& f) {
  QString p;
  for (const QStringList& param : f.arr_param) {
    QString n = param.value(0);
    // Handled before "!", so "*!x" ends as "x[1..n]" and required. In the order "!*x" the star
    // would not be recognised.
    if (n.startsWith(QLatin1Char('*'))) n = n.remove(QLatin1Char('*')) + QStringLiteral("[1..n]");
    QString optional_mark = QStringLiteral("(optional) ");
    if (n.startsWith(QLatin1Char('!'))) {
      n.remove(QLatin1Char('!'));
      optional_mark.clear();
    }
    // One arg call with all the texts fills the places in a single pass, so a "%1" inside a
    // description is left alone.
    p += QStringLiteral("%1: %2%3 (%4)\n").arg(n, optional_mark, param.value(2), param.value(1));
  }
  if (p.isEmpty()) p = QStringLiteral("None");
  return QStringLiteral("%1  \nReturn Type: %2\n\nParameters:\n%3").arg(f.description, f.return_type, p);
}

// Returns the category and child index of the best match, or -1 for both. Names and descriptions
// are scored separately and the first of equal scores wins. Each category is collapsed as it is
// visited, so only the caller's choice is open after a full pass.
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
        // A practically perfect name match ends the search; categories further down keep their
        // expanded state.
        if (best_name > 0.99) return name_pos;
      }
      if (desc_score > best_desc) {
        best_desc = desc_score;
        desc_pos = {i, j};
      }
    }
  }
  // It is enough for one of the scores to reach 0.6.
  if (best_name < 0.6 && best_desc < 0.6) return {-1, -1};
  // Names weigh 1.2 times as much: name 0.7 against description 0.8 is 0.84 to 0.8 and the name
  // wins, while 0.6 against 0.75 is 0.72 to 0.75 and the description wins.
  return best_name * 1.2 > best_desc ? name_pos : desc_pos;
}

void FormulaDialog::_on_search_text_changed() {
  const QString k = ui.searchLineEdit->text().toLower();
  // One or two letters would match almost anything, so the tree is left as it is until there are
  // three.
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
    // Selecting in code sends no click, so the details have to be opened from here.
    _on_function_selection_changed();
  } else {
    tree->clearSelection();
  }
}

// ---- parameter type checks

namespace {

// The warning for a parameter given another type than it expects; none when nothing was found wrong.
QString type_warning(const QString& param_name, const QString& expected_type, const QString& provided) {
  // Lets the checks below pass their finding on without asking first whether there is one.
  if (provided.isEmpty()) return {};
  return QStringLiteral(
             "Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was provided [%3] \n "
             "Function might fail")
      .arg(param_name, expected_type, provided);
}

}  // namespace

// Compares a column's type with what a parameter expects and returns a warning, or an empty text
// when it fits or cannot be judged. The expected type may name several families, so each is looked
// for with contains. Whole numbers are also accepted for "Decimal", but a float column given for
// "Integer" is reported as Decimal.
QString FormulaDialog::_check_df_param_type(const QString& param_name, const QString& dtype,
                                            const QString& expected_type) {
  try {
    if (expected_type.contains(QLatin1String("Any"))) return {};
    const auto type = tavrixcore::ValueType::of_known_name(dtype);
    if (!type) return {};
    QString provided;
    // Unsigned integers belong to no family here.
    if (type->is_integer() && !tavrixcore::dtype_is_unsigned(type->dtype)) {
      if (!expected_type.contains(QLatin1String("Integer")) && !expected_type.contains(QLatin1String("Decimal")))
        provided = QStringLiteral("Integer (%1)").arg(dtype);
    } else if (type->is_float()) {
      if (!expected_type.contains(QLatin1String("Decimal"))) provided = QStringLiteral("Decimal (%1)").arg(dtype);
    } else if (type->decimal) {
      if (!expected_type.contains(QLatin1String("Decimal"))) provided = QStringLiteral("Decimal (exact)");
    } else if (type->dtype == tavrixcore::DType::OBJECT) {
      if (!expected_type.contains(QLatin1String("Text"))) provided = QStringLiteral("Text");
    } else if (type->is_bool()) {
      if (!expected_type.contains(QLatin1String("Boolean"))) provided = QStringLiteral("Boolean");
    } else if (type->is_date()) {
      if (!expected_type.contains(QLatin1String("DateTime"))) provided = QStringLiteral("Date Time (%1)").arg(dtype);
    }
    return type_warning(param_name, expected_type, provided);
  } catch (const std::exception&) {
    // The check is only a hint, so a failure in it is logged and must not keep the user from
    // building the formula.
    logger().error(QStringLiteral("Can't verify dataframe type"), true);
    return {};
  }
}

// Does the same for a typed value, whose type is guessed from its text: number first, then
// Boolean, date and time, and last plain text. Because of that order "2024" is an Integer and not
// a date.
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
      // Only text without a fraction or exponent is read as whole: "3" is an Integer, "3.0" a
      // Decimal.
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
      // "true" is also fine as a text, as is a date further down. Numbers get no such allowance
      // and are reported when only "Text" is expected.
      if (!expected_type.contains(QLatin1String("Boolean")) && !expected_type.contains(QLatin1String("Text")))
        provided = QStringLiteral("Boolean");
    } else if (tavrixcore::LangText::is_date_time(typed_text.trimmed())) {
      if (!expected_type.contains(QLatin1String("DateTime")) && !expected_type.contains(QLatin1String("Text")))
        provided = QStringLiteral("Date Time");
    } else if (!expected_type.contains(QLatin1String("Text"))) {
      provided = QStringLiteral("Text");
    }
    return type_warning(param_name, expected_type, provided);
  } catch (const std::exception&) {
    logger().error(QStringLiteral("Can't verify entered value type"), true);
    return {};
  }
}
