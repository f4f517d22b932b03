/*
 * Builds each of six dialogs from a short string key and checks what other code can reach by
 * object name: widget classes, combo items, texts, sizes, grid cells and signal wiring. Four of
 * the tests are table driven: a slot ending in _data fills rows, and its partner runs once per
 * row, looking up the form by the key in that row. The remaining four take one form each and check
 * details that don't fit a table. A test builds its own dialog and drops it at scope end, so no
 * widget state passes from one test or row to the next.
 */
#include <QtTest>
#include <QtWidgets>
#include <functional>
#include <memory>

#include "common/form_checker.h"
#include "forms/form_classes.h"

// The six data-operation forms: what their dialogs and commands reach by object name (widget kinds, items,
// fixed texts), the button box wiring, and the limits the dialogs rely on.

namespace {

using form_checks::build_with;
using form_checks::Built;

// Maps the key used in the "form" column to the function that builds that form. Setting up the
// table only takes function addresses, so it may run before main has created the QApplication;
// widgets come into being in build(). A key here must match the string in the test rows letter for
// letter.
const form_checks::FormTable<> FORMS{
    {"filter", &build_with<Ui_FilterForm>},          {"sort", &build_with<Ui_SortForm>},
    {"join", &build_with<Ui_join_dialog>},           {"group_by", &build_with<Ui_GroupByForm>},
    {"quick_pivot", &build_with<Ui_QuickPivotForm>}, {"time_sample", &build_with<Ui_TimeSampleDialog>}};

// Returns the item texts in index order, so a comparison with an expected list also pins the
// order. A combo without items gives an empty list.
QStringList items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Every text a user sees, by object name, for the retranslate check.
QMap<QString, QString> texts(const QDialog* d) {
  // The title gets a key with a leading # to keep it apart from keys that are plain object names.
  // findChildren searches the whole tree below the dialog, including children Qt makes for its own
  // widgets. Widgets with the same object name share one key, and the last one visited wins.
  QMap<QString, QString> out{{"#title", d->windowTitle()}};
  for (const QWidget* w : d->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<const QLabel*>(w)) out.insert(l->objectName(), l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) out.insert(b->objectName(), b->text());
    // Joining puts the whole list under one key, so an item added, lost or moved changes the
    // value. The join technique combo starts as "Left (Default)|Right|Inner (Intersection)".
    if (auto* c = qobject_cast<const QComboBox*>(w)) out.insert(c->objectName(), items(c).join('|'));
    // The suffix stops a tooltip from replacing the text stored under the same object name: a
    // button named help_button keeps its text under help_button and its tooltip under
    // help_button#tip.
    if (!w->toolTip().isEmpty()) out.insert(w->objectName() + "#tip", w->toolTip());
  }
  return out;
}

}  // namespace

// Qt Test finds the slots through the meta-object and pairs X with X_data by name alone. Renaming
// one half of a pair leaves the test without its rows.
class TestFormsDataOps : public QObject {
  Q_OBJECT

 private slots:
  void top_widget_data();
  void top_widget();
  void named_objects_data();
  void named_objects();
  void combo_items_data();
  void combo_items();
  void button_box_wiring_data();
  void button_box_wiring();
  void filter_value_widgets();
  void join_texts_and_limits();
  void group_by_layout_the_dialog_grows();
  void quick_pivot_grid_places();
};

// Columns have to be added before the first row, and the values streamed into a row must follow
// the column order and types. The string literals are stored as QString, which is the type QFETCH
// asks for in top_widget.
void TestFormsDataOps::top_widget_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QSize>("size");
  QTest::newRow("filter") << "filter"
                          << "FilterDialog"
                          << "Filter Data" << QSize(647, 256);
  QTest::newRow("sort") << "sort"
                        << "SortDialog"
                        << "Sort" << QSize(466, 279);
  QTest::newRow("join") << "join"
                        << "join_dialog"
                        << "Join" << QSize(350, 426);
  QTest::newRow("group_by") << "group_by"
                            << "GroupByDialog"
                            << "Group By & Summarize" << QSize(406, 150);
  QTest::newRow("quick_pivot") << "quick_pivot"
                               << "QuickPivotDialog"
                               << "Quick Pivot" << QSize(480, 326);
  QTest::newRow("time_sample") << "time_sample"
                               << "TimeSampleDialog"
                               << "Time Sample Summary" << QSize(406, 302);
}
void TestFormsDataOps::top_widget() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  Built b = FORMS.build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->windowTitle(), title);
  // The size is read before the dialog is shown, so it is the one set while building and not one
  // adjusted by the layout on show.
  QCOMPARE(b.top->size(), size);
  // Of the six forms only sort may be modal; for the other five the right side is false and a
  // modal dialog fails.
  QCOMPARE(b.top->isModal(), form == "sort");
  // Snapshot first, then retranslate, then collect again from the live widgets. A retranslate that
  // appended combo items instead of resetting them, or put a text on the wrong widget, would make
  // the two maps differ.
  const auto before = texts(b.top.get());
  b.retranslate();
  QCOMPARE(texts(b.top.get()), before);
}

void TestFormsDataOps::named_objects_data() {
  // Adds the columns that the shared check reads, so it has to come before the first newRow. The
  // lists below name layouts as well as widgets.
  form_checks::FormTable<>::named_objects_columns();  // "name:Class"
  QTest::newRow("filter") << "filter"
                          << QStringList{"columnNameComboBox:QComboBox",
                                         "filterConditionComboBox:QComboBox",
                                         "filterValueLineEdit:QLineEdit",
                                         "filterValueDateTimeEdit:QDateTimeEdit",
                                         "pickValueToolButton:QToolButton",
                                         "addPushButton:QPushButton",
                                         "labelFilter:QLabel",
                                         "filterTextEdit:QTextEdit",
                                         "tipPushButton:QPushButton",
                                         "buttonBox:QDialogButtonBox",
                                         "horizontalLayout:QHBoxLayout",
                                         "horizontalLayout_2:QHBoxLayout"};
  // Only the names without a number are written out; the loop adds the numbered ones, giving 2 + 5
  // * 3 + 4 = 21 entries.
  QStringList sort{"buttonBox:QDialogButtonBox", "label:QLabel"};
  for (int i = 1; i <= 5; ++i) {
    // For i = 3 this adds columnComboBox_3, sortOrderComboBox_3 and horizontalLayout_3.
    sort << QString("columnComboBox_%1:QComboBox").arg(i) << QString("sortOrderComboBox_%1:QComboBox").arg(i)
         << QString("horizontalLayout_%1:QHBoxLayout").arg(i);
    // The first label carries no number and is already in the list, so numbering starts at
    // label_2.
    if (i > 1) sort << QString("label_%1:QLabel").arg(i);
  }
  QTest::newRow("sort") << "sort" << sort;
  QTest::newRow("join") << "join"
                        << QStringList{"left_ws_img_label:QLabel",
                                       "right_ws_img_label:QLabel",
                                       "join_technique_img_label:QLabel",
                                       "left_ws_label:QLabel",
                                       "left_col_combo:QComboBox",
                                       "join_technique_combo:QComboBox",
                                       "right_ws_combo:QComboBox",
                                       "right_col_combo:QComboBox",
                                       "advanced_button:QToolButton",
                                       "advanced_options_widget:QWidget",
                                       "suffix_edit:QLineEdit",
                                       "add_summary_check:QCheckBox",
                                       "notes_widget:QWidget",
                                       "notes_label:QLabel",
                                       "help_button:QToolButton",
                                       "buttonBox:QDialogButtonBox",
                                       "gridLayout:QGridLayout",
                                       "button_box_h_layout:QHBoxLayout"};
  QTest::newRow("group_by") << "group_by"
                            << QStringList{"groupByFrame:QFrame",
                                           "groupByLayout:QVBoxLayout",
                                           "groupByHeaderLabel:QLabel",
                                           "groupBy1ComboBox:QComboBox",
                                           "line:QFrame",
                                           "summaryFrame:QFrame",
                                           "summaryHeaderLabel:QLabel",
                                           "summaryGridLayout:QGridLayout",
                                           "summary1ComboBox:QComboBox",
                                           "summaryMethod1ComboBox:QComboBox",
                                           "buttonBox:QDialogButtonBox"};
  QTest::newRow("quick_pivot") << "quick_pivot"
                               << QStringList{"groupByL1ComboBox:QComboBox",     "groupByL2ComboBox:QComboBox",
                                              "groupByL3ComboBox:QComboBox",     "groupByL4ComboBox:QComboBox",
                                              "groupByL5ComboBox:QComboBox",     "columnLabelComboBox:QComboBox",
                                              "summaryColumnComboBox:QComboBox", "summaryMethodComboBox:QComboBox",
                                              "gridLayout:QGridLayout",          "buttonBox:QDialogButtonBox"};
  QTest::newRow("time_sample") << "time_sample"
                               << QStringList{"header_img_label:QLabel",     "header_label:QLabel",
                                              "date_column_combo:QComboBox", "summary_column_combo:QComboBox",
                                              "agg_method_combo:QComboBox",  "frequency_combo:QComboBox",
                                              "visualize_now_label:QLabel",  "visualize_now_check:QCheckBox",
                                              "gridLayout:QGridLayout",      "buttonBox:QDialogButtonBox"};
}
// Takes no arguments: the shared table gets the form key and name list from the current Qt Test
// row, which is why the columns also come from FormTable.
void TestFormsDataOps::named_objects() { FORMS.named_objects(); }

void TestFormsDataOps::combo_items_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("combo");
  QTest::addColumn<QStringList>("expected");
  // An empty list means that the built form puts no items in the combo; combo_items then also
  // expects no current item.
  QTest::newRow("filter column") << "filter"
                                 << "columnNameComboBox" << QStringList{};
  QTest::newRow("sort order 1") << "sort"
                                << "sortOrderComboBox_1" << QStringList{"", "Sort A to Z", "Sort Z to A"};
  QTest::newRow("sort order 5") << "sort"
                                << "sortOrderComboBox_5" << QStringList{"", "Sort A to Z", "Sort Z to A"};
  QTest::newRow("sort column 3") << "sort"
                                 << "columnComboBox_3" << QStringList{};
  QTest::newRow("join styles") << "join"
                               << "join_technique_combo"
                               << QStringList{"Left (Default)", "Right", "Inner (Intersection)", "Outer (Union)",
                                              "Cross (Cartesian)"};
  QTest::newRow("join right ws") << "join"
                                 << "right_ws_combo" << QStringList{};
  QTest::newRow("group by 1") << "group_by"
                              << "groupBy1ComboBox" << QStringList{"Select"};
  QTest::newRow("summary 1") << "group_by"
                             << "summary1ComboBox" << QStringList{"Select"};
  QTest::newRow("summary method 1") << "group_by"
                                    << "summaryMethod1ComboBox" << QStringList{"Sum"};
  QTest::newRow("pivot L1") << "quick_pivot"
                            << "groupByL1ComboBox" << QStringList{"Select"};
  QTest::newRow("pivot L4") << "quick_pivot"
                            << "groupByL4ComboBox" << QStringList{"Select (optional)"};
  QTest::newRow("pivot labels") << "quick_pivot"
                                << "columnLabelComboBox" << QStringList{"Select (optional)"};
  QTest::newRow("pivot summary") << "quick_pivot"
                                 << "summaryColumnComboBox" << QStringList{"Select"};
  // The order counts twice here: the list is compared item by item, and index 0, Average, is the
  // preselected method.
  QTest::newRow("pivot methods") << "quick_pivot"
                                 << "summaryMethodComboBox"
                                 << QStringList{"Average", "Sum",       "Median",   "Min",
                                                "Max",     "Std. Dev.", "Variance", "Product"};
  QTest::newRow("time frequency") << "time_sample"
                                  << "frequency_combo" << QStringList{};
}
void TestFormsDataOps::combo_items() {
  QFETCH(QString, form);
  QFETCH(QString, combo);
  QFETCH(QStringList, expected);
  Built b = FORMS.build(form);
  auto* c = b.top->findChild<QComboBox*>(combo);
  // QVERIFY leaves the test on failure, so a renamed combo is reported here and the pointer is not
  // used below.
  QVERIFY(c);
  QCOMPARE(items(c), expected);
  // QComboBox selects the first item added to an empty combo and reports -1 while it has none. The
  // five join styles therefore give 0, and an empty right_ws_combo gives -1.
  QCOMPARE(c->currentIndex(), expected.isEmpty() ? -1 : 0);
  QVERIFY(!c->isEditable());
}

void TestFormsDataOps::button_box_wiring_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<bool>("connected");
  // The same string serves as row name and form key. These five dialogs must close themselves
  // through their button box.
  for (const char* f : {"filter", "sort", "join", "group_by", "quick_pivot"}) QTest::newRow(f) << f << true;
  // Here the form leaves the buttons unconnected, so a click on either must not finish the dialog.
  QTest::newRow("time_sample") << "time_sample" << false;
}
void TestFormsDataOps::button_box_wiring() {
  QFETCH(QString, form);
  QFETCH(bool, connected);
  for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
    // Each button gets a newly built dialog, because a click may finish and hide the one it
    // belongs to.
    Built b = FORMS.build(form);
    b.top->show();
    // Accepted is 1 and Rejected is 0, so -1 can't be mistaken for either and means that finished
    // was not emitted.
    int result = -1;
    // The lambda writes to a local by reference. That works because the signal is delivered
    // directly inside click(), while result is still in scope.
    QObject::connect(b.top.get(), &QDialog::finished, b.top.get(), [&](int r) { result = r; });
    // Both standard buttons must exist in each of the six forms, time_sample included, since the
    // returned pointer is used at once.
    b.top->findChild<QDialogButtonBox*>("buttonBox")->button(which)->click();
    if (connected)
      QCOMPARE(result, which == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    else
      QCOMPARE(result, -1);
  }
}

void TestFormsDataOps::filter_value_widgets() {
  Built b = FORMS.build("filter");
  auto* dt = b.top->findChild<QDateTimeEdit*>("filterValueDateTimeEdit");
  // With a UTC spec the edit shows the value as given, with no shift for the local zone or
  // daylight saving.
  QCOMPARE(dt->timeSpec(), Qt::UTC);
  QCOMPARE(dt->displayFormat(), QString("yyyy-MM-dd hh:mm:ss"));
  QVERIFY(dt->calendarPopup());
  // Hour 17 shows that hh without an AM/PM part is a 24-hour field, and 5 and 9 show the zero
  // padding: 17:05:09.
  dt->setDateTime(QDateTime(QDate(2023, 1, 31), QTime(17, 5, 9), Qt::UTC));
  QCOMPARE(dt->text(), QString("2023-01-31 17:05:09"));
  auto* edit = b.top->findChild<QTextEdit*>("filterTextEdit");
  QVERIFY(!edit->acceptRichText());
  auto* mime = new QMimeData;
  // The clipboard offers HTML and plain text together, as a browser copy would. Both reduce to the
  // same characters, so the plain text comparison shows that the content arrived, while
  // acceptRichText decides which form is taken.
  mime->setHtml("<b>col[a]</b> &gt; 1");
  mime->setText("col[a] > 1");
  // The clipboard takes ownership of the mime data, so it must not be deleted here. The call also
  // replaces whatever the clipboard held before.
  QApplication::clipboard()->setMimeData(mime);
  edit->paste();
  QCOMPARE(edit->toPlainText(), QString("col[a] > 1"));
  QVERIFY(!edit->toHtml().contains("font-weight:700"));
  auto* cond = b.top->findChild<QComboBox*>("filterConditionComboBox");
  // One item of 400 characters pushes the combo's preferred width far beyond the limit, so the
  // check on width() fails unless something caps it.
  cond->addItem(QString(400, 'x'));
  // Showing the dialog runs the layout; before that, width() says nothing about how the long item
  // is handled.
  b.top->show();
  QVERIFY(cond->width() <= 200);
  QCOMPARE(b.top->findChild<QToolButton*>("pickValueToolButton")->toolTip(), QString("Pick values from list"));
}

void TestFormsDataOps::join_texts_and_limits() {
  Built b = FORMS.build("join");
  QCOMPARE(b.top->findChild<QLineEdit*>("suffix_edit")->text(), QString("_right"));
  QVERIFY(!b.top->findChild<QCheckBox*>("add_summary_check")->isChecked());
  auto* adv = b.top->findChild<QToolButton*>("advanced_button");
  QVERIFY(adv->isCheckable() && !adv->isChecked());
  QCOMPARE(adv->arrowType(), Qt::RightArrow);
  QCOMPARE(b.top->findChild<QLabel*>("notes_label")->text(), QString("[notes]"));
  // Only the start of the tooltip is pinned, spaces and line breaks included; text after the
  // heading may change without failing the test.
  QVERIFY(b.top->findChild<QToolButton*>("help_button")
              ->toolTip()
              .startsWith("You can join any data that you load from two very different sources. \n \nChanges to the "
                          "right worksheet:\n"));
  // Equals the starting width of 350 in the top_widget row, so the dialog opens as narrow as it
  // can get.
  QCOMPARE(b.top->minimumWidth(), 350);
  for (const char* n : {"left_ws_img_label", "right_ws_img_label", "join_technique_img_label"}) {
    auto* l = b.top->findChild<QLabel*>(n);
    // Equal minimum and maximum sizes fix the label at 32 by 32, so the layout can neither stretch
    // nor squeeze it.
    QCOMPARE(l->minimumSize(), QSize(32, 32));
    QCOMPARE(l->maximumSize(), QSize(32, 32));
  }
  const auto* opts = b.top->findChild<QWidget*>("advanced_options_widget")->layout();
  QCOMPARE(opts->contentsMargins().left(), 25);
  QCOMPARE(opts->contentsMargins().bottom(), 0);
}

void TestFormsDataOps::group_by_layout_the_dialog_grows() {
  Built b = FORMS.build("group_by");
  auto* top = qobject_cast<QVBoxLayout*>(b.top->layout());
  QCOMPARE(top->objectName(), QString("verticalLayout"));
  // Three items means indexes 0 to 2, with the button box last. A section inserted at index 2
  // would land above the buttons, while one appended would land below them.
  QCOMPARE(top->count(), 3);
  QCOMPARE(top->itemAt(2)->widget()->objectName(), QString("buttonBox"));
  QCOMPARE(top->contentsMargins().left(), 15);
  QCOMPARE(top->contentsMargins().right(), 15);
  auto* grid = b.top->findChild<QGridLayout*>("summaryGridLayout");
  int r, c, rs, cs;
  // The method combo must sit in the first row of the grid, second column. getItemPosition fills
  // row before column, while QPoint takes column as x, hence QPoint(c, r) and the expected (1, 0).
  grid->getItemPosition(grid->indexOf(b.top->findChild<QWidget*>("summaryMethod1ComboBox")), &r, &c, &rs, &cs);
  QCOMPARE(QPoint(c, r), QPoint(1, 0));
  auto* group_layout = b.top->findChild<QVBoxLayout*>("groupByLayout");
  // Widgets added to a layout become children of the layout's parent widget, so combos added here
  // end up inside groupByFrame rather than directly in the dialog.
  QCOMPARE(group_layout->parentWidget(), b.top->findChild<QFrame*>("groupByFrame"));
  QCOMPARE(group_layout->contentsMargins(), QMargins(0, 0, 0, 0));
}

void TestFormsDataOps::quick_pivot_grid_places() {
  Built b = FORMS.build("quick_pivot");
  auto* grid = b.top->findChild<QGridLayout*>("gridLayout");
  // The count covers whatever the grid holds, spacers and nested layouts as well as widgets, so
  // adding any item to the form changes it.
  QCOMPARE(grid->count(), 20);
  // Points are (column, row), the reverse of QGridLayout's argument order: summaryMethodComboBox
  // at {2, 7} is in column 2, row 7.
  const QMap<QString, QPoint> places{{"groupByL1ComboBox", {0, 3}},    {"groupByL2ComboBox", {0, 4}},
                                     {"groupByL3ComboBox", {0, 6}},    {"groupByL5ComboBox", {0, 8}},
                                     {"columnLabelComboBox", {2, 1}},  {"summaryColumnComboBox", {2, 4}},
                                     {"summaryMethodComboBox", {2, 7}}};
  for (auto it = places.begin(); it != places.end(); ++it) {
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(b.top->findChild<QWidget*>(it.key())), &r, &c, &rs, &cs);
    QCOMPARE(QPoint(c, r), it.value());
  }
  QVERIFY(b.top->findChild<QComboBox*>("groupByL1ComboBox")->font().bold());
  QVERIFY(!b.top->findChild<QComboBox*>("groupByL2ComboBox")->font().bold());
}

// With QtWidgets included, this main creates a QApplication before running the slots, which the
// widgets and the clipboard need. The moc file follows because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestFormsDataOps)
#include "tst_forms_data_ops.moc"
