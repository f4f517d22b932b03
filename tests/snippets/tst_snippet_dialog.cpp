// The snippets dialog over a library of snippet files in a fresh home.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "forms/form_classes.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "snippets/snippet_dialog.h"
#include "support/box_recorder.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

using namespace tavrixcore;
using tavrix_test::wait_until;
using tavrix_test::write_file;

namespace {

// Three parameters have no default and are mandatory; name has one and is optional. The types
// cover a column list, an enum, a date and a plain text. Other tests compare this text byte for
// byte and look up its def line, so a change here has to be carried over to them.
const QByteArray kStamp = R"PY("""Stamp rows
Add a date column for rows with filled columns.

Only the long description mentions zebras.

:param columns: The columns that must be filled, see <a href="https://example.org/doc">the docs</a>
:type columns: list[column]
:label columns: Columns
:param when: When to stamp
:type when: str
:enum when: all, any
:label when: Filled
:param stamp: The date
:type stamp: date
:label stamp: Date
:param name: The new column
:type name: str
:label name: New column
"""
import pandas as pd


def stamp_rows(df, columns, when, stamp, name="stamped"):
    df[name] = stamp
    return df
)PY";

// Written under several file names, yet listed as "Trim text" each time, because the tree shows
// the first docstring line and not the file name.
const QByteArray kTrim = R"PY("""Trim text
Remove blanks around text.

:param column: The text column
:type column: column
:label column: Column
"""


def trim_text(df, column):
    df[column] = df[column].str.strip()
    return df
)PY";

// Prints as well as computes, so that the trial run can check the console output. It is stored
// both in Mine and loose in the user folder, which puts "Double it" in the tree twice.
const QByteArray kDouble = R"PY("""Double it
Multiply the population.

:param factor: The factor
:type factor: int
:label factor: Factor
"""


def double_it(df, factor=2):
    print("doubling by", factor)
    df["population"] = df["population"] * factor
    return df
)PY";

// Takes no parameters besides df, so nothing on the form can stop it before Python raises
// "division by zero".
const QByteArray kRaise = R"PY("""Broken
Always fails.
"""


def broken(df):
    return 1 / 0
)PY";

// Five rows, fewer than the default sample size of 100, so a Top sample holds the whole frame and
// can be compared with a run on all the data.
DataFramePtr cities() {
  Column city("city", DType::OBJECT), population("population", DType::INT64);
  const QList<QPair<QString, qint64>> rows{
      {"Lisbon", 545923}, {"Porto", 231800}, {"Madrid", 3280782}, {"Valencia", 792492}, {"Paris", 2102650}};
  for (const auto& [name, n] : rows) {
    city.append_text(name);
    population.append_int(n);
  }
  // Moved in one at a time, since a braced list would copy both columns.
  std::vector<Column> cols;
  cols.push_back(std::move(city));
  cols.push_back(std::move(population));
  return DataFrame::from_columns(std::move(cols));
}

// Reads the root rows only. In the library these are the categories and the loose snippets; after
// a search they are the hits themselves, which are shown without their categories.
QStringList top_keys(QTreeView* tree) {
  QStringList out;
  for (int r = 0; r < tree->model()->rowCount(); ++r) out << tree->model()->index(r, 0).data().toString();
  return out;
}

// Depth first, each row before its children, and the first match wins. With repeated names, "Text"
// gives the system category and "Double it" the one inside Mine, not the loose one. No match gives
// an invalid index.
QModelIndex find_key(QAbstractItemModel* model, const QString& key, const QModelIndex& parent = {}) {
  for (int r = 0; r < model->rowCount(parent); ++r) {
    const QModelIndex i = model->index(r, 0, parent);
    if (i.data().toString() == key) return i;
    if (const QModelIndex sub = find_key(model, key, i); sub.isValid()) return sub;
  }
  return {};
}

// Flattens the displayed cells, for example "Lisbon,545923;Porto,231800", so that two models can
// be compared by what the user would see.
QString table_texts(QAbstractItemModel* m) {
  QStringList rows;
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
    rows << cells.join(',');
  }
  return rows.join(';');
}

// An element with no file behind it, enough for tests that search a model and do not open a
// snippet.
SnippetTreeElement::Ptr snippet(const QString& name, const QString& short_desc, const QString& long_desc = {}) {
  SnippetMeta m;
  m.name_for_users = name;
  m.short_desc = short_desc;
  m.long_desc = long_desc;
  return std::make_shared<SnippetTreeElement>(name, SnippetTreeElementType::SNIPPET, QList<SnippetTreeElement::Ptr>{},
                                              m);
}

}  // namespace

// The tests share the folders that initTestCase() fills, and several address tree rows by number.
// A test that adds a snippet file therefore has to remove it again, or the row counts and
// positions in later tests shift.
class TestSnippetDialog : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // Clears the boxes but not code_tabs; the test that reads those empties the list itself.
  void init() { boxes.clear(); }

  void form_and_initial_view();
  void library_order();
  void search_model_data();
  void search_model();
  void search_while_typing();
  void click_shows_snippet();
  void unreadable_snippet_file();
  void ok_checks_mandatory_values();
  void an_emptied_number_is_refused_by_name();
  void label_width_data();
  void label_width();
  void step_of_selection();
  void customize_and_new();
  void trial_run();
  void shipped_library();

 private:
  // The library is read when a dialog is built, so files must be written before this call to be
  // listed.
  std::unique_ptr<SnippetDialog> dialog() { return std::make_unique<SnippetDialog>(nullptr, nullptr, cities()); }
  // Calls the slot directly, without a mouse event or a visible tree. An unknown key fails the
  // test but returns only from this helper, so the caller carries on with its previous selection.
  void click(SnippetDialog& d, const QString& key) {
    QTreeView* tree = d.ui->snippets_tree;
    const QModelIndex i = find_key(tree->model(), key);
    QVERIFY2(i.isValid(), qPrintable(key));
    d._on_tree_view_item_click(i);
  }

  tavrix_test::BoxRecorder boxes;
  QList<QPair<QString, QString>> code_tabs;  // mode, code
};

void TestSnippetDialog::initTestCase() {
  // The hub has to exist before the connection below dereferences it; one that is already there is
  // kept.
  if (!session_state_glbl().signal_hub) session_state_glbl().signal_hub = std::make_unique<SignalRegistry>();
  connect_to_on_create_script_tab(
      *session_state_glbl().signal_hub,
      [this](Tab*, const QString& mode, const QString& code) { code_tabs << qMakePair(mode, code); });
  const QString sys = AppDef::SYSTEM_SNIPPET_PATH();
  const QString user = AppDef::USER_SNIPPET_PATH();
  // Text is made under both roots on purpose, so that a category name occurs twice.
  for (const QString& d : {sys + "/Dates", sys + "/Text", user + "/Mine", user + "/Text"}) QVERIFY(QDir().mkpath(d));
  write_file(sys + "/Dates", "stamp_rows.py", kStamp);
  write_file(sys + "/Text", "trim_text.py", kTrim);
  write_file(sys, "top_level.py", kTrim);  // not listed
  write_file(user + "/Mine", "double_it.py", kDouble);
  write_file(user + "/Text", "broken.py", kRaise);
  // Unlike the file in the system root, a loose file in the user root is listed, after the
  // categories.
  write_file(user, "loose.py", kDouble);
}

void TestSnippetDialog::form_and_initial_view() {
  auto d = dialog();
  QCOMPARE(d->objectName(), QString("SnippetsDialog"));
  QCOMPARE(d->windowTitle(), QString("Snippets"));
  QCOMPARE(d->minimumSize(), QSize(800, 650));
  QCOMPARE(d->ui->splitter->orientation(), Qt::Vertical);
  QCOMPARE(d->ui->splitter->widget(0), d->ui->top_area_widget);
  QCOMPARE(d->ui->splitter->widget(2), d->ui->code_container_groupbox);
  QStringList items;
  for (int i = 0; i < d->ui->sampling_combo->count(); ++i) items << d->ui->sampling_combo->itemText(i);
  QCOMPARE(items, (QStringList{"Top", "Bottom", "Random", "All"}));
  QCOMPARE(d->ui->sample_size_edit->text(), QString("100"));
  QCOMPARE(d->ui->test_button->shortcut(), QKeySequence("Shift+F10"));
  QVERIFY(d->ui->code_edit->isReadOnly());
  // Nothing selected: only the tree area, New, OK (disabled) and Cancel.
  QVERIFY(!d->ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
  // The dialog is not shown in this test, so isVisible() would be false for each widget.
  // isVisibleTo() tells whether the widget would appear if the dialog did.
  for (QWidget* w : {static_cast<QWidget*>(d->ui->test_table_view), static_cast<QWidget*>(d->ui->snippet_groupbox),
                     static_cast<QWidget*>(d->ui->code_container_groupbox), d->ui->snippet_actions_widget})
    QVERIFY(!w->isVisibleTo(d.get()));
  QVERIFY(d->ui->new_snippet_button->isVisibleTo(d.get()));
  // The categories start collapsed.
  for (int r = 0; r < d->ui->snippets_tree->model()->rowCount(); ++r)
    QVERIFY(!d->ui->snippets_tree->isExpanded(d->ui->snippets_tree->model()->index(r, 0)));
  QCOMPARE(d->ui->snippets_tree->model()->headerData(0, Qt::Horizontal).toString(), QString("Snippet"));
  QCOMPARE(d->ui->snippets_tree->model()->headerData(1, Qt::Horizontal).toString(), QString("Description"));
  QVERIFY(!d->ui->snippets_tree->model()->headerData(2, Qt::Horizontal).isValid());
}

void TestSnippetDialog::library_order() {
  auto d = dialog();
  // System categories, user categories (a name repeated is a second category), then the user's loose files.
  QCOMPARE(top_keys(d->ui->snippets_tree), (QStringList{"Dates", "Text", "Mine", "Text", "Double it"}));
  // A file saved into the user folder is listed at the next opening.
  const QString user = AppDef::USER_SNIPPET_PATH();
  write_file(user + "/Mine", "another.py", kTrim);
  auto again = dialog();
  QAbstractItemModel* m = again->ui->snippets_tree->model();
  // Row 2 is Mine, which now holds double_it.py and the new file.
  QCOMPARE(m->rowCount(m->index(2, 0)), 2);
  // The second dialog has already read the folder, so the file can go before the checks below, and
  // later tests find Mine as it was.
  QFile::remove(user + "/Mine/another.py");
  const QModelIndex dates = m->index(0, 0);
  QCOMPARE(m->index(0, 0, dates).data().toString(), QString("Stamp rows"));
  QCOMPARE(m->index(0, 1, dates).data().toString(), QString("Add a date column for rows with filled columns."));
  // A category has no description, and the icon belongs to the first column alone.
  QVERIFY(!m->index(0, 1).data().isValid());
  QVERIFY(m->index(0, 0).data(Qt::DecorationRole).isValid());
  QVERIFY(!m->index(0, 1, dates).data(Qt::DecorationRole).isValid());
}

void TestSnippetDialog::search_model_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("hits");
  // Matches inside words too: "tri" is found in "Strip" as well as at the start of "Trim".
  QTest::newRow("name") << "tri" << QStringList{"Strip", "Trim"};
  QTest::newRow("capitals") << "TRI" << QStringList{"Strip", "Trim"};
  // Blanks are searched as typed, neither trimmed nor collapsed; only "Remove   blanks" has three
  // in a row.
  QTest::newRow("three blanks") << "   " << QStringList{"Trim"};
  QTest::newRow("long description only") << "zebra" << QStringList{"Strip"};
  // The searched text joins the fields with ##, so "Trim##Remove   blanks" contains "im##re" once
  // case is ignored.
  QTest::newRow("across separator") << "im##re" << QStringList{"Trim"};
  // The category is called Cleaning, but only snippets are searched.
  QTest::newRow("category name") << "cleaning" << QStringList{};
  // Each snippet's text contains the separator, so all three match; the category still does not.
  QTest::newRow("separator alone") << "##" << QStringList{"Strip", "Trim", "Other"};
}

void TestSnippetDialog::search_model() {
  QFETCH(QString, text);
  QFETCH(QStringList, hits);
  const auto category = std::make_shared<SnippetTreeElement>(
      "Cleaning", SnippetTreeElementType::CATEGORY,
      QList<SnippetTreeElement::Ptr>{snippet("Strip", "Strip text", "Zebras"), snippet("Trim", "Remove   blanks")});
  SnippetTreeModel model(nullptr, {category, snippet("Other", "Nothing")});
  QStringList found;
  for (const QModelIndex& i : model.find_by_text(text)) found << i.data().toString();
  QCOMPARE(found, hits);
  // The identifier is looked up on its own, never searched.
  QCOMPARE(model.find_by_uuid(category->uuid).value_or(QModelIndex()), model.index(0, 0));
  QVERIFY(model.find_by_text(category->uuid.mid(2, 6)).isEmpty());
}

void TestSnippetDialog::search_while_typing() {
  auto d = dialog();
  QTreeView* tree = d->ui->snippets_tree;
  const QStringList library = top_keys(tree);
  // One or two characters leave the library in place; the search starts with the third. setText()
  // emits textChanged() at once and the checks follow directly, so the search must not wait for a
  // timer.
  d->ui->search_edit->setText("t");
  d->ui->search_edit->setText("tr");
  QCOMPARE(top_keys(tree), library);
  QVERIFY(!d->displaying_tree_subset);
  d->ui->search_edit->setText("tri");
  // One hit only, although top_level.py has the same text: a file that is not listed is not found
  // either.
  QCOMPARE(top_keys(tree), QStringList{"Trim text"});
  QVERIFY(d->displaying_tree_subset);
  d->ui->search_edit->setText("ZEBRAS");
  QCOMPARE(top_keys(tree), QStringList{"Stamp rows"});
  d->ui->search_edit->setText("nothing like it");
  // A search without hits empties the tree; it does not fall back to the library.
  QCOMPARE(tree->model()->rowCount(), 0);
  // Back below three characters, the full library returns.
  d->ui->search_edit->setText("ze");
  QCOMPARE(top_keys(tree), library);
  QVERIFY(!d->displaying_tree_subset);
  d->ui->search_edit->clear();
  QCOMPARE(top_keys(tree), library);

  // More than 100 hits: the first 100 in tree order.
  QList<SnippetTreeElement::Ptr> many;
  // Numbers are padded to three digits, 000 to 129, so the hundredth hit in tree order is "Snippet
  // 099".
  for (int i = 0; i < 130; ++i) many << snippet(QString("Snippet %1").arg(i, 3, 10, QChar('0')), "same words");
  SnippetTreeModel model(nullptr, many);
  const auto hits = model.find_by_text("same");
  QCOMPARE(hits.size(), 100);
  QCOMPARE(hits.last().data().toString(), QString("Snippet 099"));
}

void TestSnippetDialog::click_shows_snippet() {
  auto d = dialog();
  // Shown for real because the checks below use isVisible(), which also needs visible parents.
  d->show();
  // Emits the button's signal directly, which turns the code view on before a snippet is chosen.
  d->ui->view_code_button->pressed();
  QVERIFY(d->view_code_on());
  click(*d, "Stamp rows");
  QVERIFY(d->selected_snippet);
  QVERIFY(d->ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
  QVERIFY(d->ui->snippet_groupbox->isVisible());
  QVERIFY(d->ui->code_edit->isVisible());
  QVERIFY(d->ui->snippet_details_label->text().startsWith(
      "<b>Stamp rows</b> &nbsp;Add a date column for rows with filled columns.<br/>"));
  QCOMPARE(int(d->snippet_param_container_list.size()), 4);
  QCOMPARE(d->ui->all_params_widget_vl->count(), 4);
  // Refers to a row that the next click replaces, so it may be used only up to there.
  const auto& columns = *d->snippet_param_container_list[0];
  QVERIFY(columns.is_combo && columns.ui->param_add_button->isVisible());
  QCOMPARE(columns.ui->param_combo->count(), 3);  // the empty item, city, population
  QVERIFY(columns.ui->param_help_label->text().contains("href"));
  QVERIFY(d->snippet_param_container_list[2]->is_date_time);
  QCOMPARE(d->ui->code_edit->toPlainText(), QString::fromUtf8(kStamp));
  // The line number of the def, counted from zero. The vertical bar of a QPlainTextEdit counts
  // lines too, so this is the expected scroll position, capped at the maximum when too little text
  // follows.
  const int def = d->ui->code_edit->toPlainText().split('\n').indexOf(
      "def stamp_rows(df, columns, when, stamp, "
      "name=\"stamped\"):");
  QScrollBar* bar = d->ui->code_edit->verticalScrollBar();
  QCOMPARE(bar->value(), std::min(def, bar->maximum()));

  // A category hides the snippet and disables OK; the snippet again rebuilds its rows.
  d->snippet_param_container_list[3]->ui->param_edit->setText("typed");
  click(*d, "Dates");
  QVERIFY(!d->selected_snippet);
  QVERIFY(!d->ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
  QVERIFY(!d->ui->snippet_groupbox->isVisible());
  QVERIFY(!d->get_current_snippet_as_step());
  click(*d, "Stamp rows");
  QCOMPARE(d->snippet_param_container_list[3]->ui->param_edit->text(), QString("stamped"));
  // The deferred scroll of a replaced model is dropped.
  d->ui->search_edit->setText("stamp");
  // Gives a scroll still pending for the old model time to come due after the search has replaced
  // that model. There is nothing to compare; the test only has to get through the wait.
  QTest::qWait(150);
}

void TestSnippetDialog::unreadable_snippet_file() {
  const QString path = AppDef::USER_SNIPPET_PATH() + "/Mine/gone.py";
  write_file(AppDef::USER_SNIPPET_PATH() + "/Mine", "gone.py", kTrim);
  auto d = dialog();
  // Selects a good snippet first, so the checks below show that a failed load also drops the
  // earlier selection.
  click(*d, "Double it");
  QVERIFY(d->selected_snippet);
  // Removed after the dialog has listed it, so that reading fails at the click and not while the
  // tree is built.
  QVERIFY(QFile::remove(path));
  const QModelIndex mine = d->ui->snippets_tree->model()->index(2, 0);
  // Addressed by position, as row 1 of Mine after double_it.py. A lookup of "Trim text" would find
  // the system snippet of that name instead.
  d->_on_tree_view_item_click(d->ui->snippets_tree->model()->index(1, 0, mine));
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY2(boxes.texts()[0].contains("gone.py"), qPrintable(boxes.texts()[0]));
  QVERIFY(!d->selected_snippet);
  QVERIFY(!d->ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
  QVERIFY(!d->get_current_snippet_as_step());
  QVERIFY(d->ui->code_edit->toPlainText().isEmpty());
}

void TestSnippetDialog::ok_checks_mandatory_values() {
  auto d = dialog();
  click(*d, "Stamp rows");
  boxes.clear();
  d->_on_ok();
  // The box lists the labels the user sees, "Columns" and "Filled", not the parameter names
  // columns and when.
  QCOMPARE(boxes.texts(), QStringList{"Please fill in the below mandatory parameters to continue.\n\nColumns\nFilled"});
  QCOMPARE(boxes.titles(), QStringList{"Missing parameter values"});
  QCOMPARE(d->result(), int(QDialog::Rejected));
  QVERIFY(d->selected_snippet);
  // An empty mandatory list stays missing; the date always has a value; the optional name may stay empty.
  d->snippet_param_container_list[1]->ui->param_combo->setCurrentIndex(1);
  boxes.clear();
  d->_on_ok();
  QCOMPARE(boxes.texts(), QStringList{"Please fill in the below mandatory parameters to continue.\n\nColumns"});
  // Choosing a column is enough: the list counts as filled without a press of the add button.
  d->snippet_param_container_list[0]->ui->param_combo->setCurrentIndex(1);
  boxes.clear();
  d->_on_ok();
  QVERIFY(boxes.texts().isEmpty());
  QCOMPARE(d->result(), int(QDialog::Accepted));
}

// A number parameter whose default is a number cannot be left empty (Python would get None): OK and the trial
// refuse it by name, as missing mandatory values are refused.
void TestSnippetDialog::an_emptied_number_is_refused_by_name() {
  auto d = dialog();
  click(*d, "Double it");
  // Empties a field that began with the default 2 from the function's signature.
  d->snippet_param_container_list[0]->ui->param_edit->setText("");
  boxes.clear();
  d->_on_ok();
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY2(boxes.texts()[0].startsWith("Please fill in the below mandatory parameters to continue.\n\n"),
           qPrintable(boxes.texts()[0]));
  QVERIFY2(boxes.texts()[0].contains(d->snippet_param_container_list[0]->snippet_param.name_for_users),
           qPrintable(boxes.texts()[0]));
  QCOMPARE(boxes.titles(), QStringList{"Missing parameter values"});
  QCOMPARE(d->result(), int(QDialog::Rejected));
  boxes.clear();
  d->_on_test();
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(boxes.texts()[0].startsWith("Please fill in the below mandatory parameters"));
  // No trial was started, so the button was not left disabled.
  QVERIFY(d->ui->test_button->isEnabled());
  // With a number in the field again, the same dialog is accepted.
  d->snippet_param_container_list[0]->ui->param_edit->setText("3");
  boxes.clear();
  d->_on_ok();
  QVERIFY(boxes.texts().isEmpty());
  QCOMPARE(d->result(), int(QDialog::Accepted));
}

void TestSnippetDialog::label_width_data() {
  QTest::addColumn<int>("chars");
  QTest::newRow("short") << 8;
  // Depending on the font, 30 letters may fall on either side of the cap; the expected value
  // follows the measurement and holds both ways.
  QTest::newRow("near the cap") << 30;
  QTest::newRow("long") << 90;
}

void TestSnippetDialog::label_width() {
  QFETCH(int, chars);
  SnippetParam narrow, wide;
  narrow.label_text = "ab";
  wide.label_text = QString(chars, 'M');
  // Measured at run time because the width depends on the font. The result must be the widest
  // label, at most 300, in whichever order the parameters come, and 0 when there are none.
  const int measured = SnippetParamContainer::get_text_width(wide.label_text);
  QCOMPARE(SnippetDialog::param_label_width({narrow, wide}), std::min(measured, 300));
  QCOMPARE(SnippetDialog::param_label_width({wide, narrow}), std::min(measured, 300));
  QCOMPARE(SnippetDialog::param_label_width({}), 0);
}

void TestSnippetDialog::step_of_selection() {
  auto d = dialog();
  QVERIFY(!d->get_current_snippet_as_step());
  click(*d, "Stamp rows");
  // A list parameter is filled by choosing an item and pressing add, once for each column: item 1
  // is city, item 2 population.
  auto& cols = *d->snippet_param_container_list[0];
  cols.ui->param_combo->setCurrentIndex(1);
  cols._on_param_add_button_clicked();
  cols.ui->param_combo->setCurrentIndex(2);
  cols._on_param_add_button_clicked();
  // After the empty item come "all" and "any", so index 2 is "any".
  d->snippet_param_container_list[1]->ui->param_combo->setCurrentIndex(2);
  const auto step = d->get_current_snippet_as_step();
  QVERIFY(step);
  // The path is stored relative to the home folder, with ~ in place of its location.
  QCOMPARE(step->step_params.value(StepParam::SNIPPET_PATH).toString(),
           QString("~/.tavrix/snippets/Dates/stamp_rows.py"));
  // The step carries the snippet's source in Base64. That is plain ASCII, so toLatin1() loses
  // nothing, and decoding must give the file's bytes back exactly.
  QCOMPARE(QByteArray::fromBase64(step->step_params.value(StepParam::CODE_BLOCK).toString().toLatin1()), kStamp);
  const auto params = step->step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>();
  // The order is that of the function's parameters; sorted keys would put name before stamp.
  QCOMPARE(params.keys(), (QStringList{"columns", "when", "stamp", "name"}));
  QCOMPARE(params.value("columns").toList(), (QVariantList{"city", "population"}));
  QCOMPARE(params.value("when"), QVariant("any"));
  // The date was not touched, so this is the initial date of a Qt date field.
  QCOMPARE(params.value("stamp").toString(), QString("2000-01-01"));
  QVERIFY(params.contains("name"));
  QCOMPARE(params.value("name").toString(), QString("stamped"));
}

void TestSnippetDialog::customize_and_new() {
  {
    auto d = dialog();
    // Nothing is selected yet, so there is no code to open: a box appears and no tab is requested.
    d->_on_customize_snippet();
    QCOMPARE(boxes.texts(), QStringList{"Could not generate snippet code"});
    QVERIFY(code_tabs.isEmpty());
    click(*d, "Trim text");
    d->snippet_param_container_list[0]->ui->param_combo->setCurrentIndex(1);
    d->show();
    d->_on_customize_snippet();
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(code_tabs.size(), 1);
    QCOMPARE(code_tabs[0].first, QString("python"));
    // The tab gets the snippet's source followed by a function that calls it with the values on
    // the form, strings quoted as Python literals. The source ends with a newline, so the two
    // added here leave two blank lines before the def.
    QCOMPARE(code_tabs[0].second, QString::fromUtf8(kTrim) +
                                      "\n\ndef test_snippet(df):\n    df = trim_text(\n        df=df,\n"
                                      "        column='city',\n    )\n    return df\n");
  }
  code_tabs.clear();
  const QString tmpl = AppDef::NEW_SNIPPET_TEMPLATE_PATH();
  // Without a template file the first call has to fall back to a built-in text; the second call
  // then picks up the file written in between.
  QFile::remove(tmpl);
  dialog()->_on_new_snippet();
  write_file(QFileInfo(tmpl).path(), "new_snippet_template.py", "def mine(df):\n    return df\n");
  dialog()->_on_new_snippet();
  QCOMPARE(code_tabs.size(), 2);
  QCOMPARE(code_tabs[0].second, QString("def my_snippet(df):\n    return df"));
  QCOMPARE(code_tabs[1].second, QString("def mine(df):\n    return df\n"));
  // The list is a member shared by the tests, so nothing is left in it.
  code_tabs.clear();
}

void TestSnippetDialog::trial_run() {
  // The trial runs real Python code on a pandas frame, so without pandas there is nothing to test.
  if (PythonBridge::probe().pandas.isEmpty()) QSKIP("python3-pandas is not installed");
  auto d = dialog();
  click(*d, "Double it");
  d->snippet_param_container_list[0]->ui->param_edit->setText("3");

  d->ui->sample_size_edit->setText("abc");
  d->_on_test();
  // The boxes are not cleared within this test, so the count runs on: 1 here, then 2 and 3 after
  // the later failures.
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY2(boxes.texts()[0].contains("Please enter an integer for sample row count"), qPrintable(boxes.texts()[0]));
  // The size is checked before anything starts, so the button is still enabled without a wait.
  QVERIFY(d->ui->test_button->isEnabled());

  // Top 100 of a smaller frame gives the rows the applied step gives.
  d->ui->sample_size_edit->setText(" 100 ");
  d->_on_test();
  // The run goes on after _on_test() returns. The button stays disabled until it ends, so its
  // return to enabled marks the moment when the results can be read.
  QVERIFY(!d->ui->test_button->isEnabled());
  QVERIFY(wait_until([&] { return d->ui->test_button->isEnabled(); }, 30000));
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(d->ui->test_table_view->isVisibleTo(d.get()));
  QVERIFY(!d->ui->snippets_tree_container_widget->isVisibleTo(d.get()));
  QVERIFY(d->ui->test_back_button->isVisibleTo(d.get()));
  QVERIFY(d->grid_model);
  // Runs the same step directly on the whole frame, as a reference for the grid shown by the
  // dialog.
  DataPrepC dp;
  const auto step = d->get_current_snippet_as_step();
  QVERIFY(step);
  const auto applied = dp.run_step(cities(), *step);
  QVERIFY(applied.df);
  QCOMPARE(applied.console_output, QString("doubling by 3\n"));
  TVXTM applied_model(nullptr, applied.df);
  QCOMPARE(table_texts(d->grid_model), table_texts(&applied_model));
  // A fixed value besides the comparison, in case both runs were wrong in the same way: 545923 * 3
  // = 1637769.
  QVERIFY(table_texts(d->grid_model).contains("Lisbon,1637769"));
  d->_on_test_back_button();
  QVERIFY(!d->ui->test_table_view->isVisibleTo(d.get()));
  QVERIFY(d->ui->snippets_tree_container_widget->isVisibleTo(d.get()));

  // A size below one fails in the sampling, naming the cause.
  d->ui->sample_size_edit->setText("0");
  d->_on_test();
  QVERIFY(wait_until([&] { return d->ui->test_button->isEnabled(); }, 30000));
  QCOMPARE(boxes.texts().size(), 2);
  QVERIFY2(boxes.texts()[1].contains("Could not test snippet") && boxes.texts()[1].contains("at least 1"),
           qPrintable(boxes.texts()[1]));

  // A raising snippet shows its Python error; the views stay.
  click(*d, "Broken");
  d->ui->sample_size_edit->setText("100");
  d->_on_test();
  QVERIFY(wait_until([&] { return d->ui->test_button->isEnabled(); }, 30000));
  QCOMPARE(boxes.texts().size(), 3);
  QVERIFY2(boxes.texts()[2].contains("division by zero"), qPrintable(boxes.texts()[2]));
  // The tree stays in view after a failure, where a successful trial replaces it with the result
  // table.
  QVERIFY(d->ui->snippets_tree_container_widget->isVisibleTo(d.get()));
}

void TestSnippetDialog::shipped_library() {
  const QString root = QFINDTESTDATA("../../src/resources/supporting_files/system_snippets");
  QVERIFY(!root.isEmpty());
  // The template lies directly in this folder and must not be offered as a snippet; only the
  // subfolders count as categories.
  QVERIFY(SnippetHelper::generate_snippets_for_dir(root, true).isEmpty());
  const auto categories = SnippetHelper::generate_snippets_for_root_dir(root, true);
  QVERIFY(categories.size() >= 3);
  // Collects the kinds of input that occur in the shipped snippets. The loop at the end wants each
  // kind at least once, so removing the last snippet with, say, a datetime parameter fails here.
  QSet<QString> inputs;
  for (const auto& [category, metas] : categories) {
    QVERIFY2(!metas.isEmpty(), qPrintable(category));
    for (const SnippetMeta& m : metas) {
      // Without a function name there would be nothing for the step to call.
      QVERIFY2(!m.last_func_name.isEmpty(), qPrintable(m.snippet_path + ": " + m.short_desc));
      for (const SnippetParam& p : m.params) {
        // Counted as one or the other: a list of columns does not also stand for a single column.
        if (p.is_column) inputs << (p.is_list ? "column list" : "column");
        if (p.enum_values) inputs << "enum";
        if (p.optional && p.default_value.isValid()) inputs << "default";
        if (p.docs && p.docs->contains("<a href")) inputs << "link";
        if (p.param_type == SnippetParamTypes::INT) inputs << "int";
        if (p.param_type == SnippetParamTypes::FLOAT) inputs << "float";
        if (p.param_type == SnippetParamTypes::BOOL) inputs << "bool";
        if (p.param_type == SnippetParamTypes::DATE) inputs << "date";
        if (p.param_type == SnippetParamTypes::DATE_TIME) inputs << "datetime";
      }
    }
  }
  for (const char* want :
       {"column list", "column", "enum", "default", "link", "int", "float", "bool", "date", "datetime"})
    QVERIFY2(inputs.contains(want), want);
  // Not part of the listing above, so it is parsed separately to see that it too defines a
  // function.
  const SnippetMeta tmpl = SnippetHelper::get_snippet_meta(root + "/new_snippet_template.py");
  QVERIFY(!tmpl.last_func_name.isEmpty());
}

QTEST_MAIN(TestSnippetDialog)
#include "tst_snippet_dialog.moc"
