// The parameter rows of the snippets dialog and the texts and step it builds.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>

#include "forms/form_classes.h"
#include "foundation/msg_box.h"
#include "snippets/snippet_param_container.h"
#include "snippets/snippet_step.h"
#include "snippets/snippet_texts.h"
#include "support/box_recorder.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"
#include "tavrixcore/steps/ordered_map.h"

using namespace tavrixcore;
using Types = SnippetParamTypes;

// Registers the enum with Qt's meta type system, since QTest::addColumn and QFETCH carry each
// table cell as a meta type. The macro has to stand at global scope, so it names the type in full
// rather than through the alias.
Q_DECLARE_METATYPE(tavrixcore::SnippetParamTypes)

namespace {

// Builds one parameter description for a row. The defaults give a plain single value with help
// text. For enum_values, std::nullopt means no choices at all, which differs from a present but
// empty list: input_choice relies on that difference to get a combo box.
SnippetParam param(Types type, bool is_column = false, bool is_list = false,
                   std::optional<QList<QVariantMap>> enum_values = std::nullopt, QVariant default_value = {},
                   std::optional<QString> docs = QStringLiteral("help text")) {
  SnippetParam p;
  p.name = QStringLiteral("p_name");
  p.name_for_users = QStringLiteral("P name");
  p.label_text = QStringLiteral("P name");
  p.param_type = type;
  p.is_column = is_column;
  p.is_list = is_list;
  p.enum_values = std::move(enum_values);
  p.default_value = std::move(default_value);
  p.docs = std::move(docs);
  return p;
}

// Wraps each value in a map under the key "value", the shape enum_values takes. Order is kept, so
// the position in the call decides the combo index: with {3, 7}, index 1 is 3 and index 2 is 7,
// because index 0 is the empty item.
QList<QVariantMap> entries(const QVariantList& values) {
  QList<QVariantMap> out;
  for (const QVariant& v : values) out << QVariantMap{{QStringLiteral("value"), v}};
  return out;
}

// The order matters, as the tests pick columns by combo index. Index 0 is the empty item, so index
// 2 is "country".
const QStringList kColumns{QStringLiteral("city"), QStringLiteral("country"), QStringLiteral("population")};

// A value as a test compares it: the type name and the text.
QString shown(const QVariant& v) {
  // An invalid variant means the row yields no value. It gets its own word so that it can't be
  // mistaken for a valid value whose text is empty.
  if (!v.isValid()) return QStringLiteral("absent");
  if (v.typeId() == QMetaType::QVariantList) {
    QStringList parts;
    // Each element goes through shown again, so a list of two integers reads "[qlonglong:1,
    // qlonglong:2]" and a wrong element type shows up as well as a wrong value.
    for (const QVariant& e : v.toList()) parts << shown(e);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  // The type name is part of the text because 12 and 12.0 have to be told apart: the first reads
  // "qlonglong:12", the second "double:12.0".
  return QString::fromLatin1(v.typeName()) + QLatin1Char(':') + SnippetParamContainer::value_text(v);
}

}  // namespace

// Builds single parameter rows without showing them, drives their inputs and buttons directly, and
// compares the resulting value as text through shown. Further tests check the text helpers and the
// step made from a snippet. Slots ending in _data fill the table for the slot of the same name,
// which then runs once for each table row.
class TestSnippetRows : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {}
  // Qt Test calls this before every test function and every table row, so messages recorded by one
  // run can't leak into the next.
  void init() { boxes.clear(); }

  void input_choice_data();
  void input_choice();
  void values_data();
  void values();
  void list_add_remove();
  void list_texts_data();
  void list_texts();
  void defaults_data();
  void defaults();
  void label_and_help();
  void portable_paths_data();
  void portable_paths();
  void missing_names_data();
  void missing_names();
  void details_and_code_line();
  void customised_code_data();
  void customised_code();
  void success_messages();
  void step_format();

 private:
  // Collects the message boxes raised by the rows. list_add_remove compares the whole list of
  // texts, so leftovers from an earlier step would fail the comparison.
  tavrix_test::BoxRecorder boxes;
};

// Lists which input widget and validator a row gets from its type, its column flag and the
// presence of choices. An empty validator cell means neither the integer nor the floating point
// validator is expected.
void TestSnippetRows::input_choice_data() {
  QTest::addColumn<Types>("type");
  QTest::addColumn<bool>("is_column");
  QTest::addColumn<bool>("has_enum");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("validator");
  // Both flags are set on purpose: a date keeps its date input even when it is marked as a column
  // and has choices.
  QTest::newRow("date") << Types::DATE << true << true << "datetime"
                        << "";
  QTest::newRow("date time") << Types::DATE_TIME << false << false << "datetime"
                             << "";
  // A bool needs neither a column nor choices to become a combo box.
  QTest::newRow("bool") << Types::BOOL << false << false << "combo"
                        << "";
  // The combo box is the visible input here, yet the integer validator is still expected on the
  // hidden line edit.
  QTest::newRow("int column") << Types::INT << true << false << "combo"
                              << "int";
  QTest::newRow("int enum") << Types::INT << false << true << "combo"
                            << "int";
  QTest::newRow("int plain") << Types::INT << false << false << "edit"
                             << "int";
  QTest::newRow("float column") << Types::FLOAT << true << false << "combo"
                                << "float";
  QTest::newRow("float enum") << Types::FLOAT << false << true << "combo"
                              << "float";
  QTest::newRow("float plain") << Types::FLOAT << false << false << "edit"
                               << "float";
  QTest::newRow("text column") << Types::STR << true << false << "combo"
                               << "";
  QTest::newRow("text enum") << Types::STR << false << true << "combo"
                             << "";
  QTest::newRow("text plain") << Types::STR << false << false << "edit"
                              << "";
}

void TestSnippetRows::input_choice() {
  QFETCH(Types, type);
  QFETCH(bool, is_column);
  QFETCH(bool, has_enum);
  QFETCH(QString, input);
  QFETCH(QString, validator);
  QWidget holder;
  // Each case runs as a single value and as a list. The list flag must not change the kind of
  // input; it only brings in the add button. The list widget and the remove button stay hidden in
  // both runs because nothing has been added.
  for (const bool is_list : {false, true}) {
    // entries({}) gives a present list with no entries, so the combo box is chosen by the presence
    // of choices and not by their number.
    SnippetParamContainer row(
        &holder, param(type, is_column, is_list, has_enum ? std::optional(entries({})) : std::nullopt), kColumns, 120);
    QCOMPARE(row.is_date_time, input == "datetime");
    QCOMPARE(row.is_combo, input == "combo");
    QCOMPARE(row.is_edit, input == "edit");
    // The holder is never shown, so isVisible would be false for every child. isVisibleTo tells
    // whether the child would appear once the holder did.
    QCOMPARE(row.ui->param_datetime->isVisibleTo(&holder), input == "datetime");
    QCOMPARE(row.ui->param_combo->isVisibleTo(&holder), input == "combo");
    QCOMPARE(row.ui->param_edit->isVisibleTo(&holder), input == "edit");
    QCOMPARE(row.ui->param_add_button->isVisibleTo(&holder), is_list);
    QVERIFY(!row.ui->param_list_widget->isVisibleTo(&holder));
    QVERIFY(!row.ui->param_remove_button->isVisibleTo(&holder));
    const QValidator* v = row.ui->param_edit->validator();
    // qobject_cast returns null for a null pointer, so cases without a validator pass both
    // comparisons with no separate check.
    QCOMPARE(qobject_cast<const QIntValidator*>(v) != nullptr, validator == "int");
    QCOMPARE(qobject_cast<const QDoubleValidator*>(v) != nullptr, validator == "float");
  }
}

void TestSnippetRows::values_data() {
  QTest::addColumn<Types>("type");
  QTest::addColumn<QString>("input");  // "edit:<text>", "combo:<index>"
  QTest::addColumn<bool>("is_list");
  QTest::addColumn<QString>("expected");
  QTest::newRow("int empty") << Types::INT << "edit:" << false << "absent";
  // A lone minus is what a user has typed halfway through a negative number. It must read as no
  // value, not as 0.
  QTest::newRow("int minus") << Types::INT << "edit:-" << false << "absent";
  QTest::newRow("int blanks") << Types::INT << "edit: 12 " << false << "qlonglong:12";
  // setText puts the text in even where the validator would not accept it as typed, so reading the
  // value has to reject it. The number is not cut to 2.
  QTest::newRow("int decimal") << Types::INT << "edit:2.5" << false << "absent";
  QTest::newRow("float exponent") << Types::FLOAT << "edit:1e-5" << false << "double:1e-05";
  QTest::newRow("float blanks") << Types::FLOAT << "edit: 12 " << false << "double:12.0";
  QTest::newRow("float word") << Types::FLOAT << "edit:abc" << false << "absent";
  // Blanks around a number are dropped, but for text they are the value: three blanks come back as
  // three blanks, and only the empty text is absent.
  QTest::newRow("text blanks") << Types::STR << "edit:   " << false << "QString:   ";
  QTest::newRow("text empty") << Types::STR << "edit:" << false << "absent";
  QTest::newRow("bool empty item") << Types::BOOL << "combo:0" << false << "absent";
  QTest::newRow("bool true") << Types::BOOL << "combo:1" << false << "bool:True";
  QTest::newRow("bool false") << Types::BOOL << "combo:2" << false << "bool:False";
  // Besides edit and combo, the kinds "column" and "enum" also select by index, and they tell the
  // test how to build the row.
  QTest::newRow("column") << Types::STR << "column:2" << false << "QString:country";
  QTest::newRow("int enum") << Types::INT << "enum:2" << false << "qlonglong:7";
  // With nothing added to the list, the current input stands in as its only element. An empty
  // input then gives an empty list, which is a valid value and not an absent one.
  QTest::newRow("empty list, empty input") << Types::INT << "edit:" << true << "[]";
  // Guards against treating 0 as missing; the next line does the same for false.
  QTest::newRow("empty list, 0") << Types::INT << "edit:0" << true << "[qlonglong:0]";
  QTest::newRow("empty list, false") << Types::BOOL << "combo:2" << true << "[bool:False]";
  QTest::newRow("empty list, float") << Types::FLOAT << "edit:2.5" << true << "[double:2.5]";
}

void TestSnippetRows::values() {
  QFETCH(Types, type);
  QFETCH(QString, input);
  QFETCH(bool, is_list);
  QFETCH(QString, expected);
  QWidget holder;
  const QString kind = input.section(':', 0, 0);
  // Takes everything after the first colon with its blanks, so "edit: 12 " yields " 12 " and
  // "edit:" yields an empty text.
  const QString text = input.section(':', 1);
  // The entries are qint64, which is why the expected type name is qlonglong.
  const auto enums = kind == "enum" ? std::optional(entries({qint64(3), qint64(7)})) : std::nullopt;
  SnippetParamContainer row(&holder, param(type, kind == "column", is_list, enums), kColumns, 120);
  if (kind == "edit")
    row.ui->param_edit->setText(text);
  else
    row.ui->param_combo->setCurrentIndex(text.toInt());
  QCOMPARE(shown(row.get_current_value()), expected);
}

// Walks one row through a refused add, three adds, a refused removal and two removals. The steps
// build on each other: the items and the text left in the input carry over, so reordering them
// changes the expected values.
void TestSnippetRows::list_add_remove() {
  QWidget holder;
  SnippetParamContainer row(&holder, param(Types::INT, false, true), kColumns, 120);
  // The help label and the right spacer take turns: the help shows while the list is empty, and
  // the spacer replaces it once there are items.
  QVERIFY(row.ui->param_help_label->isVisibleTo(&holder));
  QVERIFY(!row.ui->right_spacer_widget->isVisibleTo(&holder));

  // Adding with an empty input must raise the message and leave the list as it was.
  row._on_param_add_button_clicked();
  QCOMPARE(boxes.texts(), QStringList{"Please enter value for 'P name' to add to the list"});
  QCOMPARE(row.ui->param_list_widget->count(), 0);

  for (const char* v : {"1", "2", "3"}) {
    row.ui->param_edit->setText(v);
    row._on_param_add_button_clicked();
    // Each successful add empties the input, ready for the next value.
    QVERIFY(row.ui->param_edit->text().isEmpty());
  }
  QVERIFY(row.ui->param_list_widget->isVisibleTo(&holder));
  QVERIFY(row.ui->param_remove_button->isVisibleTo(&holder));
  QVERIFY(!row.ui->param_help_label->isVisibleTo(&holder));
  QVERIFY(row.ui->right_spacer_widget->isVisibleTo(&holder));
  // Items come back as integers, and the input beside them is ignored.
  row.ui->param_edit->setText("9");
  QCOMPARE(shown(row.get_current_value()), QString("[qlonglong:1, qlonglong:2, qlonglong:3]"));

  // The message from the refused add is still recorded, and texts() is compared as a whole.
  boxes.clear();
  row._on_param_remove_button_clicked();
  QCOMPARE(boxes.texts(), QStringList{"Please select items to remove from the list of 'P name'"});
  // Selecting the first and the last item together checks that removing one doesn't shift the
  // other out of reach. From 1, 2, 3 only 2 may remain.
  row.ui->param_list_widget->item(0)->setSelected(true);
  row.ui->param_list_widget->item(2)->setSelected(true);
  row._on_param_remove_button_clicked();
  QCOMPARE(shown(row.get_current_value()), QString("[qlonglong:2]"));
  QVERIFY(row.ui->param_list_widget->isVisibleTo(&holder));
  // The item holding 2 has moved up to index 0. Removing it empties the list, which hides the list
  // and the remove button and brings the help back.
  row.ui->param_list_widget->item(0)->setSelected(true);
  row._on_param_remove_button_clicked();
  QVERIFY(!row.ui->param_list_widget->isVisibleTo(&holder));
  QVERIFY(!row.ui->param_remove_button->isVisibleTo(&holder));
  QVERIFY(row.ui->param_help_label->isVisibleTo(&holder));
  // The 9 typed earlier was never added and is still in the input. With the list empty it counts
  // again, as the only element.
  QCOMPARE(shown(row.get_current_value()), QString("[qlonglong:9]"));

  // A choice list is reset to its empty item by an add; false is added like any value.
  SnippetParamContainer flags(&holder, param(Types::BOOL, false, true), kColumns, 120);
  // For a bool the combo holds the empty item at 0, True at 1 and False at 2.
  flags.ui->param_combo->setCurrentIndex(2);
  flags._on_param_add_button_clicked();
  QCOMPARE(flags.ui->param_combo->currentIndex(), 0);
  QCOMPARE(flags.ui->param_list_widget->item(0)->text(), QString("False"));
  QCOMPARE(shown(flags.get_current_value()), QString("[bool:False]"));
}

// Pairs the typed text with the text of the list item. A whole number gains ".0", and very small
// or large ones switch to an exponent of at least two digits.
void TestSnippetRows::list_texts_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("item");
  QTest::newRow("hundred") << "100"
                           << "100.0";
  QTest::newRow("small") << "0.00001"
                         << "1e-05";
  QTest::newRow("large") << "1e16"
                         << "1e+16";
  QTest::newRow("plain") << "2.5"
                         << "2.5";
}

void TestSnippetRows::list_texts() {
  QFETCH(QString, input);
  QFETCH(QString, item);
  QWidget holder;
  SnippetParamContainer row(&holder, param(Types::FLOAT, false, true), kColumns, 120);
  row.ui->param_edit->setText(input);
  row._on_param_add_button_clicked();
  QCOMPARE(row.ui->param_list_widget->item(0)->text(), item);
  // The item's text may differ from what was typed, but the number must not: "0.00001" is shown as
  // "1e-05" and reads back as the same double.
  QCOMPARE(row.get_current_value().toList().value(0).toDouble(), input.toDouble());
}

void TestSnippetRows::defaults_data() {
  QTest::addColumn<Types>("type");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QVariant>("default_value");
  QTest::addColumn<QString>("expected");
  // The default is the double 7.0 while the entry is the integer 7. They match by numeric value,
  // and the result takes the entry's type, hence qlonglong.
  QTest::newRow("enum third item") << Types::INT << "enum" << QVariant(7.0) << "qlonglong:7";
  // A default that is not among the choices leaves the empty item selected, so the row has no
  // value.
  QTest::newRow("enum no match") << Types::INT << "enum" << QVariant(8) << "absent";
  // The text "7" does not match the number 7, unlike the match between two number types above.
  QTest::newRow("enum text vs number") << Types::STR << "enum" << QVariant("7") << "absent";
  QTest::newRow("bool true") << Types::BOOL << "bool" << QVariant(true) << "bool:True";
  QTest::newRow("column") << Types::STR << "column" << QVariant("population") << "QString:population";
  QTest::newRow("edit float") << Types::FLOAT << "edit" << QVariant(0.5) << "double:0.5";
  QTest::newRow("date") << Types::DATE << "date" << QVariant("2024-01-31") << "QString:2024-01-31";
  QTest::newRow("date time") << Types::DATE_TIME << "date" << QVariant("2024-01-31 08:05:00")
                             << "QString:2024-01-31 08:05:00";
  // A default with only a date is accepted for a date with time and starts at midnight.
  QTest::newRow("date time from date") << Types::DATE_TIME << "date" << QVariant("2024-01-31")
                                       << "QString:2024-01-31 00:00:00";
  // A text that can't be read as a date falls back to 2000-01-01, just as a missing default does.
  // Neither case yields an absent value.
  QTest::newRow("date unreadable") << Types::DATE << "date" << QVariant("soon") << "QString:2000-01-01";
  QTest::newRow("date none") << Types::DATE << "date" << QVariant() << "QString:2000-01-01";
}

void TestSnippetRows::defaults() {
  QFETCH(Types, type);
  QFETCH(QString, input);
  QFETCH(QVariant, default_value);
  QFETCH(QString, expected);
  QWidget holder;
  // Three entries put the value 7 at combo index 3, after the empty item, so a match on it can't
  // be confused with a default selection.
  const auto enums = input == "enum" ? std::optional(entries({qint64(3), qint64(5), qint64(7)})) : std::nullopt;
  SnippetParamContainer row(&holder, param(type, input == "column", false, enums, default_value), kColumns, 120);
  QCOMPARE(shown(row.get_current_value()), expected);
}

void TestSnippetRows::label_and_help() {
  QWidget holder;
  SnippetParamContainer row(&holder, param(Types::STR, false, false, std::nullopt, {}, QString("<a href=\"x\">y</a>")),
                            kColumns, 450);
  QCOMPARE(row.ui->param_label->text(), QString("P name"));
  // Equal minimum and maximum widths fix the label to the width passed in.
  QCOMPARE(row.ui->param_label->minimumWidth(), 450);
  QCOMPARE(row.ui->param_label->maximumWidth(), 450);
  QCOMPARE(row.ui->param_label->maximumHeight(), 100);
  QCOMPARE(row.ui->param_help_label->text(), QString("<a href=\"x\">y</a>"));
  QVERIFY(row.ui->param_help_label->openExternalLinks());
  // No help: the filler takes the help's place; an empty help text still counts as help.
  SnippetParamContainer bare(&holder, param(Types::STR, false, false, std::nullopt, {}, std::nullopt), kColumns, 120);
  QVERIFY(!bare.ui->param_help_label->isVisibleTo(&holder));
  QVERIFY(bare.ui->right_spacer_widget->isVisibleTo(&holder));
  SnippetParamContainer empty_help(&holder, param(Types::STR, false, false, std::nullopt, {}, QString()), kColumns,
                                   120);
  QVERIFY(empty_help.ui->param_help_label->isVisibleTo(&holder));
  QVERIFY(!empty_help.ui->right_spacer_widget->isVisibleTo(&holder));
  // Even an empty text measures 10, so a real text has to come out above that, not merely above
  // zero.
  QCOMPARE(SnippetParamContainer::get_text_width(QString()), 10);
  QVERIFY(SnippetParamContainer::get_text_width("Column") > 10);
}

void TestSnippetRows::portable_paths_data() {
  QTest::addColumn<QString>("home");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("expected");
  QTest::newRow("windows home") << R"(C:\Users\u1)"
                                << R"(C:\Users\u1\work\Cat\trim.py)"
                                << "~/work/Cat/trim.py";
  QTest::newRow("unix home") << "/home/u1"
                             << "/home/u1/work/trim.py"
                             << "~/work/trim.py";
  // "/home/u1" is a textual prefix of "/home/u10", so the match has to end at a path separator and
  // not in the middle of a name.
  QTest::newRow("longer sibling") << "/home/u1"
                                  << "/home/u10/x.py"
                                  << "/home/u10/x.py";
  // The home directory is replaced only at the start of the path.
  QTest::newRow("home inside") << "/home/u1"
                               << "/data/home/u1/x.py"
                               << "/data/home/u1/x.py";
  // Backslashes become forward slashes even when the path lies outside the home directory.
  QTest::newRow("outside") << R"(C:\Users\u1)"
                           << R"(D:\lib\trim.py)"
                           << "D:/lib/trim.py";
  // The slash at the end of the home path must not swallow the separator: the result is "~/a.py",
  // not "~a.py".
  QTest::newRow("trailing slash") << "/home/u1/"
                                  << "/home/u1/a.py"
                                  << "~/a.py";
}

void TestSnippetRows::portable_paths() {
  QFETCH(QString, home);
  QFETCH(QString, path);
  QFETCH(QString, expected);
  // The home path is passed in, so Windows and Unix cases run alike on whichever system the test
  // runs on.
  QCOMPARE(snippet_texts::portable_path(path, home), expected);
}

void TestSnippetRows::missing_names_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none") << QStringList{} << "";
  QTest::newRow("two") << QStringList{"A", "B"} << "A\nB";
  QTest::newRow("three") << QStringList{"A", "B", "C"} << "A\nB\nC";
  // At most three names are spelled out. Five names give the first three and a line of dots, while
  // exactly three get no dots.
  QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << "A\nB\nC\n...";
}

void TestSnippetRows::missing_names() {
  QFETCH(QStringList, names);
  QFETCH(QString, expected);
  QCOMPARE(snippet_texts::missing_names_text(names), expected);
}

void TestSnippetRows::details_and_code_line() {
  SnippetMeta m;
  m.name_for_users = "Trim\ntext";
  m.short_desc = "Short <i>one</i>";
  // A line break in the name becomes "<br/>" and keeps its newline, while markup in the
  // description passes through unescaped. With no long description, nothing follows the short one.
  QCOMPARE(snippet_texts::details_html(m), QString("<b>Trim<br/>\ntext</b> &nbsp;Short <i>one</i>"));
  m.long_desc = "Long\ntext";
  QCOMPARE(snippet_texts::details_html(m),
           QString("<b>Trim<br/>\ntext</b> &nbsp;Short <i>one</i><br/>Long<br/>\ntext"));

  QString code;
  for (int i = 0; i < 40; ++i) code += QString("x%1 = %1\n").arg(i);
  code += "def trim(df):\n    return df\n";
  QCOMPARE(snippet_texts::def_line(code, "trim"), 40);
  QCOMPARE(snippet_texts::def_line("# def trim( above\n" + code, "trim"), 0);
  // Not found is -1, because 0 is a valid line.
  QCOMPARE(snippet_texts::def_line(code, "other"), -1);
}

void TestSnippetRows::customised_code_data() {
  // The function expected at the end of each result. The df argument is filled in by the helper,
  // and the side line comes from the assigner text passed to it.
  const QString test =
      "def test_snippet(df):\n    df = trim(\n        df=df,\n        side='left',\n    )\n"
      "    return df\n";
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<bool>("had_test");
  QTest::newRow("no test function") << "def trim(df, side):\n    return df\n"
                                    << "def trim(df, side):\n    return df\n\n\n" + test << false;
  // Everything from the first test function onwards is replaced, so both old copies go and one new
  // one takes their place, after two blank lines as in the first case.
  QTest::newRow("test function at p") << "def trim(df, side):\n    return df\n\ndef test_snippet(df):\n    old\n"
                                         "def test_snippet(df):\n    older\n"
                                      << "def trim(df, side):\n    return df\n\n\n" + test << true;
  QTest::newRow("test function at 0") << "def test_snippet(df):\n    return df\n"
                                      << "def test_snippet(df):\n    return df\n\n\n" + test << false;
}

void TestSnippetRows::customised_code() {
  QFETCH(QString, code);
  QFETCH(QString, expected);
  QFETCH(bool, had_test);
  QCOMPARE(CoreDef::TEST_SNIPPET_FUNC_NAME, QString("test_snippet"));
  // Starts as the opposite of the expected answer, so the last comparison fails if the helper
  // never writes the flag.
  bool found = !had_test;
  QCOMPARE(snippet_texts::code_with_test(code, "trim", "        side='left',\n", &found), expected);
  // An assigner without a final line break still leaves the closing parenthesis on its own line.
  QCOMPARE(snippet_texts::code_with_test(code, "trim", "        side='left',"), expected);
  QCOMPARE(found, had_test);
}

void TestSnippetRows::success_messages() {
  // Without output the message stops after its first sentence; the console heading appears only
  // when there is something to print below it, and the output is then appended unchanged.
  QCOMPARE(snippet_texts::test_success_message({}),
           QString("Completed running snippet and displaying new data in table.. "));
  QCOMPARE(snippet_texts::test_success_message("hello\n"),
           QString("Completed running snippet and displaying new data in table.. \nConsole Output:\nhello\n"));
}

void TestSnippetRows::step_format() {
  // The keys are inserted out of alphabetical order, and one has an invalid value, to show that
  // the map keeps insertion order and doesn't drop the key without a value.
  OrderedMap params;
  params.insert("zeta", qint64(1));
  params.insert("alpha", QVariantList{qint64(1), qint64(2)});
  params.insert("none", QVariant());
  // Characters outside ASCII make the encoding visible: any conversion other than UTF-8 would
  // change the stored bytes.
  const Step step = snippet_step("~/s/trim.py", QString::fromUtf8("df['é'] = '★'\n"), params);
  QCOMPARE(step.step_type, StepType::RUN_SNIPPET);
  QCOMPARE(step.step_params.keys(),
           (QList<StepParam>{StepParam::SNIPPET_PATH, StepParam::CODE_BLOCK, StepParam::SNIPPET_PARAMS}));
  QCOMPARE(step.step_params.value(StepParam::SNIPPET_PATH).toString(), QString("~/s/trim.py"));
  const QString block = step.step_params.value(StepParam::CODE_BLOCK).toString();
  // The code is stored as base64 of its UTF-8 bytes. The fixed text pins the stored form, and the
  // next line checks that it decodes to the same code.
  QCOMPARE(block, QString("ZGZbJ8OpJ10gPSAn4piFJwo="));
  QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(block.toLatin1())), QString::fromUtf8("df['é'] = '★'\n"));
  const auto back = step.step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>();
  QCOMPARE(back.keys(), (QStringList{"zeta", "alpha", "none"}));
  QCOMPARE(snippet_step("p", "", {}).step_params.value(StepParam::CODE_BLOCK).toString(), QString(""));
  // The step survives its dictionary form (saving and reopening a worksheet).
  const Step again = Step::from_dict(step.to_dict());
  QCOMPARE(again.step_params.keys(), step.step_params.keys());
  QCOMPARE(again.step_params.value(StepParam::CODE_BLOCK).toString(), block);
  // Compares the keys in order, so a dictionary form that sorted the parameters would fail here.
  QCOMPARE(again.step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>().keys(), back.keys());
}

QTEST_MAIN(TestSnippetRows)
#include "tst_snippet_rows.moc"
