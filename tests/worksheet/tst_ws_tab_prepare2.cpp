// The worksheet's missing-value, histogram filter, join, applied-code, spreadsheet round trip and result
// commands, run on real worksheets in the main window with doubles for the dialogs they open.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_tab_driver.h"
#include "common/xl_edit.h"
#include "dialogs/join_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "dialogs/xl_prep_dialog.h"
#include "feature_services.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell_services.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/xl_prep.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/quick_pivot_thread.h"
#include "worksheet/quick_stat_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// The join form as the join dialog leaves it: "Please Select" without data, then names with data.
struct JoinPick {
  QString style = "Left (Default)";
  QString left_key, right_ws, right_key;  // empty: "Please Select"
  QString suffix = "_right";
  bool summary = false;
};

// Runs the real form class without showing it, so the choice goes through JoinChoice::from_form
// exactly as a user's picks would. The form lives on a local dialog and is gone on return; the
// returned JoinChoice is what the join double hands to the worksheet.
JoinChoice choice_from_form(const JoinPick& pick, const QStringList& left_cols, const QStringList& ws_names,
                            const QStringList& right_cols) {
  QDialog d;
  Ui_join_dialog ui;
  ui.setupUi(&d);
  // The first item carries no data, while each real name is stored both as text and as data. A
  // worksheet or column that happened to be called "Please Select" could therefore still be told
  // apart from no choice.
  const auto fill = [](QComboBox* c, const QStringList& names, const QString& current) {
    c->addItem("Please Select");
    for (const QString& n : names) c->addItem(n, n);
    // Adding the first item to an empty combo makes it current, so an empty pick needs no call and
    // stays on "Please Select".
    if (!current.isEmpty()) c->setCurrentText(current);
  };
  fill(ui.left_col_combo, left_cols, pick.left_key);
  fill(ui.right_ws_combo, ws_names, pick.right_ws);
  fill(ui.right_col_combo, right_cols, pick.right_key);
  ui.join_technique_combo->setCurrentText(pick.style);
  ui.suffix_edit->setText(pick.suffix);
  ui.add_summary_check->setChecked(pick.summary);
  return JoinChoice::from_form(ui);
}

// A null parameter reads as an empty string. The join tests rely on this: a cross join, which has
// no keys, gives "|" when its two key texts are put together.
QString param_text(const Step& s, StepParam p) { return s.step_params.value(p).toString(); }

}  // namespace

// One object serves the whole run, and Qt Test calls init and cleanup around each data row. The
// doubles set in init read the members below at the moment they are called, so a test steers them
// by setting a member after init and before it triggers the command.
class TestWSTabPrepare2 : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  // Filled by init and closed by cleanup, so each data row works in a window of its own; tabs and
  // worksheets from an earlier row cannot show up in its counts.
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  QString dir;
  // what the doubles saw and answer
  int join_calls = 0;
  // Without a value the join double returns nullopt, that is, a dialog that gave no choice.
  std::optional<JoinChoice> join_answer;
  // Gets one entry for each time the steps review is asked for, holding the command text it was
  // given. An empty list therefore proves that the review did not open.
  QList<QString> steps_dp_seen;
  bool steps_accept = true;
  std::optional<XLPrepChoice> xl_answer;
  bool online = true;

  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }

  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }

  // The handler has to be registered before the command that opens the dialog, because a modal
  // dialog keeps that command from returning. Handlers may capture the test's locals by reference,
  // since the command finishes while the test function is still running.
  template <class D>
  void on_next_dialog(std::function<void(D*)> handle) {
    ws_fixture::on_next_dialog<D>(this, std::move(handle));
  }

  QString csv(const QString& name, const QByteArray& content) { return tavrix_test::write_file(dir, name, content); }

  // Returned by value, so a list taken before a command keeps its old content and can be compared
  // with the list afterwards.
  static QList<Step> steps(WSTab* tab) { return tab->wsm()->ws()->step_list(); }
  static QStringList col(WSTab* tab, const QString& name) { return ws_fixture::column(tab->wsm(), name); }
  static qint64 rows(WSTab* tab) { return tab->wsm()->ws()->df()->row_count(); }
  // Sets the selection straight on the column view entries, without clicks on the grid. Each call
  // writes every column, so a previous selection or hidden mark does not linger; an empty name
  // list clears the selection.
  static void select(WSTab* tab, const QStringList& names, const QStringList& hidden = {}) {
    int order = 0;
    for (ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) {
      // Hidden and selected are independent here. A column named in both lists ends up selected
      // but hidden, a state that the missing-value test needs.
      c.is_hidden = hidden.contains(c.col_name);
      c.is_selected = names.contains(c.col_name);
      // The order comes from the position in the given list, not from the column's place in the
      // table. With {"b", "a", "t"}, b gets 0, a gets 1 and t gets 2, while an unselected column
      // gets -1.
      c.select_order = c.is_selected ? order + names.indexOf(c.col_name) : -1;
    }
  }

 private slots:
  // Runs once before all tests. The tab kinds, services and fakes are process-wide, so they are
  // set up here and only the answers of the doubles are renewed per test.
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_shell_services();
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("prepare2"));
  }

  // Everything a test may have changed is put back before its window starts, because members
  // outlive the single test.
  void init() {
    boxes.clear();
    boxes.answers.clear();
    join_calls = 0;
    join_answer.reset();
    steps_dp_seen.clear();
    steps_accept = true;
    xl_answer.reset();
    online = true;
    // A test may install a hook that captures its locals by reference. Leaving that hook in place
    // would make the next box call into a function that has already returned.
    boxes.on_box = {};
    QVERIFY(ws_fixture::start_window(starter, win));
    // The doubles are assigned anew for each row, since some tests replace them with their own
    // lambdas or clear them to get the real dialogs.
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.join = [this](QWidget*, const QString&, const QList<WorksheetManagerPtr>&, const std::optional<QString>&) {
      ++join_calls;
      return join_answer;
    };
    // Stands in for the review dialog: it parses the command text it was given and returns those
    // steps as the reviewed list. The list holds only the steps of the text, so joining them to
    // the steps the worksheet already has is left to the caller.
    d.steps = [this](QWidget*, const QList<Step>&, const QString&, const QString& dp, const QString&) {
      steps_dp_seen << dp;
      StepsReview r;
      // The reviewed steps are returned even when the review is rejected. A caller that looked at
      // the list and not at this flag would add them.
      r.accepted = steps_accept;
      r.change_made = true;
      r.updated_step_list = WorksheetManager::process_dp_commands(dp).first;
      return r;
    };
    d.xl_prep = [this](QWidget*, const QString&, qint64, bool) { return xl_answer; };
    // Reads the flag on each call, so a test can go offline after its worksheet is open.
    d.verify_wn_is_active = [this] { return online; };
  }

  // Qt Test calls this after a failed check too, so a test that returns early through QVERIFY
  // still has its window closed.
  void cleanup() { ws_fixture::close_window(starter, win); }

  // ---- histogram bar filters

  void hist_filter_keeps_the_rows_the_bar_names_data() {
    QTest::addColumn<QString>("column");
    // Chooses which of the two menu entries is triggered, not the direction of the comparison.
    // "first vertical bar, drop" uses the high entry with >=, while "middle bar from its lower
    // edge" uses the low entry with the same operator.
    QTest::addColumn<bool>("low");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("kept");  // ids
    // price 10..15; x with near-equal values around the edge; big around 1e17; flag a boolean
    QTest::newRow("first vertical bar, keep")
        << "price" << true << "<" << QVariant(11.0) << "col[price] < 11.0" << QStringList{"1"};
    // Price 11 belongs to id 2, and >= includes the edge, so together with the row above each id
    // lands on exactly one side.
    QTest::newRow("first vertical bar, drop")
        << "price" << false << ">=" << QVariant(11.0) << "col[price] >= 11.0" << QStringList{"2", "3", "4", "5", "6"};
    QTest::newRow("middle bar from its lower edge")
        << "price" << true << ">=" << QVariant(12.5) << "col[price] >= 12.5" << QStringList{"4", "5", "6"};
    QTest::newRow("middle bar below its upper edge")
        << "price" << false << "<" << QVariant(12.5) << "col[price] < 12.5" << QStringList{"1", "2", "3"};
    QTest::newRow("last vertical bar, keep")
        << "price" << false << ">=" << QVariant(14.0) << "col[price] >= 14.0" << QStringList{"5", "6"};
    // Three values lie within 0.0001 of the edge: 1234.5677 (id 3) is dropped, 1234.5678 (id 2)
    // equals it and 1234.5679 (id 6) is above. An edge rounded to 1234.568 would lose ids 2 and 6.
    QTest::newRow("edge 1234.5678 exactly")
        << "x" << true << ">=" << QVariant(1234.5678) << "col[x] >= 1234.5678" << QStringList{"2", "4", "6"};
    // Text converts to the same double as the row above, so the two rows split the six ids between
    // them without overlap.
    QTest::newRow("edge 1234.5678 as exact text")
        << "x" << false << "<" << QVariant(QString("1234.5678")) << "col[x] < 1234.5678" << QStringList{"1", "3", "5"};
    // The edge appears in exponent form in the expression. Ids 1 and 4 hold exactly 1e17 and are
    // excluded by <, which leaves 5e16 (id 3) and 0.0 (id 6).
    QTest::newRow("edge 1e17") << "big" << true << "<" << QVariant(1e17) << "col[big] < 1e+17" << QStringList{"3", "6"};
    // For a boolean column the numeric edge has to become a literal of the filter language: 0.0
    // turns into False here and 1.0 into True further down.
    QTest::newRow("boolean bar 0 keeps False")
        << "flag" << true << "==" << QVariant(0.0) << "col[flag] == False" << QStringList{"2", "5"};
    QTest::newRow("boolean bar 0 drops False")
        << "flag" << false << "!=" << QVariant(0.0) << "col[flag] != False" << QStringList{"1", "3", "4", "6"};
    QTest::newRow("boolean bar 1 keeps True")
        << "flag" << false << "==" << QVariant(1.0) << "col[flag] == True" << QStringList{"1", "3", "4", "6"};
    // With a single value there is one bar and no edge to compare with, so the filter is an
    // equality and all six rows stay.
    QTest::newRow("one-bar chart") << "const" << true << "==" << QVariant(7.0) << "col[const] == 7.0"
                                   << QStringList{"1", "2", "3", "4", "5", "6"};
  }
  void hist_filter_keeps_the_rows_the_bar_names() {
    QFETCH(QString, column);
    QFETCH(bool, low);
    QFETCH(QString, op);
    QFETCH(QVariant, value);
    QFETCH(QString, expression);
    QFETCH(QStringList, kept);
    const QString path = csv("hist.csv",
                             "id,price,x,big,flag,const\n"
                             "1,10,1000.0,1e17,true,7\n"
                             "2,11,1234.5678,2e17,false,7\n"
                             "3,12,1234.5677,5e16,true,7\n"
                             "4,13,2000.0,1e17,true,7\n"
                             "5,14,500.0,3e17,false,7\n"
                             "6,15,1234.5679,0.0,true,7\n");
    WSTab* tab = open_file(path);
    QVERIFY(tab);
    const int before = steps(tab).size();
    // The histogram's column is set by hand, as no chart is drawn here. The recorded expression
    // must name this column.
    tab->core->set_hist_col_name(column);
    // the view's other side holds a different filter: the handler must read its own side only
    (low ? tab->ui->mini_hist_filter_action_low_op : tab->ui->mini_hist_filter_action_high_op) = op;
    (low ? tab->ui->mini_hist_filter_action_low_edge : tab->ui->mini_hist_filter_action_high_edge) = value.toDouble();
    (low ? tab->ui->mini_hist_filter_action_high_op : tab->ui->mini_hist_filter_action_low_op) = "!=";
    (low ? tab->ui->mini_hist_filter_action_high_edge : tab->ui->mini_hist_filter_action_low_edge) = -1.0;
    // An action ignores trigger() while it is disabled, so the enabled state is checked first;
    // otherwise a missing step would not say why it is missing.
    QAction* entry = low ? tab->ui->action_filter_hist_show_low : tab->ui->action_filter_hist_show_high;
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    QVERIFY(settle(tab));
    // One step more than before rules out both a filter that was not recorded and one recorded
    // twice.
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_FILTER);
    QCOMPARE(param_text(steps(tab).last(), StepParam::FILTER_EXPRESSION), expression);
    QCOMPARE(col(tab, "id"), kept);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // The entry's label shows the formatted edge; the filter compares with the exact edge.
  void hist_filter_uses_the_exact_edge_not_the_label() {
    // The rows sit close around the edge: 1234.5678 is below 1234.57, the second row equals it and
    // the third is well above. With < only id 1 may stay.
    WSTab* tab = open_file(csv("grouped.csv", "id,x\n1,1234.5678\n2,1234.57\n3,2000.5\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    tab->core->set_hist_col_name("x");
    tab->ui->mini_hist_filter_action_low_op = "<";
    // The label has a group separator, which the expression must not contain. The check further
    // down expects 1234.57 without the comma.
    tab->ui->mini_hist_filter_action_low_val = QString("1,234.57");
    tab->ui->mini_hist_filter_action_low_edge = 1234.57;
    QVERIFY(tab->ui->action_filter_hist_show_low && tab->ui->action_filter_hist_show_low->isEnabled());
    tab->ui->action_filter_hist_show_low->trigger();
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(param_text(steps(tab).last(), StepParam::FILTER_EXPRESSION), QString("col[x] < 1234.57"));
    QCOMPARE(col(tab, "id"), QStringList{"1"});
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  // The cell pop-up path: names and values go through the filter language's quoting; only an empty cell is BLANK.
  void quick_filter_from_a_cell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kept");
    // Row and column count from 0 in the data, without the header: row 0, column 1 is bob's age,
    // 31. The filter keeps 31 and 40.
    QTest::newRow("number") << 0 << 1 << ">="
                            << "col[age] >= 31" << 2;
    // The empty name counts as different from 'ann', so bob, the empty name and BLANK stay, three
    // rows.
    QTest::newRow("text") << 1 << 0 << "!="
                          << "col[name] != 'ann'" << 3;
    // The cell holds the word itself, so it is quoted like other text and matches only the last
    // row. The next case has an empty cell and gets the bare word instead.
    QTest::newRow("text reading BLANK") << 3 << 0 << "=="
                                        << "col[name] == 'BLANK'" << 1;
    QTest::newRow("empty text cell") << 2 << 0 << "=="
                                     << "col[name] == BLANK" << 1;
    // Inside col[...] a closing bracket in the name is doubled, so odd]name is written odd]]name.
    // The value x occurs in the first and third rows.
    QTest::newRow("name with a bracket") << 0 << 2 << "=="
                                         << "col[odd]]name] == 'x'" << 2;
  }
  void quick_filter_from_a_cell() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, op);
    QFETCH(QString, expression);
    QFETCH(int, kept);
    WSTab* tab = open_file(csv("cells.csv", "name,age,odd]name\nbob,31,x\nann,25,y\n,40,x\nBLANK,20,z\n"));
    QVERIFY(tab);
    // A click on the cell, then the cell pop-up's entry for the operator.
    QTableView* view = tab->ui->table_view;
    // The click goes to the viewport at the centre of the cell's rectangle, because visualRect
    // gives viewport coordinates. It sets the clicked cell that the pop-up entries work on.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(tab->grid_model->index(row, column)).center());
    const QHash<QString, QString> entries{
        {"==", "filter_to_show"}, {"!=", "filter_to_remove"}, {">=", "filter_to_show_ge"}};
    // If no entry has the wanted name nothing is triggered. The last step is then not the expected
    // filter, and the comparison of the expression fails.
    for (const auto& a : tab->tab_action_list)
      if (a->name == entries.value(op)) a->popup_action->trigger();
    QVERIFY(settle(tab));
    QCOMPARE(param_text(steps(tab).last(), StepParam::FILTER_EXPRESSION), expression);
    QCOMPARE(rows(tab), qint64(kept));
    // The remembered row is forgotten after the filter. Row numbers shift when rows are removed,
    // so an old index would name a different row.
    QCOMPARE(tab->table_cell_click_row_index, -1);
  }

  // ---- missing values

  void missing_values_per_technique_data() {
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    // The a column lacks a value in ids 2 and 3, b in ids 3 and 5, so only ids 1 and 4 are
    // complete.
    QTest::newRow("delete") << "Delete rows with missing values" << QStringList{"1", "4"} << QStringList{"1.5", "4.5"}
                            << QStringList{"10", "40"};
    // Empty and NaN cells are left out of the average: a gives (1.5 + 4.5 + 3.0) / 3 = 3.0 and b
    // gives (10 + 20 + 40) / 3 = 23.33. The fraction turns the whole of b into decimals, hence
    // "10.0".
    QTest::newRow("average") << "Replace missing values with column average" << QStringList{"1", "2", "3", "4", "5"}
                             << QStringList{"1.5", "3.0", "3.0", "4.5", "3.0"}
                             << QStringList{"10.0", "20.0", "23.333333333333332", "40.0", "23.333333333333332"};
    QTest::newRow("minimum") << "Replace missing values with column minimum" << QStringList{"1", "2", "3", "4", "5"}
                             << QStringList{"1.5", "1.5", "1.5", "4.5", "3.0"}
                             << QStringList{"10", "20", "10", "40", "10"};
    QTest::newRow("maximum") << "Replace missing values with column maximum" << QStringList{"1", "2", "3", "4", "5"}
                             << QStringList{"1.5", "4.5", "4.5", "4.5", "3.0"}
                             << QStringList{"10", "20", "40", "40", "40"};
    // The same 0 takes on each column's number type: it reads "0.0" in a and "0" in b, which keeps
    // its whole numbers.
    QTest::newRow("custom") << "Replace missing values with a custom value" << QStringList{"1", "2", "3", "4", "5"}
                            << QStringList{"1.5", "0.0", "0.0", "4.5", "3.0"}
                            << QStringList{"10", "20", "0", "40", "0"};
  }
  void missing_values_per_technique() {
    QFETCH(QString, technique);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    WSTab* tab = open_file(csv("missing.csv", "id,a,b,t\n1,1.5,10,x\n2,,20,\n3,nan,,y\n4,4.5,40,z\n5,3.0,,w\n"));
    QVERIFY(tab);
    // The load names the "nan" it read; that is all it says.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(R"(holds "nan" for not a number, read as NaN: line 4)"),
             qPrintable(boxes.texts().first()));
    // The message from loading is dropped so that the check at the end sees only boxes raised by
    // the command or the undo.
    boxes.clear();
    const int before = steps(tab).size();
    const QStringList t_before = col(tab, "t");
    // b then a selected, t hidden while selected: the step lists b, a
    select(tab, {"b", "a", "t"}, {"t"});
    QStringList offered;
    // The locals captured by reference stay valid because on_handle_missing runs the dialog before
    // it returns.
    on_next_dialog<QInputDialog>([&](QInputDialog* d) {
      offered = d->comboBoxItems();
      d->setTextValue(technique);
      // The custom value is asked for in a second input dialog that opens after the first closes.
      // Its handler must therefore be registered before the first one is accepted.
      if (technique.contains("custom"))
        on_next_dialog<QInputDialog>([](QInputDialog* c) {
          QCOMPARE(c->textValue(), QString("0"));
          c->accept();
        });
      d->accept();
    });
    tab->on_handle_missing();
    QVERIFY(settle(tab));
    // The five techniques in the data rows plus the polynomial one, which has a test of its own
    // because it needs a Cloud Worker.
    QCOMPARE(offered.size(), 6);
    QCOMPARE(offered.last(), QString("Polynomial interpolation (needs to be sorted in natural order)"));
    QCOMPARE(steps(tab).size(), before + 1);
    const Step s = steps(tab).last();
    QCOMPARE(s.step_type, StepType::HANDLE_MISSING);
    // The list follows the order of selection, b before a, although a comes first in the file.
    // Column t is selected too but stays out because it is hidden.
    QCOMPARE(s.step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList({"b", "a"}));
    // The parameter holds a value for the custom technique and is null for the others.
    QCOMPARE(s.step_params.value(StepParam::HANDLE_MISSING_CUSTOM_VALUE).isNull(), !technique.contains("custom"));
    QCOMPARE(col(tab, "id"), ids);
    QCOMPARE(col(tab, "a"), a);
    QCOMPARE(col(tab, "b"), b);
    // Only meaningful when no row was deleted. The blank in t must then still be there, since t
    // was not part of the step.
    if (ids.size() == 5) QCOMPARE(col(tab, "t"), t_before);
    // Undo brings the missing values back.
    tab->on_undo();
    QVERIFY(settle(tab));
    QCOMPARE(rows(tab), qint64(5));
    // Index 2 is the row of id 3, whose b was empty in the file.
    QCOMPARE(col(tab, "b").value(2), QString());
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  void missing_values_questions_data() {
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<QStringList>("asked");  // titles
    QTest::addColumn<bool>("recorded");
    // Two replies for two boxes, taken in the order in which the boxes appear.
    QTest::newRow("yes, yes deletes every row with a missing value")
        << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Yes}
        << QStringList{"Handle missing for all columns?", "Delete missing?"} << true;
    // Declining deletion leaves no technique, and a third box reports that. It needs no reply of
    // its own in the list.
    QTest::newRow("yes, no: no method") << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}
                                        << QStringList{"Handle missing for all columns?", "Delete missing?",
                                                       "No method selected"}
                                        << false;
    QTest::newRow("no asks nothing more") << QList<QMessageBox::StandardButton>{QMessageBox::No}
                                          << QStringList{"Handle missing for all columns?"} << false;
  }
  void missing_values_questions() {
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(QStringList, asked);
    QFETCH(bool, recorded);
    WSTab* tab = open_file(csv("missing_all.csv", "id,a,t\n1,1.5,x\n2,,y\n3,2.5,\n4,3.5,z\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    // With nothing selected the command first asks whether to take all columns, which starts the
    // chain of questions under test.
    select(tab, {});
    boxes.answers = replies;
    tab->on_handle_missing();
    QVERIFY(settle(tab));
    QCOMPARE(boxes.titles(), asked);
    QCOMPARE(steps(tab).size(), before + (recorded ? 1 : 0));
    if (recorded) {
      QCOMPARE(param_text(steps(tab).last(), StepParam::HANDLE_MISSING_TECHNIQUE), QString("delete"));
      // An empty column list in the step stands for all columns. That is why id 3 goes as well,
      // although only its t is missing.
      QVERIFY(steps(tab).last().step_params.value(StepParam::COLUMN_LIST).toStringList().isEmpty());
      QCOMPARE(col(tab, "id"), QStringList({"1", "4"}));
    } else {
      QCOMPARE(rows(tab), qint64(4));
    }
  }

  void missing_values_polynomial_and_cancel_record_nothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("offline") << "offline";
    QTest::newRow("online without a worker") << "no worker";
    QTest::newRow("custom value cancelled") << "cancel custom";
    QTest::newRow("technique cancelled") << "cancel technique";
  }
  void missing_values_polynomial_and_cancel_record_nothing() {
    QFETCH(QString, path);
    WSTab* tab = open_file(csv("poly.csv", "id,a\n1,1.5\n2,\n3,3.5\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    select(tab, {"a"});
    // Only the offline row fails the worker check. The other three pass it, so what they record or
    // ask comes from their own path.
    online = path != "offline";
    on_next_dialog<QInputDialog>([&](QInputDialog* d) {
      // Rejecting here ends the command, so no handler is registered for a second dialog.
      if (path == "cancel technique") return d->reject();
      d->setTextValue(path == "cancel custom" ? "Replace missing values with a custom value"
                                              : "Polynomial interpolation (needs to be sorted in natural order)");
      if (path == "cancel custom") on_next_dialog<QInputDialog>([](QInputDialog* c) { c->reject(); });
      d->accept();
    });
    tab->on_handle_missing();
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before);
    // Offline gives no text because the double for the worker check answers without a box. Online,
    // the worksheet is still local and the user is asked about an upload; no step is recorded in
    // either case.
    QCOMPARE(boxes.texts(), path == "no worker" ? QStringList{WSTab::UPLOAD_QUESTION} : QStringList{});
  }

  // ---- applied code

  void applied_code_becomes_a_step_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("is_sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("error");
    QTest::newRow("non-ASCII SQL") << "SELECT * FROM t WHERE name <> 'Zoë 東京 🙂'" << true << "t"
                                   << "";
    // The table name is checked for being empty, not for being blank: two spaces are accepted and
    // recorded unchanged.
    QTest::newRow("blank table name passes") << "SELECT 1" << true << "  "
                                             << "";
    QTest::newRow("empty table name") << "SELECT 1" << true << ""
                                      << "No SQL able name defined";
    QTest::newRow("code ignores the table name") << "def f(df):\n    return df  # café" << false << ""
                                                 << "";
    // Empty code is no error; it becomes a step whose code block decodes to an empty text.
    QTest::newRow("empty code") << "" << false << ""
                                << "";
  }
  void applied_code_becomes_a_step() {
    QFETCH(QString, code);
    QFETCH(bool, is_sql);
    QFETCH(QString, table);
    QFETCH(QString, error);
    try {
      const Step s = ws_steps::custom_code_step(code, is_sql, table, false);
      // Reached only if no exception was thrown, so a row that expects an error fails here.
      QVERIFY(error.isEmpty());
      QCOMPARE(s.step_type, is_sql ? StepType::RUN_SQL : StepType::RUN_CODE);
      const QString block = param_text(s, StepParam::CODE_BLOCK);
      // The encoded block must stay on one line even when the code has several, as in the "def f"
      // row.
      QVERIFY(!block.contains('\n'));
      // With this flag a character outside base64 makes the decoding fail instead of being
      // skipped, so a damaged block cannot pass as the original code.
      QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(block.toLatin1(), QByteArray::AbortOnBase64DecodingErrors)),
               code);
      // Pins the order of the parameters: second comes the table name for SQL, and for code the
      // mark that the block is encoded.
      QCOMPARE(s.step_params.keys().value(1), is_sql ? StepParam::TABLE_NAME : StepParam::CODE_BLOCK_IS_ENCODED);
      if (is_sql) QCOMPARE(param_text(s, StepParam::TABLE_NAME), table);
      QVERIFY(!s.run_on_node);
      QVERIFY(s.trusted);
      // The last argument alone changes between the two calls, and run_on_node follows it.
      QVERIFY(ws_steps::custom_code_step(code, is_sql, table, true).run_on_node);
    } catch (const InvalidInputError& e) {
      // A row that expects no error has an empty text here, so an unexpected exception fails the
      // comparison.
      QCOMPARE(QString::fromUtf8(e.what()), error);
    }
  }

  // Applying code as the code tab does: a query without a table name is refused at once; one that runs records
  // its step; one that fails when it runs records none.
  void applied_code_runs_as_a_step() {
    WSTab* tab = open_file(csv("sql.csv", "name,age\nbob,31\nann,25\n"));
    QVERIFY(tab);
    try {
      // The refusal reaches the caller as an exception, before any job starts. The check of
      // ready() below confirms that the worksheet was not left busy.
      tab->apply_custom_code("SELECT 1", true, "", false);
      QFAIL("a query without a table name was taken");
    } catch (const std::exception& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QString("No SQL able name defined"));
    }
    QVERIFY(tab->ready());
    const int before = steps(tab).size();
    // The table name given as the third argument is the name the query uses for the worksheet. Bob
    // passes on age and ann on name, so both rows stay.
    tab->apply_custom_code("SELECT * FROM people WHERE age > 30 OR name = 'ann'", true, "people", false);
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_SQL);
    QCOMPARE(col(tab, "name"), QStringList({"bob", "ann"}));
    // The column does not exist, which shows only when the query runs. No exception comes out of
    // this call; the job fails and the number of steps stays at before + 1.
    tab->apply_custom_code("SELECT nope FROM people", true, "people", false);
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before + 1);
  }

  // ---- join

  void join_records_the_choices_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("left_key");
    QTest::addColumn<QString>("right_key");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QString>("keys");  // left|right as recorded
    QTest::addColumn<QString>("recorded_suffix");
    QTest::addColumn<QStringList>("asked");
    // An empty suffix is recorded as "_right".
    QTest::newRow("left default") << "Left (Default)"
                                  << "name"
                                  << "name"
                                  << ""
                                  << "left"
                                  << "name|name"
                                  << "_right" << QStringList{};
    // Two blanks are not the same as an empty suffix: they are recorded as typed and not replaced
    // by the default.
    QTest::newRow("two blanks kept") << "Inner (Intersection)"
                                     << "name"
                                     << "name"
                                     << "  "
                                     << "inner"
                                     << "name|name"
                                     << "  " << QStringList{};
    QTest::newRow("outer") << "Outer (Union)"
                           << "name"
                           << "name"
                           << "_r"
                           << "outer"
                           << "name|name"
                           << "_r" << QStringList{};
    // Keys are chosen in the form, yet the step records none, because a cross join pairs all rows
    // without comparing columns.
    QTest::newRow("cross drops the keys") << "Cross (Cartesian)"
                                          << "name"
                                          << "city"
                                          << ""
                                          << "cross"
                                          << "|"
                                          << "_right" << QStringList{"Cross Join?"};
    QTest::newRow("cross on Please Select") << "Cross (Cartesian)"
                                            << ""
                                            << ""
                                            << ""
                                            << "cross"
                                            << "|"
                                            << "_right" << QStringList{"Cross Join?"};
  }
  void join_records_the_choices() {
    QFETCH(QString, style);
    QFETCH(QString, left_key);
    QFETCH(QString, right_key);
    QFETCH(QString, suffix);
    QFETCH(QString, technique);
    QFETCH(QString, keys);
    QFETCH(QString, recorded_suffix);
    QFETCH(QStringList, asked);
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\nann,Rome\nzed,Lima\n"));
    WSTab* left = open_file(csv("people.csv", "name,age\nbob,31\nann,25\ncid,40\n"));
    QVERIFY(right && left);
    // Built after both files are open because the choice names the right worksheet by its tab
    // name.
    join_answer = choice_from_form(
        {.style = style, .left_key = left_key, .right_ws = right->tab_name(), .right_key = right_key, .suffix = suffix},
        {"name", "age"}, {right->tab_name()}, {"name", "city"});
    // Used only by the cross rows; the other styles ask nothing, as their empty list of titles
    // shows.
    boxes.answers = {QMessageBox::Yes};
    left->on_join();
    // Read directly after the call, before settle lets the join go on and other messages take its
    // place.
    QCOMPARE(win->statusBar()->currentMessage(),
             "Starting join " + left->wsm()->tab_name() + " with " + right->tab_name());
    QVERIFY(settle(left));
    QCOMPARE(boxes.titles(), asked);
    const Step s = steps(left).last();
    QCOMPARE(s.step_type, StepType::JOIN);
    // The keys are compared with their order. No engine parameter is among them, since this
    // worksheet has no engine set; join_engine_questions covers the other case.
    QCOMPARE(
        s.step_params.keys(),
        QList<StepParam>({StepParam::CONN_CONF, StepParam::RIGHT_WS_UUID, StepParam::RIGHT_WS_NAME,
                          StepParam::LEFT_KEY_COLUMN_NAME, StepParam::RIGHT_KEY_COLUMN_NAME, StepParam::JOIN_TECHNIQUE,
                          StepParam::JOIN_SUFFIX_FOR_OVERLAP, StepParam::JOIN_SUMMARY_COLUMN}));
    QCOMPARE(param_text(s, StepParam::JOIN_TECHNIQUE), technique);
    QCOMPARE(param_text(s, StepParam::LEFT_KEY_COLUMN_NAME) + "|" + param_text(s, StepParam::RIGHT_KEY_COLUMN_NAME),
             keys);
    QCOMPARE(param_text(s, StepParam::JOIN_SUFFIX_FOR_OVERLAP), recorded_suffix);
    QCOMPARE(param_text(s, StepParam::RIGHT_WS_NAME), right->tab_name());
    QCOMPARE(param_text(s, StepParam::RIGHT_WS_UUID), right->wsm()->ws()->ws_uuid());
    // The right worksheet came from a local file, but the step holds its rows in memory instead of
    // pointing to that file.
    QVERIFY(
        std::dynamic_pointer_cast<InMemoryConnConf>(s.step_params.value(StepParam::CONN_CONF).value<ConnConfPtr>()));
    // Three people times three cities give nine rows.
    if (technique == "cross") QCOMPARE(rows(left), qint64(9));
    // Only bob and ann occur in both files. They come in the order of the left worksheet, without
    // cid and zed.
    if (technique == "inner") QCOMPARE(col(left, "name"), QStringList({"bob", "ann"}));
  }

  void join_refusals_data() {
    QTest::addColumn<QString>("left_key");
    QTest::addColumn<QString>("right_key");
    QTest::addColumn<bool>("pick_right");
    QTest::addColumn<QString>("error");
    // Each row leaves one choice on "Please Select" and fills in the other two, so the message
    // must name exactly the one that is missing.
    QTest::newRow("no left key") << ""
                                 << "name" << true << "Please select left worksheet column to join on";
    QTest::newRow("no right key") << "name"
                                  << "" << true << "Please select right worksheet column to join on";
    QTest::newRow("no right worksheet") << "name"
                                        << "name" << false << "Please select the right worksheet to join with.";
  }
  void join_refusals() {
    QFETCH(QString, left_key);
    QFETCH(QString, right_key);
    QFETCH(bool, pick_right);
    QFETCH(QString, error);
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\n"));
    WSTab* left = open_file(csv("people.csv", "name,age\nbob,31\n"));
    QVERIFY(right && left);
    const int before = steps(left).size();
    join_answer = choice_from_form(
        {.left_key = left_key, .right_ws = pick_right ? right->tab_name() : QString(), .right_key = right_key},
        {"name", "age"}, {right->tab_name()}, {"name", "city"});
    left->on_join();
    QVERIFY(settle(left));
    // Comparing the whole list also proves that the refusal comes as a single box.
    QCOMPARE(boxes.texts(), QStringList{error});
    QCOMPARE(steps(left).size(), before);
  }

  void join_needs_another_worksheet_and_a_source() {
    WSTab* only = open_file(csv("people.csv", "name,age\nbob,31\n"));
    QVERIFY(only);
    only->on_join();
    QCOMPARE(boxes.texts(), QStringList{"Please open another worksheet to join with."});
    // The check for a second worksheet comes before the dialog, so the double was not asked.
    QCOMPARE(join_calls, 0);
    // A right worksheet without a stored source: the reason is given, nothing is recorded.
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\n"));
    QVERIFY(right);
    // Without steps there is no load step left to tell where the data came from.
    right->wsm()->ws()->set_step_list({});
    const int before = steps(only).size();
    join_answer = choice_from_form({.left_key = "name", .right_ws = right->tab_name(), .right_key = "name"}, {"name"},
                                   {right->tab_name()}, {"name"});
    // Drops the message of the first half, so that the list below holds only the new reason.
    boxes.clear();
    only->on_join();
    QCOMPARE(boxes.texts(), QStringList{right->tab_name() + " has no data source to join from."});
    QCOMPARE(steps(only).size(), before);
  }

  void join_engine_questions_data() {
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("recorded");
    // Neither of the RAPIDS rows refuses the right join outright: the reply decides, No records
    // nothing and Yes records the step.
    QTest::newRow("right join on RAPIDS, No")
        << int(TVXEng::RAPIDS) << "Right" << QList<QMessageBox::StandardButton>{QMessageBox::No}
        << QStringList{"Right Join?"} << false;
    QTest::newRow("right join on RAPIDS_DASK, Yes")
        << int(TVXEng::RAPIDS_DASK) << "Right" << QList<QMessageBox::StandardButton>{QMessageBox::Yes}
        << QStringList{"Right Join?"} << true;
    QTest::newRow("right join on PANDAS asks nothing")
        << int(TVXEng::PANDAS) << "Right" << QList<QMessageBox::StandardButton>{} << QStringList{} << true;
    // Both boxes carry the same title, so the titles cannot show their order; the check on the
    // first box's text does that.
    QTest::newRow("cross on SPARK asks both, engine first")
        << int(TVXEng::SPARK) << "Cross (Cartesian)"
        << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Yes}
        << QStringList{"Cross Join?", "Cross Join?"} << true;
    // AUTO names no particular engine, so only the general question about cross joins is left.
    QTest::newRow("cross on AUTO asks once")
        << int(TVXEng::AUTO) << "Cross (Cartesian)" << QList<QMessageBox::StandardButton>{QMessageBox::Yes}
        << QStringList{"Cross Join?"} << true;
  }
  void join_engine_questions() {
    QFETCH(int, engine);
    QFETCH(QString, style);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(QStringList, asked);
    QFETCH(bool, recorded);
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\n"));
    WSTab* left = open_file(csv("people.csv", "name,age\nbob,31\n"));
    QVERIFY(right && left);
    auto eng = std::make_shared<EngConf>();
    eng->eng_type = TVXEng(engine);
    // The engine is set on the left worksheet only, and it is the left one's engine that decides
    // which questions are asked.
    WSTabTestAccess::set_node_eng_conf(*left, eng);
    const int before = steps(left).size();
    join_answer =
        choice_from_form({.style = style, .left_key = "name", .right_ws = right->tab_name(), .right_key = "name"},
                         {"name"}, {right->tab_name()}, {"name"});
    boxes.answers = replies;
    left->on_join();
    QVERIFY(settle(left));
    QCOMPARE(boxes.titles(), asked);
    // The first question must open with the name of the engine. AUTO is left out because its
    // single question is the general one.
    if (!asked.isEmpty() && engine != int(TVXEng::AUTO))
      QVERIFY2(boxes.texts().first().startsWith(to_string(TVXEng(engine)) + " "), qPrintable(boxes.texts().first()));
    QCOMPARE(steps(left).size(), before + (recorded ? 1 : 0));
    // With an engine set, its configuration is added after the other join parameters.
    if (recorded) QCOMPARE(steps(left).last().step_params.keys().last(), StepParam::NODE_ENG_CONF);
  }

  void join_same_side_rule_data() {
    QTest::addColumn<bool>("left_on_worker");
    QTest::addColumn<QString>("error_start");
    QTest::newRow("left on a worker, right local") << true << "Since Left worksheet is loaded using a Cloud Worker";
    QTest::newRow("left local, right exported to a worker")
        << false << "Since Right worksheet is loaded using a Cloud Worker";
  }
  void join_same_side_rule() {
    QFETCH(bool, left_on_worker);
    QFETCH(QString, error_start);
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\n"));
    WSTab* left = open_file(csv("people.csv", "name,age\nbob,31\n"));
    QVERIFY(right && left);
    auto s3 = std::make_shared<S3ConnConf>();
    // The S3 source stands for data held by a Cloud Worker. No connection is made; the type of the
    // configuration is enough for the rule.
    if (left_on_worker)
      WSTabTestAccess::set_conn_conf(*left, s3);
    else  // the export destination wins over the load source
      right->wsm()->ws()->set_export_data_step(
          Step(StepType::SAVE, StepParams{{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(s3)}}));
    const int before = steps(left).size();
    join_answer = choice_from_form({.left_key = "name", .right_ws = right->tab_name(), .right_key = "name"}, {"name"},
                                   {right->tab_name()}, {"name"});
    left->on_join();
    // There is no settle before this check: the refusal is given within on_join, before any job
    // starts.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(error_start), qPrintable(boxes.texts().first()));
    QCOMPARE(steps(left).size(), before);
  }

  // A local right worksheet joins with its current rows (after its steps); replays keep that frame.
  void join_uses_the_right_worksheets_current_rows() {
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\nann,Rome\ncid,Lima\n"));
    WSTab* left = open_file(csv("people.csv", "name,age\nbob,31\nann,25\ncid,40\n"));
    QVERIFY(right && left);
    // Takes ann's row out of the right worksheet, while the file on disk still has it. A join that
    // read the file again would bring ann back.
    QVERIFY(ws_grid::filter_by(*right, "col[city] != 'Rome'"));
    QVERIFY(settle(right));
    join_answer = choice_from_form(
        {.style = "Inner (Intersection)", .left_key = "name", .right_ws = right->tab_name(), .right_key = "name"},
        {"name"}, {right->tab_name()}, {"name"});
    left->on_join();
    QVERIFY(settle(left));
    QCOMPARE(col(left, "name"), QStringList({"bob", "cid"}));
    QCOMPARE(col(left, "city"), QStringList({"Oslo", "Lima"}));
    // The right worksheet changes again; a replay of the left still joins the rows the step kept.
    QVERIFY(ws_grid::filter_by(*right, "col[city] == 'Lima'"));
    QVERIFY(settle(right));
    // The sort is there to be undone: undoing it runs the earlier steps again, the join among
    // them.
    QVERIFY(ws_grid::sort_by(*left, "age"));
    QVERIFY(settle(left));
    left->on_undo();
    QVERIFY(settle(left));
    QCOMPARE(col(left, "name"), QStringList({"bob", "cid"}));
    // Saved with its data and opened again: a replay reads the frame stored in the file.
    QVERIFY(ws_grid::sort_by(*left, "age"));
    QVERIFY(settle(left));
    const QString saved = dir + "/joined.tvxw";
    QVERIFY(left->core->save_to(std::make_shared<LocalFileConnConf>(saved), true).success);
    QVERIFY(settle(left));
    WSTab* reopened = open_file(saved);
    QVERIFY(reopened);
    reopened->on_undo();
    QVERIFY(settle(reopened));
    QCOMPARE(col(reopened, "name"), QStringList({"bob", "cid"}));
    QCOMPARE(col(reopened, "city"), QStringList({"Oslo", "Lima"}));
  }
  // Join run through its dialog: the right worksheet's current rows (after deleting its rows with missing values)
  // are the rows joined, in every style.
  void join_through_its_dialog_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("order_ids");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("merge");
    QTest::addColumn<QStringList>("asked");
    // The customers left after the deletion are 10 (ann) and 12 (cid). Orders 2 and 4 point to 11
    // and 14 and find no partner, so their names are empty and they are marked left_only.
    QTest::newRow("left") << "Left (Default)" << QStringList{"1", "2", "3", "4"} << QStringList{"ann", "", "cid", ""}
                          << QStringList{"both", "left_only", "both", "left_only"} << QStringList{};
    QTest::newRow("right") << "Right" << QStringList{"1", "3"} << QStringList{"ann", "cid"}
                           << QStringList{"both", "both"} << QStringList{};
    QTest::newRow("inner") << "Inner (Intersection)" << QStringList{"1", "3"} << QStringList{"ann", "cid"}
                           << QStringList{"both", "both"} << QStringList{};
    // Equal to the left join with this data, because both remaining customers have an order and no
    // right_only row arises.
    QTest::newRow("outer") << "Outer (Union)" << QStringList{"1", "2", "3", "4"} << QStringList{"ann", "", "cid", ""}
                           << QStringList{"both", "left_only", "both", "left_only"} << QStringList{};
    // Four orders times two customers give eight rows, each order repeated for ann and then cid,
    // and every pair counts as both.
    QTest::newRow("cross") << "Cross (Cartesian)" << QStringList{"1", "1", "2", "2", "3", "3", "4", "4"}
                           << QStringList{"ann", "cid", "ann", "cid", "ann", "cid", "ann", "cid"}
                           << QStringList(8, "both") << QStringList{"Cross Join?"};
  }
  void join_through_its_dialog() {
    QFETCH(QString, style);
    QFETCH(QStringList, order_ids);
    QFETCH(QStringList, names);
    QFETCH(QStringList, merge);
    QFETCH(QStringList, asked);
    // Takes the doubles away so that on_join opens the real JoinDialog, which the handler below
    // fills in.
    fakes.on.clear_dialogs();
    WSTab* customers = open_file(csv("customers.csv", "id,name,city\n10,ann,Oslo\n11,bob,\n12,cid,Rome\n13,,Lima\n"));
    WSTab* orders = open_file(csv("orders.csv", "order_id,id,amount\n1,10,5\n2,11,7\n3,12,9\n4,14,2\n"));
    QVERIFY(customers && orders);
    select(customers, {});
    boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};  // all columns, delete
    customers->on_handle_missing();
    QVERIFY(settle(customers));
    // Id 11 has no city and 13 has no name, so both rows go.
    QCOMPARE(col(customers, "id"), QStringList({"10", "12"}));
    boxes.clear();

    select(orders, {"id"});
    QString note;
    QStringList right_names, right_columns;
    QString right_key;
    on_next_dialog<JoinDialog>([&](JoinDialog* d) {
      // Starts at 1 to pass over "Please Select" at index 0.
      for (int i = 1; i < d->ui.right_ws_combo->count(); ++i) right_names << d->ui.right_ws_combo->itemText(i);
      // Choosing the worksheet fills the list of right columns and preselects a key, so both are
      // read only after this line. The preselected key is id, the column selected in orders before
      // the dialog opened.
      d->ui.right_ws_combo->setCurrentText(customers->tab_name());
      right_key = d->ui.right_col_combo->currentText();
      for (int i = 1; i < d->ui.right_col_combo->count(); ++i) right_columns << d->ui.right_col_combo->itemText(i);
      note = d->ui.notes_label->text();
      d->ui.join_technique_combo->setCurrentText(style);
      // The summary box belongs to the advanced options, so these are opened before it is ticked.
      d->ui.advanced_button->click();
      d->ui.add_summary_check->setChecked(true);
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    boxes.answers = {QMessageBox::Yes};
    orders->on_join();
    QVERIFY(settle(orders));
    // The worksheet that starts the join is not offered as its own partner.
    QCOMPARE(right_names, QStringList{customers->tab_name()});
    QCOMPARE(right_key, QString("id"));
    QCOMPARE(right_columns, QStringList({"id", "name", "city"}));
    QVERIFY2(note.contains(" has changes made.\nIts current data, with these changes, will be used for the join."),
             qPrintable(note));
    QCOMPARE(boxes.titles(), asked);
    QCOMPARE(steps(orders).last().step_type, StepType::JOIN);
    QCOMPARE(col(orders, "order_id"), order_ids);
    QCOMPARE(col(orders, "name"), names);
    // This column comes from the summary option and tells for each row which side it was found on.
    QCOMPARE(col(orders, "_merge"), merge);
  }

  // ---- spreadsheet round trip

  void dp_file_steps_follow_the_current_steps_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("rejected") << false;
  }
  void dp_file_steps_follow_the_current_steps() {
    QFETCH(bool, accept);
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\nann,25\n"));
    QVERIFY(tab);
    QVERIFY(ws_grid::sort_by(*tab, "age"));
    QVERIFY(settle(tab));
    const QList<Step> before = steps(tab);
    const QString command =
        QString::fromUtf8("RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"age\", \"TO_COLUMN_NAME\": \"Größe\"}");
    // The file ends its line with CR LF and has a non-ASCII name and content. The review must get
    // the text with a plain line feed, as the check on steps_dp_seen shows.
    const QString dp = tavrix_test::write_file(dir, QString::fromUtf8("schritte_ä.dp"), (command + "\r\n").toUtf8());
    xl_answer = XLPrepChoice{"import", dp, "ALL", "0"};
    steps_accept = accept;
    // A path that no test file lives in, so that a changed value can only come from the import.
    session_state_glbl().last_used_folder = "/elsewhere";
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(steps_dp_seen, QList<QString>{command + "\n"});
    // Holds for a rejected review too: the folder is remembered once the file has been read,
    // whatever becomes of its steps.
    QCOMPARE(session_state_glbl().last_used_folder, QFileInfo(dp).absolutePath());
    const QList<Step> after = steps(tab);
    QCOMPARE(after.size(), before.size() + (accept ? 1 : 0));
    // The review returned only the rename. The load and sort steps must still stand in front of it
    // with their content unchanged.
    for (int i = 0; i < before.size(); ++i) QCOMPARE(after[i].to_dict(), before[i].to_dict());
    QCOMPARE(tab->wsm()->ws()->df()->columns().contains(QString::fromUtf8("Größe")), accept);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  void import_files_that_open_nothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The content is no workbook, and still no error box appears, so the file was not opened as
    // one.
    QTest::newRow("capital extension") << "book.XLSX" << QByteArray("not read");
    QTest::newRow("empty dp") << "empty.dp" << QByteArray();
    QTest::newRow("other extension") << "notes.txt" << QByteArray("x");
  }
  void import_files_that_open_nothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    const QString path = tavrix_test::write_file(dir, name, content);
    xl_answer = XLPrepChoice{"import", path, "ALL", "0"};
    session_state_glbl().last_used_folder = "/elsewhere";
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QVERIFY(steps_dp_seen.isEmpty());
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(steps(tab).size(), before);
    // The folder is remembered although the file led to nothing, unlike after a failed read.
    QCOMPARE(session_state_glbl().last_used_folder, QFileInfo(path).absolutePath());
  }

  void unreadable_dp_file_changes_nothing() {
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\n"));
    QVERIFY(tab);
    // The byte E9 followed by a line feed is not valid UTF-8, so the file exists but cannot be
    // decoded.
    const QString bad = tavrix_test::write_file(dir, "latin1.dp", QByteArray("RENAME_COLUMN \xe9\n"));
    for (const QString& path : {dir + "/missing.dp", bad}) {
      boxes.clear();
      xl_answer = XLPrepChoice{"import", path, "ALL", "0"};
      session_state_glbl().last_used_folder = "/elsewhere";
      tab->on_xl_prep();
      QCOMPARE(boxes.texts().size(), 1);
      QVERIFY2(boxes.texts().first().contains(QFileInfo(path).fileName()), qPrintable(boxes.texts().first()));
      // A file that could not be read leaves the remembered folder as it was.
      QCOMPARE(session_state_glbl().last_used_folder, QString("/elsewhere"));
      QVERIFY(steps_dp_seen.isEmpty());
    }
  }

  void excel_prep_stops_when_offline() {
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\n"));
    QVERIFY(tab);
    online = false;
    xl_answer = XLPrepChoice{"import", dir + "/x.dp", "ALL", "0"};
    bool dialog_opened = false;
    // Replaces the standard double to notice whether the dialog is asked for at all. The worker
    // check comes first, so being offline must end the command before this runs.
    fakes.on.xl_prep = [&](QWidget*, const QString&, qint64, bool) {
      dialog_opened = true;
      return xl_answer;
    };
    tab->on_xl_prep();
    QVERIFY(!dialog_opened);
  }

  // Export for preparation, edit the workbook, import it: the detected commands go through the steps dialog.
  void workbook_round_trip() {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would come back as
    // 9007199254740992. The value shows whether large whole numbers survive the trip through the
    // workbook.
    WSTab* tab = open_file(csv("book.csv", "id,region,big\n1,East,9007199254740993\n2,West,5\n3,East,7\n"));
    QVERIFY(tab);
    const QString book = dir + "/book.xlsx";
    // Removed first, so that the check for its existence proves this export wrote it.
    QFile::remove(book);
    xl_answer = XLPrepChoice{"export", book, "ALL", "100"};
    boxes.answers = {QMessageBox::No};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(boxes.titles(), QStringList{"Export completed"});
    QCOMPARE(boxes.texts().first(),
             QString("Export to book.xlsx is completed.\n\nWould you like to open the file in Excel?"));
    QVERIFY(QFile::exists(book));
    // Untouched: no commands, no dialog.
    boxes.clear();
    xl_answer = XLPrepChoice{"import", book, "ALL", "0"};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QVERIFY(steps_dp_seen.isEmpty());
    QCOMPARE(boxes.texts(), QStringList{"No changes were detected in the workbook."});
    // A renamed header and a changed value.
    const QString edited = dir + "/edited.xlsx";
    // Row 0 is the header, where column 1 is region. value(1) gives an empty variant for a row
    // that is too short, whereas row[1] would be out of range.
    ws_fixture::write_edited(book, edited, [](QList<QVariantList>& rows) {
      rows[0][1] = "area";
      for (QVariantList& row : rows)
        if (row.value(1).toString() == "West") row[1] = "Western";
    });
    boxes.clear();
    const int before = steps(tab).size();
    xl_answer = XLPrepChoice{"import", edited, "ALL", "0"};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(steps_dp_seen.size(), 1);
    QVERIFY2(steps_dp_seen.first().contains("RENAME_COLUMN") && steps_dp_seen.first().contains("UPDATE_VALUES"),
             qPrintable(steps_dp_seen.first()));
    // The edit yields two commands, the rename and the value update, and each becomes a step.
    QCOMPARE(steps(tab).size(), before + 2);
    QCOMPARE(col(tab, "area"), QStringList({"East", "Western", "East"}));
    // Still exact after both trips, though neither edit touched this column.
    QCOMPARE(col(tab, "big").first(), QString("9007199254740993"));
  }

  // The spreadsheet-preparation dialog itself in front of the export job, on a 3000-row worksheet.
  void xl_prep_dialog_exports_data() {
    QTest::addColumn<QString>("choice");  // sampling chosen; empty: as opened
    QTest::addColumn<QString>("typed");   // rows typed; empty: as shown
    QTest::addColumn<int>("rows");        // data rows written; -1: the export fails
    QTest::newRow("as opened: Top 1000") << ""
                                         << "" << 1000;
    QTest::newRow("Save All") << "Save All"
                              << "" << 3000;
    // Asking for more rows than there are is no error: 5000 from a worksheet of 3000 writes all
    // 3000.
    QTest::newRow("5000 with Top") << "Top"
                                   << "5000" << 3000;
    // The blank in front of the number is accepted, and 10 rows are written.
    QTest::newRow("Bottom 10") << "Bottom"
                               << " 10" << 10;
    // The dialog lets zero and negative numbers through; it is the export job that refuses them.
    QTest::newRow("zero") << "Top"
                          << "0" << -1;
    QTest::newRow("negative") << "Top"
                              << "-3" << -1;
  }
  void xl_prep_dialog_exports() {
    QFETCH(QString, choice);
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QByteArray content = "id,v\n";
    for (int i = 1; i <= 3000; ++i) content += QByteArray::number(i) + ",x" + QByteArray::number(i % 7) + "\n";
    WSTab* tab = open_file(csv("three_k.csv", content));
    QVERIFY(tab);
    // An empty function in place of the double lets the real dialog open.
    fakes.on.xl_prep = {};
    const QString book = dir + "/three_k.xlsx";
    QFile::remove(book);
    // The export button asks for a file name through this function, so it is replaced before the
    // button is clicked; a native file dialog would stop the test.
    XLPrepDialog::get_save_file_name = [&](QWidget*, const QString&, const QString&, const QString&) { return book; };
    QString opened_on;
    on_next_dialog<XLPrepDialog>([&](XLPrepDialog* d) {
      // Taken before anything is changed, to check what the dialog shows when it opens.
      opened_on = d->ui.samplingTechniqueComboBox->currentText() + " " + d->ui.numberofRowsLineEdit->text();
      if (!choice.isEmpty()) d->ui.samplingTechniqueComboBox->setCurrentText(choice);
      if (!typed.isEmpty()) d->ui.numberofRowsLineEdit->setText(typed);
      d->ui.exportPushButton->click();
    });
    boxes.answers = {QMessageBox::No};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(opened_on, QString("Top 1000"));
    if (rows < 0) {
      // The core's reason follows the job's failure text.
      QCOMPARE(boxes.texts(), QStringList{"Sample size must be at least 1\n\nCould not export to Excel"});
      QVERIFY(!QFile::exists(book));
      return;
    }
    QCOMPARE(boxes.titles(), QStringList{"Export completed"});
    const tavrixcore::engine::XlsxCells cells(book);
    QCOMPARE(cells.sheet_names().first(), engine::XlPrep::DATA_SHEET);
    QVERIFY(cells.has_sheet(engine::XlPrep::META_SHEET) && cells.has_sheet(engine::XlPrep::ORIG_SHEET));
    // The Top 1000 row, for example, must give a sheet of 1001 rows.
    QCOMPARE(cells.sheet(engine::XlPrep::DATA_SHEET).size(), rows + 1);  // with the header
  }

  void xl_prep_import_asks_for_a_cloud_worker() {
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\n"));
    QVERIFY(tab);
    fakes.on.xl_prep = {};
    bool still_open = false;
    on_next_dialog<XLPrepDialog>([&](XLPrepDialog* d) {
      d->ui.importPushButton->click();
      // Declining the Cloud Worker must return the user to the dialog. Its visibility is noted
      // right after the click, before the handler closes it.
      still_open = d->isVisible();
      d->reject();
    });
    boxes.answers = {QMessageBox::No};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(boxes.titles(), QStringList{"Cloud Worker required"});
    QVERIFY(still_open);
  }

  // ---- statistics and pivot results

  void results_open_new_tabs() {
    WSTab* tab = open_file(csv("sales.csv", "region,amount\nEast,1\nWest,2\nEast,3\n"));
    QVERIFY(tab);
    const QString name = tab->tab_name();
    // Through the worksheet's job runner: the worksheet is ready again before the handler runs.
    bool ready_in_handler = false;
    auto* stat = new QuickStatThread(win.get(), tab->wsm(), "Quick stat generated", "Could not generate quick stat");
    // The finished handler is called directly through the test access, in place of the one the
    // worksheet would use itself.
    tab->core->start_ws_job(stat, [&](TVXThread* t) {
      ready_in_handler = tab->ready();
      WSTabTestAccess::quick_stat_finished(*tab, static_cast<QuickStatThread*>(t));
    });
    // The worksheet counts as busy as soon as start_ws_job returns, without waiting for the thread
    // to begin its work.
    QVERIFY(!tab->ready());
    QVERIFY(tavrix_test::wait_until([&] { return win->tab_registry->get_tab_by_name(name + " stats"); }, 30000));
    QVERIFY(ready_in_handler);
    auto* pivot = new QuickPivotThread(win.get(), tab->wsm(), "amount", {"region"}, std::nullopt, "Sum",
                                       "Quick pivot generated", "Could not generate quick pivot");
    QString summary;
    tab->core->start_ws_job(pivot, [&](TVXThread* t) {
      // Trimmed because it is later searched for inside the joined log text, where outer blanks
      // could prevent a match.
      summary = static_cast<QuickPivotThread*>(t)->quick_pivot_summary.value_or(QString()).trimmed();
      WSTabTestAccess::quick_pivot_finished(*tab, static_cast<QuickPivotThread*>(t));
    });
    Tab* pivot_tab = nullptr;
    // The condition also stores the tab it finds, so pivot_tab is set once the wait succeeds.
    QVERIFY(tavrix_test::wait_until(
        [&] { return (pivot_tab = win->tab_registry->get_tab_by_name(name + " pivot")) != nullptr; }, 30000));
    auto* pivot_ws = qobject_cast<WSTab*>(pivot_tab);
    QVERIFY(pivot_ws);
    // The tab is registered before its data is loaded. Reading its log earlier could meet a
    // worksheet that does not exist yet.
    QVERIFY(tavrix_test::wait_until([&] { return pivot_ws->ready() && pivot_ws->wsm()->ws(); }, 30000));
    QStringList activity;
    for (const auto& a : pivot_ws->wsm()->ws()->activity_log_list()) activity << a.activity_text;
    QVERIFY(!summary.isEmpty());
    QVERIFY2(activity.join('|').contains(summary), qPrintable(activity.join('|')));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }

  void failed_result_gives_one_popup_and_no_tab() {
    WSTab* tab = open_file(csv("sales.csv", "region,amount\nEast,1\n"));
    QVERIFY(tab);
    const int tabs = win->tab_registry->tab_list.size();
    bool ready_at_popup = false;
    // Notes at the moment of the box whether the worksheet is usable again. A check after settle
    // could not tell, as it is ready by then in any case.
    boxes.on_box = [&](QMessageBox&) { ready_at_popup = tab->ready(); };
    // The worksheet has no column "nope", so the pivot fails while it runs.
    auto* pivot = new QuickPivotThread(win.get(), tab->wsm(), "nope", {"region"}, std::nullopt, "Sum",
                                       "Quick pivot generated", "Could not generate quick pivot");
    tab->core->start_ws_job(
        pivot, [&](TVXThread* t) { WSTabTestAccess::quick_pivot_finished(*tab, static_cast<QuickPivotThread*>(t)); });
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 30000));
    QVERIFY(settle(tab));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains("Could not generate quick pivot"), qPrintable(boxes.texts().first()));
    QVERIFY(ready_at_popup);
    QCOMPARE(win->tab_registry->tab_list.size(), tabs);
  }
  void profile_request_logs_and_opens_a_profile_tab_data() {
    QTest::addColumn<bool>("success");
    QTest::newRow("accepted") << true;
    QTest::newRow("failed") << false;
  }
  void profile_request_logs_and_opens_a_profile_tab() {
    QFETCH(bool, success);
    WSTab* tab = open_file(csv("sales.csv", "region,amount\nEast,1\n"));
    QVERIFY(tab);
    const QString name = tab->tab_name();
    QStringList opened;
    auto conn = connect_to_on_create_profiling_tab(
        *session_state_glbl().signal_hub,
        [&](SignalRegistry::CloudNodePtr, QString profile_name, QString uuid) { opened << profile_name + "|" + uuid; });
    // The job lives on the stack and is handed to the finished handler directly, without the
    // worksheet's job runner.
    CreateProfileThread job(win.get(), tab->wsm(), name, CreateProfileThread::profile_title_for(name), false,
                            "Started creating advanced profile generated", "Could not generate advanced profile");
    if (success) {
      // Success is set by hand without running the job, so no worker is needed. In the other case
      // the job really runs and fails by itself.
      job.op_result = OPResult::ok();
    } else {
      job.start();
      QVERIFY(job.wait(30000));
      QVERIFY(!job.success());
    }
    WSTabTestAccess::profile_finished(*tab, &job);
    // The signal hub lives on after this function, while the lambda refers to the local list, so
    // the connection must end here.
    QObject::disconnect(conn);
    QStringList activity;
    for (const auto& a : tab->wsm()->ws()->activity_log_list()) activity << a.activity_text;
    QCOMPARE(activity.last(), (success ? "Creating " : "Could not create ") + name + " profile");
    // The request for a tab carries the uuid of this job, and a failed job must not send one.
    QCOMPARE(opened, success ? QStringList{name + " profile|" + job.profile_uuid} : QStringList{});
    if (!success) {
      QCOMPARE(boxes.texts().size(), 1);
      QVERIFY(boxes.texts().first().contains("Could not generate advanced profile"));
    }
  }
  // The reconfiguration's hand-back: the "Upload completed" box only after an upload that happened.
  void reconfigure_hand_back_data() {
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("outcome");  // ok | skipped
    QTest::addColumn<bool>("box");
    QTest::newRow("uploaded") << true << "ok" << true;
    QTest::newRow("moved without upload") << false << "ok" << false;
    QTest::newRow("upload skipped for the kind") << true << "skipped" << false;
  }
  void reconfigure_hand_back() {
    QFETCH(bool, upload);
    QFETCH(QString, outcome);
    QFETCH(bool, box);
    WSTab* tab = open_file(csv("moved.csv", "a\n1\n"));
    QVERIFY(tab);
    auto job = std::make_unique<ReconfigureWorksheetThread>(
        win.get(), std::make_shared<S3ConnConf>(), std::make_shared<const SamplingSettings>(), tab->tab_id,
        tab->tab_name(), upload, nullptr, std::nullopt, false, "Completed reconfiguring worker.",
        "Could not reconfigure worker.");
    // The success rows write the result by hand and set the new file path only when an upload was
    // asked for. The skipped row runs the job for real.
    if (outcome == "ok") {
      job->op_result = OPResult::ok("Completed reconfiguring worker.");
      if (upload) job->upload_node_file_path = "/home/ubuntu/uploads/moved.csv";
    } else {
      job->start();
      QVERIFY(job->wait(30000));
      QVERIFY(!job->success());
    }
    WSTabTestAccess::reconfigure_finished(*tab, job.get());
    QCOMPARE(boxes.titles().contains("Upload completed"), box);
    // The message must end with the path the job reports, so the user learns where the file now
    // is.
    if (box)
      QVERIFY(boxes.texts().last().endsWith("\n\nNew file location on Cloud Worker: /home/ubuntu/uploads/moved.csv"));
    if (outcome == "skipped")
      QVERIFY(boxes.texts().join('|').contains("is not available to upload to cloud. Skipping upload"));
  }

  // The Cloud Worker check and dialogs this build does not carry: each says so and nothing is recorded; a cancelled
  // join records nothing either.
  void least_forms_say_so() {
    fakes.on.clear_dialogs();
    // Offline: no Cloud Worker region at all, local containers included.
    tavrixcore::core_conf_glbl().cloud__local_container_enabled.set(false);
    // The manager is a singleton that may already exist, so it is created only when none is found.
    if (!CloudAppManagerFactory::find_singleton()) win->create_cloud_node_mgr();
    // Puts the real manager's check in place of the flag, so that its own question appears.
    fakes.on.verify_wn_is_active = [] {
      CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
      return manager && manager->verify_wn_is_active();
    };
    WSTab* right = open_file(csv("cities.csv", "name,city\nbob,Oslo\n"));
    WSTab* tab = open_file(csv("people.csv", "name,age\nbob,31\n"));
    QVERIFY(right && tab);
    const int before = steps(tab).size();
    on_next_dialog<JoinDialog>([](JoinDialog* d) { d->reject(); });  // the join dialog is in: cancelled
    tab->on_join();
    // Checked before the next command, so the cancelled join alone accounts for the empty list.
    QCOMPARE(boxes.texts(), QStringList{});
    boxes.answers = {QMessageBox::No};
    tab->on_xl_prep();
    QCOMPARE(boxes.titles().last(), QString("Online"));
    QCOMPARE(boxes.texts(), QStringList{CloudAppManager::ONLINE_QUESTION});
    boxes.clear();
    select(tab, {"age"});
    on_next_dialog<QInputDialog>([](QInputDialog* d) {
      d->setTextValue("Polynomial interpolation (needs to be sorted in natural order)");
      d->accept();
    });
    boxes.answers = {QMessageBox::No};
    tab->on_handle_missing();
    QCOMPARE(boxes.texts(), QStringList{CloudAppManager::ONLINE_QUESTION});
    QCOMPARE(steps(tab).size(), before);
  }

  // Code steps read from a ".dp" file come in untrusted; accepting the review lets them run.
  void dp_code_steps_run_after_review() {
    WSTab* tab = open_file(csv("dp.csv", "name,age\nbob,31\nann,25\n"));
    QVERIFY(tab);
    // The code block of a ".dp" command is base64, the same form that custom_code_step records.
    const QString code = QString::fromLatin1(QByteArray("SELECT * FROM t WHERE age > 30").toBase64());
    const QString dp = tavrix_test::write_file(
        dir, "code.dp", ("RUN_SQL {\"CODE_BLOCK\": \"" + code + "\", \"TABLE_NAME\": \"t\"}\n").toUtf8());
    xl_answer = XLPrepChoice{"import", dp, "ALL", "0"};
    tab->on_xl_prep();
    QVERIFY(settle(tab));
    QCOMPARE(steps_dp_seen.size(), 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_SQL);
    // The trusted mark comes with the accepted review. Bob's row alone in the result below shows
    // that the query really ran.
    QVERIFY(steps(tab).last().trusted);
    QCOMPARE(col(tab, "name"), QStringList({"bob"}));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
  }
};

// Provides main with an application object and runs the private slots of the class. The moc file
// is included because a class with Q_OBJECT that is defined in a source file needs its generated
// code in the same unit.
QTEST_MAIN(TestWSTabPrepare2)
#include "tst_ws_tab_prepare2.moc"
