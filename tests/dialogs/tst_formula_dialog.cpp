// The formula builder as the user works it over a small worksheet: type checks, call texts (evaluated to show that
// awkward names and values keep their meaning), search, row tests, OK's checks and the UDF editor.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/formula_dialog.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/dataprep/script_namespace.h"
#include "tavrixcore/dataprep/udf_store.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/python/python_session.h"
#include "widgets/expression_message_label.h"
#include "widgets/tvx_code_text_edit.h"

using namespace tavrixcore;

namespace {

// n: integers, price: decimals, name: texts, day: dates, "a]b" and "Unit Price": awkward column names.
std::shared_ptr<const DataFrame> fixture() {
  // Three rows, numbered 0 to 2. Tests read exact cells from them, such as n = 2 and price = 3.5
  // in row 1, and the range 0..2 appears in expected error texts, so adding or reordering rows
  // breaks those expectations.
  return DataFrame::read_csv_text(
      "n,price,name,day,a]b,Unit Price\n"
      "1,2.5,it's,2024-01-31,x]y,10\n"
      "2,3.5,bob,2024-02-29,p,20\n"
      "3,4.5,cy,2024-03-31,q,30\n");
}

// Builds a function description without touching the catalogue. Each inner list of params holds a
// name, the accepted types and a description. A leading ! on the name makes the parameter required
// and a leading * makes it repeatable; without ! it is optional.
TVXFunction fn(const QString& name, const QList<QStringList>& params, const QString& category = "MATH",
               const QString& description = "d") {
  TVXFunction f;
  f.name = name;
  f.category = category;
  f.description = description;
  f.return_type = "Any";
  f.arr_param = params;
  return f;
}

}  // namespace

// Reaches the builder's internals that its handlers share.
class Probe : public FormulaDialog {
 public:
  using FormulaDialog::_add_param_to_function_grid;
  using FormulaDialog::_build_function;
  using FormulaDialog::_check_df_param_type;
  using FormulaDialog::_check_typed_param_type;
  using FormulaDialog::_find_closest_match_in_function_tree;
  using FormulaDialog::_get_function_details;
  using FormulaDialog::_highlight_error;
  using FormulaDialog::_populate_add_function_grid;
  using FormulaDialog::_populate_function_tree;
  using FormulaDialog::FormulaDialog;

  // Goes round the tree, so a test can use a signature that the catalogue does not hold. The grid
  // filler takes no argument, so the current function has to be set before it is called.
  void select_function(const TVXFunction& f) {
    ui.addFunctionGroupBox->show();
    current_tvx_function = f;
    _populate_add_function_grid();
  }
  // Selects a catalogue function by name as the tree's click does.
  void select_by_name(const QString& name) {
    // The tree has two levels, categories and the functions under them, so two loops reach each
    // function.
    for (int i = 0; i < ui.functionsTreeWidget->topLevelItemCount(); ++i) {
      QTreeWidgetItem* c = ui.functionsTreeWidget->topLevelItem(i);
      for (int j = 0; j < c->childCount(); ++j)
        if (c->child(j)->text(0) == name) {
          // The old selection goes first so that exactly one item is selected when the handler
          // runs. Selecting an item in code does not make Qt emit clicked, so the signal is sent
          // by hand with the item's index.
          ui.functionsTreeWidget->clearSelection();
          c->child(j)->setSelected(true);
          emit ui.functionsTreeWidget->clicked(ui.functionsTreeWidget->indexFromItem(c->child(j)));
          return;
        }
    }
    // By default QFAIL records the failure and returns from this helper only. The calling test
    // carries on, so later failures in the same test may just follow from this one.
    QFAIL(qPrintable("no function " + name));
  }
  QString selected_name() const {
    // Gives an empty string when nothing is selected and also when several items are, so a
    // comparison with a name proves a single selection.
    const auto items = ui.functionsTreeWidget->selectedItems();
    return items.size() == 1 ? items.first()->text(0) : QString();
  }
};

// Qt Test runs the private slots as tests and feeds a slot the rows of the slot with the same name
// plus _data. Each test builds its own dialog, but the recorded message boxes, the UDF store on
// disk and the core configuration are shared by the whole process. init() resets the first two; a
// test that changes the configuration has to put it back itself.
class TestFormulaDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes{QMessageBox::No};

 private slots:
  void initTestCase() {}
  // Qt Test calls this before each test and again before each data row, so neither recorded boxes,
  // scripted answers nor saved UDFs carry over from one row to the next.
  void init() {
    boxes.clear();
    boxes.answers.clear();
    // Removing a folder that does not exist counts as success in Qt, so the first run needs no
    // special case.
    QDir(UdfStore::folder()).removeRecursively();
  }

  // ---- type checks

  void typed_param_type_data() {
    // The columns are the text typed by the user, the parameter's type list as the catalogue
    // writes it, and the type name that the warning should report.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("provided");  // empty: no warning
    QTest::newRow("int for Integer") << "3"
                                     << "Integer"
                                     << "";
    QTest::newRow("int for Decimal") << "3"
                                     << "Decimal"
                                     << "";
    // Text is not a catch-all: a whole number typed for a Text parameter raises the warning, while
    // the boolean and date rows further down pass for Text.
    QTest::newRow("int for Text") << "3"
                                  << "Text"
                                  << "Integer";
    QTest::newRow("negative int") << "-7"
                                  << "Text"
                                  << "Integer";
    // The spelling decides, not the value. 3.0 and 1e3 are both whole numbers, yet the decimal
    // point or the exponent makes them Decimal, which an Integer parameter does not accept.
    QTest::newRow("3.0 is decimal") << "3.0"
                                    << "Integer"
                                    << "Decimal";
    QTest::newRow("exponent is decimal") << "1e3"
                                         << "Integer"
                                         << "Decimal";
    QTest::newRow("nan is decimal") << "nan"
                                    << "Integer"
                                    << "Decimal";
    // 9007199254740993 is the first positive whole number that a double cannot hold exactly. It is
    // written like an integer but has to be classed as Decimal.
    QTest::newRow("2^53+1 is decimal") << "9007199254740993"
                                       << "Integer"
                                       << "Decimal";
    QTest::newRow("decimal for Decimal") << ".5"
                                         << "Decimal"
                                         << "";
    QTest::newRow("TRUE") << "TRUE"
                          << "Integer"
                          << "Boolean";
    QTest::newRow("False for Boolean") << "False"
                                       << "Boolean"
                                       << "";
    QTest::newRow("boolean for Text") << "true"
                                      << "Text"
                                      << "";
    QTest::newRow("date") << "2024-01-31"
                          << "Integer"
                          << "Date Time";
    // The parameter type is spelled DateTime while the warning says Date Time, so the check has to
    // map one spelling to the other rather than compare the two strings.
    QTest::newRow("date for DateTime") << "2024-01-31"
                                       << "DateTime"
                                       << "";
    QTest::newRow("date for Text") << "2024-01-31"
                                   << "Text"
                                   << "";
    // A parameter may list several types separated by commas. The warning repeats the whole list,
    // and it appears only if none of them fits; the "several types" row shows that one match is
    // enough.
    QTest::newRow("text") << "abc"
                          << "Decimal, Integer"
                          << "Text";
    QTest::newRow("text for Any") << "abc"
                                  << "Any"
                                  << "";
    QTest::newRow("several types") << "abc"
                                   << "Integer, Text"
                                   << "";
    // Empty input has no type to compare, so it raises no warning even for an Integer parameter.
    QTest::newRow("empty") << ""
                           << "Integer"
                           << "";
  }
  void typed_param_type() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, provided);
    // The check is static and works on its arguments alone, so these rows need no dialog.
    const QString warning = Probe::_check_typed_param_type("x", typed, expected);
    if (provided.isEmpty())
      QVERIFY2(warning.isEmpty(), qPrintable(warning));
    else
      QCOMPARE(warning, QString("Potential parameter type error: \n Parameter [x] expects [%1] data type(s) but was "
                                "provided [%2] \n Function might fail")
                            .arg(expected, provided));
  }

  void df_param_type_data() {
    // Here the value is a column, so its dtype is checked instead of a spelling. Integer and
    // decimal dtypes of different widths are grouped into families, and a family is then compared
    // with the parameter's types.
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("provided");
    QTest::newRow("int for Integer") << "int64"
                                     << "Integer"
                                     << "";
    QTest::newRow("int for Decimal") << "int32"
                                     << "Decimal"
                                     << "";
    // For numbers and dates the warning adds the dtype in brackets, as in "Integer (int8)". For
    // text and boolean columns it gives the family name alone.
    QTest::newRow("int8 for Text") << "int8"
                                   << "Text"
                                   << "Integer (int8)";
    QTest::newRow("float for Integer") << "float64"
                                       << "Integer"
                                       << "Decimal (float64)";
    QTest::newRow("float32 for Decimal") << "float32"
                                         << "Decimal"
                                         << "";
    QTest::newRow("text for Text") << "object"
                                   << "Text"
                                   << "";
    QTest::newRow("text for Integer") << "object"
                                      << "Integer"
                                      << "Text";
    // Columns are held to a stricter rule than typed values: a bool or date column warns for a
    // Text parameter, whereas a typed true or 2024-01-31 does not.
    QTest::newRow("bool column for Text") << "bool"
                                          << "Text"
                                          << "Boolean";
    QTest::newRow("date for DateTime") << "datetime64[ns]"
                                       << "DateTime"
                                       << "";
    QTest::newRow("date for Text") << "datetime64[ns]"
                                   << "Text"
                                   << "Date Time (datetime64[ns])";
    // A dtype outside the known families gives no warning, even against Text. An unknown type is
    // let through rather than reported on a guess.
    QTest::newRow("unsigned: no family") << "uint8"
                                         << "Text"
                                         << "";
    QTest::newRow("Any") << "float64"
                         << "Any"
                         << "";
    // Exact decimal columns have the dtype name "decimal". They satisfy a Decimal parameter like a
    // float column, but the warning calls them "Decimal (exact)" to tell the two apart.
    QTest::newRow("exact decimal for Decimal") << "decimal"
                                               << "Decimal"
                                               << "";
    QTest::newRow("exact decimal for Text") << "decimal"
                                            << "Text"
                                            << "Decimal (exact)";
  }
  void df_param_type() {
    QFETCH(QString, dtype);
    QFETCH(QString, expected);
    QFETCH(QString, provided);
    const QString warning = Probe::_check_df_param_type("x", dtype, expected);
    if (provided.isEmpty())
      QVERIFY2(warning.isEmpty(), qPrintable(warning));
    else
      QVERIFY2(warning.contains("but was provided [" + provided + "]"), qPrintable(warning));
  }

  // Picking a column shows its cell on the test row and checks its type against the parameter.
  void value_choice_shows_cell_and_warning() {
    // Testing is switched on and row 1 is set before a column is picked, so the pick alone has to
    // fill the label and run the type check. Rows count from 0, so row 1 holds price 3.5 and n 2.
    Probe d(nullptr, fixture());
    d.select_function(fn("F", {{"!x", "Integer", "x"}}));
    d.ui.testFunctionCheckBox->click();
    d.ui.testFunctionUsingRowLineEdit->setText("1");
    d.arr_param_combo[0]->setCurrentText("price");
    QCOMPARE(d.arr_param_test_label[0]->text(), QString("3.5"));
    QVERIFY(d.ui.paramErrorLabel->text().contains("[Decimal (float64)]"));
    // isHidden() is used because this dialog is not shown. isVisible() would be false for each of
    // its children, whether or not the dialog had hidden them.
    QVERIFY(!d.ui.paramErrorLabel->isHidden());
    d.arr_param_combo[0]->setCurrentText("n");
    QCOMPARE(d.arr_param_test_label[0]->text(), QString("2"));
    QVERIFY(d.ui.paramErrorLabel->isHidden());
    // Going back to the prompt clears the cell text, so the value of the column picked before does
    // not linger beside an unset parameter.
    d.arr_param_combo[0]->setCurrentText(FormulaDialog::SELECT_OR_TYPE);
    QCOMPARE(d.arr_param_test_label[0]->text(), QString());
    QVERIFY(boxes.titled("|").isEmpty());
  }

  // ---- call texts

  void call_text_data() {
    // Each row gives three values, the call they should produce, whether all required parameters
    // are filled, and the stem proposed for the new column's name.
    QTest::addColumn<QStringList>("values");  // for !a, b (optional), !c
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("stem");
    const QString opt = FormulaDialog::SELECT_OR_TYPE_OPTIONAL;
    // A text that matches a column becomes col[...], a number stays bare, and a required parameter
    // still at its prompt leaves the mark ___c___ and makes the call incomplete. The stem loses
    // blanks and dots, so "Unit Price" and "2.5" give F_UnitPrice_25, and it leaves out the unset
    // parameter.
    QTest::newRow("column with blank, decimal, missing")
        << QStringList{"Unit Price", "2.5", FormulaDialog::SELECT_OR_TYPE} << "F(col[Unit Price], 2.5, ___c___)"
        << false << "F_UnitPrice_25";
    // A closing bracket inside a column name is doubled in the call, since a single one would end
    // the reference early. The stem keeps it single. An optional parameter still at its prompt is
    // dropped from the call without a mark.
    QTest::newRow("column holding ]") << QStringList{"a]b", opt, "1"} << "F(col[a]]b], 1)" << true << "F_a]b_1";
    // Numbers are copied in the form they were typed, so .5 and 5. are not normalised in the call.
    // In the stem both lose the dot and become 5.
    QTest::newRow("numbers as typed") << QStringList{"-7", ".5", "5."} << "F(-7, .5, 5.)" << true << "F_-7_5_5";
    // Booleans are written True or False in the call whatever case was typed, while the stem keeps
    // the typed spelling.
    QTest::newRow("booleans") << QStringList{"TRUE", "-true", "false"} << "F(True, True, False)" << true
                              << "F_TRUE_-true_false";
    // The call text is F('it\'s', 'x'): the inner quote gets a backslash, without which the text
    // would end after "it". The stem simply leaves the quote out.
    QTest::newRow("quote inside text") << QStringList{"it's", opt, "x"} << "F('it\\'s', 'x')" << true << "F_its_x";
    // Text that already stands in matching quotes is taken over with the user's own quotes, single
    // or double, and is not quoted a second time.
    QTest::newRow("quoted by the user") << QStringList{"'ab'", opt, "\"cd\""} << "F('ab', \"cd\")" << true << "F_ab_cd";
    // 1.2.3 has two dots and " 5" starts with a blank, so neither counts as a number. Both are
    // quoted, and the blank is kept inside the quotes.
    QTest::newRow("odd numbers are texts")
        << QStringList{"1.2.3", opt, " 5"} << "F('1.2.3', ' 5')" << true << "F_123_5";
    QTest::newRow("numeric column name") << QStringList{"n", opt, "name"} << "F(col[n], col[name])" << true
                                         << "F_n_name";
    // An empty field differs from one still at its prompt: it leaves no mark, adds no argument and
    // does not make the call incomplete.
    QTest::newRow("cleared required is passed over") << QStringList{"", opt, "1"} << "F(1)" << true << "F_1";
  }
  void call_text() {
    QFETCH(QStringList, values);
    QFETCH(QString, code);
    QFETCH(bool, complete);
    QFETCH(QString, stem);
    Probe d(nullptr, fixture());
    d.select_function(fn("F", {{"!a", "Any", "a"}, {"b", "Any", "b"}, {"!c", "Any", "c"}}));
    // The combos exist only once select_function() has filled the grid. They stand in parameter
    // order, so values[i] belongs to parameter i.
    for (int i = 0; i < 3; ++i) d.arr_param_combo[i]->setCurrentText(values[i]);
    const auto [function_code, all_required, name] = d._build_function();
    QCOMPARE(function_code, code);
    QCOMPARE(all_required, complete);
    QCOMPARE(name, stem);
  }

  // The call text means what was picked: an awkward column and a quoted value survive evaluation.
  void call_text_keeps_meaning() {
    // The row field is left alone, so the calls are evaluated on row 0, where column a]b holds
    // x]y.
    Probe d(nullptr, fixture());
    d.select_by_name("UPPER");
    d.ui.testFunctionCheckBox->click();
    d.arr_param_combo[0]->setCurrentText("a]b");
    QCOMPARE(d.ui.testFunctionResultLabel->text(), QString("UPPER(col[a]]b]) = X]Y"));
    d.arr_param_combo[0]->setCurrentText("it's \\ ok");
    QCOMPARE(d.ui.testFunctionResultLabel->text(), QString("UPPER('it\\'s \\\\ ok') = IT'S \\ OK"));
  }

  void repeatable_parameter_grows() {
    Probe d(nullptr, fixture());
    d.select_by_name("ROW_SUM");
    QCOMPARE(d.arr_param_combo.size(), 1);
    QCOMPARE(d.arr_param_label[0]->text(), QString("values 1 :"));
    // Filling the last repeat row adds a fresh one below it, so there is one spare row as long as
    // the user keeps going.
    d.arr_param_combo[0]->setCurrentText("n");
    QCOMPARE(d.arr_param_combo.size(), 2);
    QCOMPARE(d.arr_param_label[1]->text(), QString("values 2 :"));
    d.arr_param_combo[0]->setCurrentText("price");  // an earlier row: the last one still shows its prompt
    QCOMPARE(d.arr_param_combo.size(), 2);
    d.arr_param_combo[1]->setCurrentText("2");
    QCOMPARE(d.arr_param_combo.size(), 3);
    // every repeat row is required: the empty last one shows its mark
    QCOMPARE(std::get<0>(d._build_function()), QString("ROW_SUM(col[price], 2, ___values 3___)"));
    d.select_by_name("ROW_SUM");  // reselecting starts again with one row
    QCOMPARE(d.arr_param_combo.size(), 1);
    // The object name shows that the numbering restarts at 0 too, so the combos of the earlier
    // selection do not shift the new ones.
    QCOMPARE(d.arr_param_combo[0]->objectName(), QString("param_combo_0"));
    QCOMPARE(std::get<0>(d._build_function()), QString("ROW_SUM(___values 1___)"));
  }

  void details_text() {
    // A function without parameters gets the word None in place of a list. Line breaks in the
    // description are kept as they are.
    QCOMPARE(Probe::_get_function_details(fn("F", {}, "MATH", "Two\nlines")),
             QString("Two\nlines  \nReturn Type: Any\n\nParameters:\nNone"));
    // The name marks turn into words here: * becomes the suffix [1..n], ! is removed, and a
    // parameter without ! is labelled (optional). So a repeatable parameter can be listed as
    // optional as well.
    QCOMPARE(Probe::_get_function_details(fn("F", {{"*values", "Decimal", "v"}, {"!x", "Text", "the x"}})),
             QString("d  \nReturn Type: Any\n\nParameters:\nvalues[1..n]: (optional) v (Decimal)\nx: the x (Text)\n"));
  }

  // ---- inserting calls

  void add_function_data() {
    // anchor and position describe the selection in the formula box before the call is added.
    // Equal values mean a plain cursor with nothing selected.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty box") << "" << 0 << 0 << "ABS(col[n])";
    // A call added after existing text is joined with a plus sign and a line break. The break is
    // for reading in the editor only; get_formula_text() leaves it out.
    QTest::newRow("cursor at end") << "X()" << 3 << 3 << "X() + \nABS(col[n])";
    // Positions 6 to 9 cover Y(). The call takes the place of the selected text as it stands, and
    // no operator is added because the one before it is still there.
    QTest::newRow("selection replaced") << "X() + Y()" << 6 << 9 << "X() + ABS(col[n])";
    QTest::newRow("selection to the end") << "X() + Y()" << 0 << 9 << "ABS(col[n])";
    // The mark ___rate___ runs from position 5 up to 15 and the cursor at 9 is inside it. The
    // whole mark is replaced, underscores included, so the surrounding call becomes complete.
    QTest::newRow("mark around cursor") << "F(1, ___rate___, 2)" << 9 << 9 << "F(1, ABS(col[n]), 2)";
    QTest::newRow("mark at the start") << "___x___ + 1" << 4 << 4 << "ABS(col[n]) + 1";
    // With neither a selection nor a mark at the cursor, the call goes to the end of the text.
    // Inserting it at position 2 would split X(1).
    QTest::newRow("no mark: appended") << "X(1) + Y()" << 2 << 2 << "X(1) + Y() + \nABS(col[n])";
  }
  void add_function() {
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, after);
    Probe d(nullptr, fixture());
    d.ui.formulaTextEdit->setPlainText(before);
    // textCursor() returns a copy, so moving it changes nothing in the editor until
    // setTextCursor() hands it back. KeepAnchor leaves the anchor where it was and turns the
    // second move into a selection.
    QTextCursor c = d.ui.formulaTextEdit->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    d.ui.formulaTextEdit->setTextCursor(c);
    d.select_by_name("ABS");
    d.arr_param_combo[0]->setCurrentText("n");
    d.ui.addFunctionPushButton->click();
    QCOMPARE(d.ui.formulaTextEdit->toPlainText(), after);
    // The panel closes once the call is in, so another function has to be selected before anything
    // more can be added.
    QVERIFY(d.ui.addFunctionGroupBox->isHidden());
  }

  void proposed_column_name() {
    Probe d(nullptr, fixture());
    d.select_by_name("ABS");
    d.arr_param_combo[0]->setCurrentText("Unit Price");
    d.ui.addFunctionPushButton->click();
    QCOMPARE(d.ui.newColumnNameLineEdit->text(), QString("ABS_UnitPrice"));
    // Each further call adds "_ABS_price" to the proposed name. That is 13 characters plus five
    // times 10, or 63 if nothing were cut, so the name has to be trimmed to the limit.
    for (int i = 0; i < 5; ++i) {
      d.select_by_name("ABS");
      d.arr_param_combo[0]->setCurrentText("price");
      d.ui.addFunctionPushButton->click();
    }
    QCOMPARE(d.ui.newColumnNameLineEdit->text().size(), AppDef::MAX_CHAR_LEN_FOR_GENERATED_FORMULA_NAME);
    QVERIFY(d.ui.newColumnNameLineEdit->text().startsWith("ABS_UnitPrice_ABS_price"));
    // Typed through a key event because setText() does not emit textEdited. The key press makes
    // the name the user's own, and from then on even an empty name is left alone.
    QTest::keyClicks(d.ui.newColumnNameLineEdit, "!");
    d.ui.newColumnNameLineEdit->clear();
    d.select_by_name("ABS");
    d.ui.addFunctionPushButton->click();
    QCOMPARE(d.ui.newColumnNameLineEdit->text(), QString());  // the user's edit is never overwritten
    // Seven calls were added in all: the first one, five in the loop and the last one. They are
    // joined by six plus signs.
    QCOMPARE(d.get_formula_text().count(" + "), 6);
    QVERIFY(!d.get_formula_text().contains('\n'));
  }

  // ---- search

  void search_data() {
    // The searches run against the small catalogue set up in search(), so the expected winners
    // depend on its names and descriptions.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("selected");  // empty: nothing selected
    QTest::newRow("exact name, any case") << "AbSoLuTe"
                                          << "ABSOLUTE";
    // QQQ has all of "abcdef" in its description, while ABCDEYY shares only the first five letters
    // in its name. The name still wins, so a match in the name counts for more.
    QTest::newRow("name bias beats a better description") << "abcdef"
                                                          << "ABCDEYY";
    QTest::newRow("description alone") << "zebra"
                                       << "QQQ";
    // mnopr and MNOXY share three letters out of five, which is exactly 0.6. The threshold itself
    // therefore counts as a hit.
    QTest::newRow("0.6 reaches the threshold") << "mnopr"
                                               << "MNOXY";
    // uvwxyz and UVWABC share three letters out of six, or 0.5, which is too weak to select
    // anything.
    QTest::newRow("below 0.6 selects nothing") << "uvwxyz"
                                               << "";
  }
  void search() {
    QFETCH(QString, search);
    QFETCH(QString, selected);
    Probe d(nullptr, fixture());
    // The dialog's catalogue is replaced and the tree rebuilt from it before the search. Without
    // the rebuild the tree would still list the functions loaded at construction.
    d.dpc.arr_f = {fn("ABSOLUTE", {}, "MATH", "positive value"), fn("ABCDEYY", {}, "TEXT", "nothing special"),
                   fn("QQQ", {}, "LOGIC", "a zebra here abcdefzz"), fn("MNOXY", {}, "MATH", "nothing"),
                   fn("UVWABC", {}, "MATH", "ijk")};
    d._populate_function_tree();
    // setText() emits textChanged, so the search runs at once and needs no key press.
    d.ui.searchLineEdit->setText(search);
    QCOMPARE(d.selected_name(), selected);
    // A hit does what a click in the tree does: it opens the parameter panel and makes the
    // function current. The current function is read only after a hit, because nothing else in
    // this test selects one.
    if (!selected.isEmpty()) {
      QVERIFY(!d.ui.addFunctionGroupBox->isHidden());
      QCOMPARE(d.current_tvx_function->name, selected);
    }
  }

  // Two letters are too few to start a search. The earlier hit stays selected and current instead
  // of being cleared or moved to a name such as ABS.
  void short_search_changes_nothing() {
    Probe d(nullptr, fixture());
    d.ui.searchLineEdit->setText("upper");
    QCOMPARE(d.selected_name(), QString("UPPER"));
    d.ui.searchLineEdit->setText("ab");
    QCOMPARE(d.selected_name(), QString("UPPER"));
    QCOMPARE(d.current_tvx_function->name, QString("UPPER"));
  }

  void tree_categories() {
    Probe d(nullptr, fixture());
    QStringList cats;
    for (int i = 0; i < d.ui.functionsTreeWidget->topLevelItemCount(); ++i)
      cats << d.ui.functionsTreeWidget->topLevelItem(i)->text(0);
    // The order of the categories is fixed, with the user's own functions last. They have their
    // own branch in the tree.
    QCOMPARE(cats, (QStringList{"MATH", "TEXT", "STATISTICS", "DATE TIME", "LOGIC", "USER DEFINED (UDF)"}));
    d.dpc.arr_f = {fn("X", {}, "UDF")};
    // A catalogue function whose category has no branch makes the rebuild throw, so a wrong
    // category shows up at once instead of the function going missing from the tree.
    QVERIFY_THROWS_EXCEPTION(Error, d._populate_function_tree());
  }

  // ---- row tests

  void row_tests_data() {
    // The same row number goes to both tests, the one for the selected function and the one for
    // the whole formula, to show that they treat it alike.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("function_result");
    QTest::addColumn<QString>("formula_result");
    QTest::newRow("first row") << "0"
                               << "ABS(col[n]) = 1"
                               << " = 2";
    // With three rows, -1 means row 2, where n is 3. The lowest number accepted is therefore -3.
    QTest::newRow("negative counts from the end") << "-1"
                                                  << "ABS(col[n]) = 3"
                                                  << " = 6";
    // The function test puts the call in front of the error, while the formula test shows the
    // error alone. The message names the rows that exist, 0 to 2.
    QTest::newRow("past the end") << "3"
                                  << "ABS(col[n]) =\n ValueError: Row 3 is outside the data (0..2)"
                                  << "ValueError: Row 3 is outside the data (0..2)";
    QTest::newRow("before the start") << "-4"
                                      << "ABS(col[n]) =\n ValueError: Row -4 is outside the data (0..2)"
                                      << "ValueError: Row -4 is outside the data (0..2)";
    // Text that is not a whole number is refused before anything is evaluated, so the message
    // stands alone and no call appears before it.
    QTest::newRow("not a number") << "abc"
                                  << "Row number \"abc\" is not a whole number"
                                  << "Row number \"abc\" is not a whole number";
    QTest::newRow("a fraction") << "1.5"
                                << "Row number \"1.5\" is not a whole number"
                                << "Row number \"1.5\" is not a whole number";
  }
  void row_tests() {
    QFETCH(QString, row);
    QFETCH(QString, function_result);
    QFETCH(QString, formula_result);
    Probe d(nullptr, fixture());
    d.select_by_name("ABS");
    d.ui.testFunctionCheckBox->click();
    d.arr_param_combo[0]->setCurrentText("n");
    d.ui.formulaTextEdit->setPlainText("col[n] * 2");
    d.ui.testFormulaCheckBox->click();
    // Setting the row text is enough to run both tests again, since both check boxes are already
    // on.
    d.ui.testFunctionUsingRowLineEdit->setText(row);
    d.ui.testFormulaUsingRowLineEdit->setText(row);
    QCOMPARE(d.ui.testFunctionResultLabel->text(), function_result);
    QCOMPARE(d.ui.testFormulaResultLabel->text(), formula_result);
    QCOMPARE(d.ui.testFunctionUsingRowLineEdit->text(), row);  // never silently rewritten
    d.ui.nextRowTestFormulaToolButton->click();                // a bad row number stops the buttons as well
    QVERIFY2(boxes.titled("|").isEmpty(), qPrintable(boxes.titled("|").join('\n')));
  }

  void row_buttons_stop_at_the_ends() {
    Probe d(nullptr, fixture());
    d.ui.formulaTextEdit->setPlainText("col[n]");
    d.ui.testFormulaCheckBox->click();
    // The row field starts at 0, so stepping back has nowhere to go and must leave it there
    // instead of turning to -1, which would mean the last row.
    d.ui.prevRowTestFormulaToolButton->click();
    QCOMPARE(d.ui.testFormulaUsingRowLineEdit->text(), QString("0"));
    // Two steps lead to row 2, where n is 3. The third step finds no further row and leaves the
    // number at 2.
    d.ui.nextRowTestFormulaToolButton->click();
    d.ui.nextRowTestFormulaToolButton->click();
    QCOMPARE(d.ui.testFormulaResultLabel->text(), QString(" = 3"));
    d.ui.nextRowTestFormulaToolButton->click();
    QCOMPARE(d.ui.testFormulaUsingRowLineEdit->text(), QString("2"));
    d.ui.testFormulaUsingRowLineEdit->setText("7");  // "previous" still steps down from beyond the end
    d.ui.prevRowTestFormulaToolButton->click();
    QCOMPARE(d.ui.testFormulaUsingRowLineEdit->text(), QString("6"));
  }

  // DuckDB must never see a strftime format that comes from a column.
  void date_format_needs_a_typed_format() {
    Probe d(nullptr, fixture());
    d.select_by_name("DATE_FORMAT");
    d.ui.testFunctionCheckBox->click();
    d.arr_param_combo[0]->setCurrentText("day");
    // name is a column, so the format would come from its cells. The call has to be refused with a
    // message in the result label.
    d.arr_param_combo[1]->setCurrentText("name");
    QVERIFY2(d.ui.testFunctionResultLabel->text().contains("needs the format written as a text value"),
             qPrintable(d.ui.testFunctionResultLabel->text()));
    d.arr_param_combo[1]->setCurrentText("%Y/%m");
    // The typed format goes into the call as a quoted text, and the date 2024-01-31 in row 0 comes
    // out as 2024/01.
    QCOMPARE(d.ui.testFunctionResultLabel->text(), QString("DATE_FORMAT(col[day], '%Y/%m') = 2024/01"));
  }

  // ---- OK

  void ok_checks() {
    // OK runs its checks in a fixed order: formula present, name present, required marks filled,
    // column name free. Each step below repairs just the check that stopped the one before, so a
    // change of order breaks this test.
    Probe d(nullptr, fixture());
    d.ui.okPushButton->click();
    QCOMPARE(boxes.take_first().titled("|"),
             QString("Error|There is no formula to add.\nPlease add functions to build the formula "
                     "ortype one inside the final formula text box."));
    // The formula has a mark left in it, but the missing name is reported first.
    d.ui.formulaTextEdit->setPlainText("F(___x___)");
    d.ui.okPushButton->click();
    QCOMPARE(boxes.take_first().titled("|"), QString("Error|Please enter a new column name for the formula."));
    d.ui.newColumnNameLineEdit->setText("price");
    boxes.answers = {QMessageBox::No};
    d.ui.okPushButton->click();
    QVERIFY(boxes.take_first().titled("|").startsWith("Required parameter is missing|"));
    // Rejected is also the result of a dialog that has not been closed yet, so this shows only
    // that OK did not accept.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // Two questions follow each other here: Yes passes the missing parameter, then No refuses to
    // overwrite price. The answers have to be listed in that order.
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};
    d.ui.okPushButton->click();
    QCOMPARE(boxes.take_last().titled("|"),
             QString("Overwrite column|price column already exists. Overwrite with formula result?"));
    // The mark is gone, so only the overwrite question is left and one answer is enough. The line
    // break after the plus sign must not reach the accepted formula.
    d.ui.formulaTextEdit->setPlainText("col[n] + \n1");
    d.arr_used_udf = {"def udf_old(x):\n    return x\n"};  // left by an earlier test of a UDF call
    boxes.answers = {QMessageBox::Yes};
    d.ui.okPushButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.get_formula_text(), QString("col[n] + 1"));
    // Accepting works out the list afresh from the final formula. That formula calls no UDF, so
    // the old entry has to go.
    QVERIFY(d.arr_used_udf.isEmpty());
  }

  // OK on a formula that does not compile keeps the builder open with the formula and the reason under it.
  void ok_with_a_bad_formula_stays_open_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("message");
    // The message has three lines: the reason, the formula and a caret. Positions count from 0, so
    // the * at position 8 has eight blanks before its caret.
    QTest::newRow("syntax") << "col[n] +* 2" << QStringList{"Unexpected '*' at position 8", "col[n] +* 2", "        ^"};
    // For an unknown column the position is that of the whole col[...] reference, not of the name
    // inside the brackets, hence 0.
    QTest::newRow("unknown column") << "col[nn] * 2"
                                    << QStringList{"Unknown column 'nn' at position 0", "col[nn] * 2", "^"};
    QTest::newRow("unknown function") << "NOSUCH(col[n])"
                                      << QStringList{"Unknown function 'NOSUCH' at position 0", "NOSUCH(col[n])", "^"};
  }

  void ok_with_a_bad_formula_stays_open() {
    QFETCH(QString, formula);
    QFETCH(QStringList, message);
    Probe d(nullptr, fixture());
    // The dialog has to be shown here, because isVisible() on the label is true only while its
    // window is visible too.
    d.show();
    d.ui.formulaTextEdit->setPlainText(formula);
    // "out" is not a column of the fixture, so no overwrite question can come up and compiling is
    // the only thing that can stop OK.
    d.ui.newColumnNameLineEdit->setText("out");
    d.ui.okPushButton->click();
    QVERIFY(boxes.titled("|").isEmpty());
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.get_formula_text(), formula);
    auto* label = d.findChild<ExpressionMessageLabel*>();
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->message().split('\n'), message);
    // The same dialog accepts once the formula is corrected, so a failed attempt leaves nothing
    // behind that blocks the next one.
    d.ui.formulaTextEdit->setPlainText("col[n] * 2");
    d.ui.okPushButton->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!label->isVisible());
  }

  // A column of exact decimals (the engine's DECIMAL(38,10), its digits as text in the frame) takes arithmetic.
  void ok_takes_arithmetic_on_exact_decimals() {
    // The table is made in the engine and not read from CSV, because the price column of the CSV
    // fixture does not give exact decimals. The amount has 21 digits, more than a double can hold,
    // and __tvx_label and __tvx_pos are the frame's own bookkeeping columns.
    auto& eng = engine::Engine::instance();
    auto& con = eng.thread_connection();
    const auto table = eng.create_table_as(con, eng.new_table_name("ledger"),
                                           "SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, "
                                           "12345678901234567.1234::DECIMAL(38,10) AS amount, 'x' AS name");
    Probe d(nullptr, DataFrame::from_table(table));
    d.show();
    d.ui.newColumnNameLineEdit->setText("twice");
    // A real text column comes first, to show that arithmetic on text is still refused. col[name]
    // takes up positions 0 to 8, so the * is at 10.
    d.ui.formulaTextEdit->setPlainText("col[name] * 2");
    d.ui.okPushButton->click();
    QVERIFY(d.isVisible());
    auto* label = d.findChild<ExpressionMessageLabel*>();
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->message().section('\n', 0, 0), QString("Operator '*' at position 10 needs numbers, not Text"));
    // The frame holds this column's digits as text as well, so the check must go by the engine's
    // type and not by how the cells look in the frame.
    d.ui.formulaTextEdit->setPlainText("col[amount] * 2");
    d.ui.okPushButton->click();
    QVERIFY2(!label->isVisible(), qPrintable(label->message()));
    QCOMPARE(d.result(), int(QDialog::Accepted));
  }

  // Opened again after its step failed: the name, the formula and the reason back.
  void retry_shows_the_formula_and_the_message() {
    Probe d(nullptr, fixture());
    // set_retry() takes the column name, the formula and the message, in that order. It is called
    // before show(), so the dialog opens with all three in place.
    d.set_retry("out", "ROUND(col[n], 2)", "Out of range\n\nCould not run step: out");
    d.show();
    QCOMPARE(d.ui.newColumnNameLineEdit->text(), QString("out"));
    QCOMPARE(d.get_formula_text(), QString("ROUND(col[n], 2)"));
    auto* label = d.findChild<ExpressionMessageLabel*>();
    QVERIFY(label->isVisible());
    QVERIFY(label->message().startsWith("Out of range\n"));
  }

  // OK on an empty formula adds the selected call first and, with a new name proposed, accepts at once.
  void ok_adds_the_selected_call() {
    Probe d(nullptr, fixture());
    d.select_by_name("ABS");
    d.arr_param_combo[0]->setCurrentText("price");
    // The formula box is empty, but a call is selected, so OK adds it instead of reporting a
    // missing formula. The proposed name ABS_price is not a column of the fixture, so no question
    // follows.
    d.ui.okPushButton->click();
    QVERIFY2(boxes.titled("|").isEmpty(), qPrintable(boxes.titled("|").join('\n')));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.get_formula_text(), QString("ABS(col[price])"));
    QCOMPARE(d.ui.newColumnNameLineEdit->text(), QString("ABS_price"));
  }

  // ---- UDFs

  void error_line_marking_data() {
    // The code in the test has four lines. Each row gives an error text and the line that should
    // end up selected in the editor.
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("selected");  // null: selection unchanged
    QTest::newRow("syntax error") << "SyntaxError: invalid syntax (<udf>, line 3)\nTraceback"
                                  << "    y = (";
    QTest::newRow("raised with line") << "ValueError: boom (line 2)\n  File x, line 9, in f"
                                      << "    x = 1";
    QTest::newRow("last line runs to the end") << "NameError: z (line 4)"
                                               << "    return z";
    QTest::newRow("no line") << "ValueError: boom" << QString();
    // The number is accepted only with a closing parenthesis directly after it. Here a word
    // follows, and in the next row a comma does, so neither selects a line.
    QTest::newRow("no closing parenthesis") << "ValueError: at line 3 of it" << QString();
    QTest::newRow("not a number") << "ValueError: (line 3, col 2)" << QString();
  }
  void error_line_marking() {
    QFETCH(QString, details);
    QFETCH(QString, selected);
    Probe d(nullptr, fixture());
    const QString code = "def udf_f(x):\n    x = 1\n    y = (\n    return z";
    d.udf_code_text_edit->setPlainText(code);
    // The code is passed in beside the error so that line numbers can be turned into positions. It
    // has to be the same text that the editor holds, or the wrong characters would be selected.
    d._highlight_error(code, details);
    QCOMPARE(d.ui.udfTestResultLabel->text(), details);
    QCOMPARE(d.udf_code_text_edit->textCursor().selectedText(), selected.isNull() ? QString() : selected);
  }

  void udf_editor() {
    if (!ScriptNamespace::available()) QSKIP("no Python interpreter with pandas");
    Probe d(nullptr, fixture());
    d.ui.addUDFPushButton->click();
    QCOMPARE(d.udf_code_text_edit->toPlainText(), FormulaDialog::UDF_TEMPLATE);
    // The length is pinned so that a change to the template is noticed here; the results below
    // depend on its code as well.
    QCOMPARE(FormulaDialog::UDF_TEMPLATE.size(), 248);
    QVERIFY(!d.ui.udfGroupBox->isHidden());
    // OK is hidden while the editor is open, so the dialog cannot be accepted with unsaved code in
    // it.
    QVERIFY(d.ui.okPushButton->isHidden());
    d.ui.runUDFPushButton->click();
    QCOMPARE(d.ui.udfTestResultLabel->text(), QString("-0.45990349068959124"));

    // register, then listed and usable in a formula
    d.ui.registerUDFPushButton->click();
    QCOMPARE(boxes.take_first().titled("|"), QString("UDF Saved|UDF_MY_SINE() has been saved."));
    QVERIFY(d.ui.udfGroupBox->isHidden());
    QCOMPARE(d.cat_udf_tree_item->childCount(), 1);
    QCOMPARE(d.cat_udf_tree_item->child(0)->text(0), QString("UDF_MY_SINE"));
    d.select_by_name("UDF_MY_SINE");
    QVERIFY(!d.ui.editUDFPushButton->isHidden());
    d.ui.formulaTextEdit->setPlainText("UDF_MY_SINE(col[n])");
    d.ui.testFormulaCheckBox->click();
    // Row 0 has n = 1, and the sine of 1 is 0.84147..., shown rounded to four decimals. The Test
    // Run label above shows its result with full digits.
    QCOMPARE(d.ui.testFormulaResultLabel->text(), QString(" = 0.8415"));
    // Testing a formula also gathers the source of each UDF it calls, which is the list that OK
    // later works out again.
    QCOMPARE(d.arr_used_udf, QStringList{FormulaDialog::UDF_TEMPLATE});

    // adding one of the same name asks first; No stores nothing
    d.ui.addUDFPushButton->click();
    d.udf_code_text_edit->setPlainText("def udf_my_sine(x):\n    return 2\n");
    boxes.answers = {QMessageBox::No};
    d.ui.registerUDFPushButton->click();
    QCOMPARE(boxes.take_first().titled("|"),
             QString("Overwrite UDF?|UDF_MY_SINE already exists.\nWould you like to overwrite?"));
    QCOMPARE(UdfStore::get_udf_code("udf_my_sine"), FormulaDialog::UDF_TEMPLATE);
    // Answering No leaves the editor open with the new code, so the user can rename the function
    // or give up with Ignore.
    QVERIFY(!d.ui.udfGroupBox->isHidden());
    d.ui.ignoreUDFPushButton->click();

    // editing saves without the question
    d.select_by_name("UDF_MY_SINE");
    d.ui.editUDFPushButton->click();
    QCOMPARE(d.udf_code_text_edit->toPlainText(), FormulaDialog::UDF_TEMPLATE);
    d.udf_code_text_edit->setPlainText("def udf_my_sine(x):\n    return 2\n");
    d.ui.registerUDFPushButton->click();
    QCOMPARE(boxes.take_first().titled("|"), QString("UDF Saved|UDF_MY_SINE() has been saved."));
    // The code is looked up by its upper-case name here and by its lower-case name above, so the
    // store's lookup does not depend on case.
    QCOMPARE(UdfStore::get_udf_code("UDF_MY_SINE"), QString("def udf_my_sine(x):\n    return 2\n"));

    // upper case is refused
    d.ui.addUDFPushButton->click();
    d.udf_code_text_edit->setPlainText("def udf_Sine(x):\n    return x\n");
    d.ui.registerUDFPushButton->click();
    QVERIFY(boxes.titled("|").isEmpty());
    // the store's validation speaks first
    QCOMPARE(d.ui.udfTestResultLabel->text(), QString("Error: The function name must start with udf_ and use "
                                                      "lower-case letters, digits and underscores"));
    QVERIFY(UdfStore::get_udf_code("udf_sine").isEmpty());
    d.ui.ignoreUDFPushButton->click();

    // delete: No keeps it, Yes deletes it
    d.select_by_name("UDF_MY_SINE");
    boxes.answers = {QMessageBox::No};
    d.ui.deleteUDFPushButton->click();
    QVERIFY(boxes.take_first().titled("|").startsWith("Confirm deleting UDF|"));
    QVERIFY(!UdfStore::get_udf_code("udf_my_sine").isEmpty());
    boxes.answers = {QMessageBox::Yes};
    d.ui.deleteUDFPushButton->click();
    // Deleting shows two boxes, the question and then the confirmation, so the last one is
    // compared.
    QCOMPARE(boxes.take_last().titled("|"), QString("Info|UDF UDF_MY_SINE() has been deleted"));
    QVERIFY(UdfStore::get_udf_code("udf_my_sine").isEmpty());
  }

  // A warning fails the row test that raised it, and nothing after it.
  void udf_warning_fails_only_its_evaluation() {
    if (!ScriptNamespace::available()) QSKIP("no Python interpreter with pandas");
    // The function is saved before the dialog is built, so the dialog finds it in the store when
    // it loads its functions.
    QVERIFY(UdfStore::save_udf("udf_warn",
                               "def udf_warn(x):\n    import warnings\n    warnings.warn('careful')\n    return x\n")
                .success);
    Probe d(nullptr, fixture());
    d.ui.formulaTextEdit->setPlainText("UDF_WARN(col[n])");
    d.ui.testFormulaCheckBox->click();
    // The function would return x, but the warning takes the place of the value in the result
    // label.
    QVERIFY2(d.ui.testFormulaResultLabel->text().startsWith("UserWarning: careful"),
             qPrintable(d.ui.testFormulaResultLabel->text()));
    d.ui.addUDFPushButton->click();
    // This code gives a warning while it loads, yet the call still returns 5. The strict handling
    // of the row test must not spill over into Test Run.
    d.udf_code_text_edit->setPlainText("import warnings\nwarnings.warn('later')\ndef udf_ok(x):\n    return x\n");
    d.ui.testUDFLineEdit->setText("udf_ok(5)");
    d.ui.runUDFPushButton->click();
    QCOMPARE(d.ui.udfTestResultLabel->text(), QString("5"));
  }

  // Without an interpreter Test Run and Register only show its answer.
  void udf_without_python() {
    // The session is stopped first, so that an interpreter already running cannot answer in place
    // of the missing one.
    PythonSession::instance().stop();
    core_conf_glbl().python__interpreter.set("/nonexistent/python3");
    Probe d(nullptr, fixture());
    d.ui.addUDFPushButton->click();
    d.ui.runUDFPushButton->click();
    const QString answer = d.ui.udfTestResultLabel->text();
    QVERIFY2(answer.startsWith("Python code needs Python 3"), qPrintable(answer));
    // The label is cleared so that the next comparison proves that Register wrote the message
    // itself and did not just leave the old one standing.
    d.ui.udfTestResultLabel->clear();
    d.ui.registerUDFPushButton->click();
    QCOMPARE(d.ui.udfTestResultLabel->text(), answer);
    QVERIFY(UdfStore::get_udf_code("udf_my_sine").isEmpty());
    QVERIFY(!d.ui.udfGroupBox->isHidden());
    // The answer names no line of the code, so nothing may be marked in the editor.
    QVERIFY(d.udf_code_text_edit->textCursor().selectedText().isEmpty());
    // The setting is shared by the whole process, and the tests that follow need their interpreter
    // back.
    core_conf_glbl().python__interpreter.reset();
    QVERIFY2(boxes.titled("|").isEmpty(), qPrintable(boxes.titled("|").join('\n')));
  }

  void udf_errors_mark_their_line_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("syntax error on line 3") << "def udf_e(x):\n    y = 1\n    return (x\n";
    QTest::newRow("raised on line 3") << "def udf_e(x):\n    y = 1\n    raise ValueError('no')\nudf_e(1)\n";
  }
  void udf_errors_mark_their_line() {
    if (!ScriptNamespace::available()) QSKIP("no Python interpreter with pandas");
    QFETCH(QString, code);
    Probe d(nullptr, fixture());
    d.ui.addUDFPushButton->click();
    d.udf_code_text_edit->setPlainText(code);
    d.ui.runUDFPushButton->click();
    // split() counts from 0, so index 2 is the third line.
    QCOMPARE(d.udf_code_text_edit->textCursor().selectedText(), code.split('\n')[2]);
  }

  void udf_store_failure_is_reported() {
    if (!ScriptNamespace::available()) QSKIP("no Python interpreter with pandas");
    // a file where the store's folder belongs
    tavrix_test::write_file(CorePaths::config_home(), "udf", "not a folder");
    Probe d(nullptr, fixture());
    d.ui.addUDFPushButton->click();
    d.ui.registerUDFPushButton->click();
    // One box only: the failure must not be followed by the message that the UDF was saved.
    QCOMPARE(boxes.titled("|").size(), 1);
    QVERIFY2(boxes.titled("|").first().startsWith("Error|Could not save UDF UDF_MY_SINE()"),
             qPrintable(boxes.titled("|").first()));
    QVERIFY(!d.ui.udfGroupBox->isHidden());
    // The file has to go again, or later tests could not save a UDF.
    QFile::remove(CorePaths::config_home() + "/udf");
  }

  void udf_time_out_leaves_the_dialog_usable() {
    if (!ScriptNamespace::available()) QSKIP("no Python interpreter with pandas");
    // A short limit keeps the test quick, and the message is expected to name it.
    core_conf_glbl().python__udf_timeout_sec.set(2);
    Probe d(nullptr, fixture());
    d.ui.addUDFPushButton->click();
    d.udf_code_text_edit->setPlainText("def udf_loop(x):\n    while True:\n        pass\n");
    d.ui.testUDFLineEdit->setText("udf_loop(1)");
    QElapsedTimer t;
    t.start();
    d.ui.runUDFPushButton->click();
    // The bound lies well above the 2 seconds to leave time for starting and stopping the
    // interpreter. A loop that is not cut off would go past it.
    QVERIFY(t.elapsed() < 15000);
    QVERIFY2(d.ui.udfTestResultLabel->text().contains("2 seconds"), qPrintable(d.ui.udfTestResultLabel->text()));
    // Add loads the template again, so udf_my_sine exists for the next call. Its result of 0.0
    // proves that code can still be run after the time-out.
    d.ui.addUDFPushButton->click();
    d.ui.testUDFLineEdit->setText("udf_my_sine(0)");
    d.ui.runUDFPushButton->click();
    QCOMPARE(d.ui.udfTestResultLabel->text(), QString("0.0"));
    // The limit is put back because the configuration outlives this test.
    core_conf_glbl().python__udf_timeout_sec.set(20);
    QVERIFY(boxes.titled("|").isEmpty());
  }
};

// QTEST_MAIN creates the QApplication that the widgets need. The test class is declared in this
// source file, so the moc output has to be included at the end, after the class is known.
QTEST_MAIN(TestFormulaDialog)
#include "tst_formula_dialog.moc"
