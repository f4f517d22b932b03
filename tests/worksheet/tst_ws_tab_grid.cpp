#include <QtTest>

#include <QAbstractButton>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/status_display.h"
#include "models/tvxtm.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/tab_manager_test_access.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/col_stats_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_selection.h"
#include "worksheet/ws_tab_ui.h"

using ws_grid::click_cell;
using ws_grid::click_header;
using namespace tavrixcore;

namespace {

// Columns A.. at grid positions 0.. ; hidden lists the hidden positions.
QList<ColViewStat> columns(int n, const QList<int>& hidden = {}) {
  QList<ColViewStat> list;
  for (int i = 0; i < n; ++i)
    list << ColViewStat{.col_name = QString(QChar('A' + i)), .view_index = i, .is_hidden = hidden.contains(i)};
  return list;
}

// Names by grid position, hidden ones in brackets.
QString grid_order(const QList<ColViewStat>& list) {
  QStringList out(list.size());
  for (const auto& c : list) out[c.view_index] = c.is_hidden ? "(" + c.col_name + ")" : c.col_name;
  return out.join("");
}

// Runs header events as the tab does: "p2" press, "e3" enter, "c4" click, "r1" right click, "R" button released,
// "C" / "S" the next click with Control / Shift held, "stale" Control and Shift flags left set with no key down,
// "H" the selection applied again without a new event (after steps, after a move).
void run_events(WSColumnSelection& sel, QList<ColViewStat>& list, const QString& events) {
  bool ctl = false, shift = false, held = false;
  for (const QString& e : events.split(' ', Qt::SkipEmptyParts)) {
    if (e == "C" || e == "S") {
      (e == "C" ? ctl : shift) = true;
      held = true;
      continue;
    }
    if (e == "stale") {
      ctl = shift = true;
      held = false;
      continue;
    }
    if (e == "R") {
      sel.gesture_ended();
      continue;
    }
    if (e == "H") {
      sel.handle(list, !held, ctl, shift);
      continue;
    }
    const int k = e.mid(1).toInt();
    switch (e.at(0).toLatin1()) {
      case 'p':
        sel.section_pressed(k);
        break;
      case 'e':
        sel.section_entered(k);
        break;
      case 'c':
        sel.section_clicked(k);
        break;
      case 'r':
        sel.section_right_clicked(k);
        break;
      default:
        break;
    }
    sel.handle(list, !held, ctl, shift);
    if (e.at(0) == 'c') {
      ctl = shift = held = false;
    }
  }
}

class TestMainWindow : public tavrix_test::TabHostWindow {
 public:
  TestMainWindow() : TabHostWindow(false) {}
};

}  // namespace

class TestWSTabGrid : public QObject {
  Q_OBJECT
  std::unique_ptr<TestMainWindow> win_;
  QString csv_;
  tavrix_test::BoxRecorder boxes_{QMessageBox::Ok};

  std::unique_ptr<WSTab> opened(int id) {
    auto tab = Tab::create<WSTab>(id, "grid", std::make_shared<LocalFileConnConf>(csv_));
    win_->tab_holder->addTab(tab->tab_widget, "grid");
    tab->open();
    if (!tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000)) qFatal("no load");
    return tab;
  }
  static QList<ColViewStat>& views(WSTab& tab) { return tab.wsm()->ws()->col_view_stat_list(); }

 private slots:
  void initTestCase() {
    install_feature_services();
    win_ = std::make_unique<TestMainWindow>();
    // Shown and active: the grid takes clicks and the tab's keys.
    win_->show();
    QApplication::setActiveWindow(win_.get());
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
    BusyNotificationThread::set_wait_msec_for_tests(50);
    csv_ = tavrix_test::temp_dir("wstab_grid") + "/grid.csv";
    QFile f(csv_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("name,age,score,ok,city,note\nbob,31,1.5,true,Oslo,x\nann,25,2.5,false,Rome,y\ncid,40,3.5,true,Lima,z\n");
  }
  void init() {
    boxes_.clear();
    boxes_.answer = QMessageBox::Ok;
  }
  void cleanupTestCase() {
    QVERIFY(tavrix_test::wait_until(
        [&] {
          for (QThread* t : win_->findChildren<QThread*>())
            if (t->isRunning()) return false;
          return true;
        },
        30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // ---- selection

  void selection_follows_header_events_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("selected");  // in select order
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("plain click replaces") << "c1 c3"
                                          << "D" << QList<int>{};
    QTest::newRow("press alone selects nothing") << "p2"
                                                 << "" << QList<int>{};
    QTest::newRow("press then click") << "p2 c2"
                                      << "C" << QList<int>{};
    QTest::newRow("ctrl adds") << "c1 C c3"
                               << "B,D" << QList<int>{};
    QTest::newRow("ctrl removes") << "c1 C c3 C c1"
                                  << "D" << QList<int>{};
    QTest::newRow("ctrl keeps the pick order") << "C c3 C c1 C c0"
                                               << "D,B,A" << QList<int>{};
    QTest::newRow("ctrl wins over shift") << "c1 C S c3"
                                          << "B,D" << QList<int>{};
    QTest::newRow("shift range to the right") << "c1 S c4"
                                              << "B,C,D,E" << QList<int>{};
    QTest::newRow("shift range to the left, list order") << "c4 S c1"
                                                         << "E,B,C,D" << QList<int>{};
    QTest::newRow("shift adds to the selection") << "c5 C c1 S c3"
                                                 << "F,B,C,D" << QList<int>{};
    QTest::newRow("shift on the anchor") << "c1 S c1"
                                         << "B" << QList<int>{};
    QTest::newRow("shift without anchor moves it only") << "S c3 S c5"
                                                        << "" << QList<int>{};
    QTest::newRow("shift from an unselected anchor") << "c1 C c1 S c3"
                                                     << "" << QList<int>{};
    QTest::newRow("drag selects the range") << "p5 e4 e3 e2"
                                            << "C,D,E,F" << QList<int>{};
    QTest::newRow("click ending a drag keeps it") << "p5 e4 e2 c5"
                                                  << "C,D,E,F" << QList<int>{};
    QTest::newRow("drag replaces the selection") << "c0 p2 e3"
                                                 << "C,D" << QList<int>{};
    QTest::newRow("right click on an unselected column") << "c1 C c2 r4"
                                                         << "E" << QList<int>{};
    QTest::newRow("right click inside the selection keeps it") << "c1 C c2 r2"
                                                               << "B,C" << QList<int>{};
    QTest::newRow("right click keeps the anchor") << "c1 r4 S c2"
                                                  << "E" << QList<int>{};
    QTest::newRow("stale modifier flags: a plain click") << "c1 stale c3"
                                                         << "D" << QList<int>{};
    QTest::newRow("hidden columns in a range are selected, not listed") << "c0 S c3"
                                                                        << "A,D" << QList<int>{1, 2};
    // A drag that ended without a header click is over: it is never applied again.
    QTest::newRow("released drag, then a plain click") << "p5 e2 R c0"
                                                       << "A" << QList<int>{};
    QTest::newRow("released drag, then ctrl click") << "p5 e2 R C c0"
                                                    << "C,D,E,F,A" << QList<int>{};
    QTest::newRow("released drag, then applied again") << "p5 e2 R C c0 H"
                                                       << "C,D,E,F,A" << QList<int>{};
  }
  void selection_follows_header_events() {
    QFETCH(QString, events);
    QFETCH(QString, selected);
    QFETCH(QList<int>, hidden);
    auto list = columns(6, hidden);
    WSColumnSelection sel;
    run_events(sel, list, events);
    QCOMPARE(WSColumnSelection::selected_columns(list, true).join(","), selected);
    // Every selected column has a number and no two share one; unselected ones have -1.
    QSet<int> numbers;
    for (const auto& c : list) {
      QCOMPARE(c.select_order >= 0, c.is_selected);
      if (c.is_selected) numbers.insert(c.select_order);
    }
    QCOMPARE(numbers.size(), int(std::count_if(list.begin(), list.end(), [](auto& c) { return c.is_selected; })));
  }

  void selection_is_restored_by_name_after_a_step() {
    auto list = columns(5);
    WSColumnSelection sel;
    run_events(sel, list, "C c3 C c1 C c0");  // D, B, A
    sel.save_selected_columns(list);
    // A drag still pending when the step runs.
    run_events(sel, list, "p4 e3");
    // The step renamed B; the grid model rebuild clears the gesture and the selection.
    list[1].col_name = "B2";
    sel.gesture_ended();
    sel.clear_selection(list);
    QCOMPARE(sel.select_previously_selected_columns(list), 2);
    QCOMPARE(list[3].select_order, 0);
    QCOMPARE(list[0].select_order, 1);
    bool ctl = false, shift = false;
    sel.handle(list, true, ctl, shift);  // the tab update applies the selection again
    QCOMPARE(WSColumnSelection::selected_columns(list, true), QStringList({"D", "A"}));
    // A second restore without a new save selects nothing.
    QCOMPARE(sel.select_previously_selected_columns(list), 0);
  }

  // The kept names follow a renaming step; the pairs apply at once, so a swap keeps both columns selected.
  // A column selected without the header (Ctrl+Space on the current cell, the view's selectColumn) is the one
  // the next command takes: the sort key sorts it, with no "Please select" box.
  void a_column_selected_without_the_header_is_sorted_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("column");
    QTest::newRow("Ctrl+Space on a cell of age") << "key"
                                                 << "age";
    QTest::newRow("Ctrl+Space on a cell of city") << "key"
                                                  << "city";
    QTest::newRow("selectColumn(score)") << "program"
                                         << "score";
  }
  void a_column_selected_without_the_header_is_sorted() {
    QFETCH(QString, how);
    QFETCH(QString, column);
    auto tab = opened(30);
    QVERIFY(ws_grid::show_tab(*tab));
    QTableView* view = tab->ui->table_view;
    const int col = ws_grid::column_of(*tab, column);
    QVERIFY(col >= 0);
    if (how == "key") {
      view->setCurrentIndex(tab->grid_model->index(1, col));
      QVERIFY(ws_grid::press(*tab, "Ctrl+Space"));
    } else {
      view->selectColumn(col);
    }
    QCOMPARE(tab->get_selected_columns(false), QStringList{column});
    QVERIFY(ws_grid::press(*tab, "Ctrl+Down"));
    QVERIFY(ws_grid::wait_for_last_step(*tab, [&](const Step& last) {
      return last.step_type == StepType::SORT &&
             last.step_params.value(StepParam::COLUMN_LIST).toStringList() == QStringList{column};
    }));
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join(" | ")));
    tab->delete_();
  }

  // The header and the keyboard share one selection: a header click replaces a column taken with Ctrl+Space and
  // Ctrl+Space replaces the header's, the view's select-all takes every column, a click on a cell ends it.
  void header_clicks_and_keys_share_the_selection() {
    auto tab = opened(31);
    QVERIFY(ws_grid::show_tab(*tab));
    QTableView* view = tab->ui->table_view;
    view->setCurrentIndex(tab->grid_model->index(0, 1));
    QVERIFY(ws_grid::press(*tab, "Ctrl+Space"));
    QCOMPARE(tab->get_selected_columns(false), QStringList({"age"}));
    QVERIFY(click_header(*tab, QStringLiteral("city")));
    QTest::qWait(20);
    QCOMPARE(tab->get_selected_columns(false), QStringList({"city"}));
    view->setCurrentIndex(tab->grid_model->index(1, 2));
    QVERIFY(ws_grid::press(*tab, "Ctrl+Space"));
    QCOMPARE(tab->get_selected_columns(false), QStringList({"score"}));
    view->selectAll();
    QCOMPARE(tab->get_selected_columns(false), QStringList({"score", "name", "age", "ok", "city", "note"}));
    click_cell(*tab, 0, 0);
    QVERIFY(tab->get_selected_columns(false).isEmpty());
    QVERIFY(boxes_.texts().isEmpty());
    tab->delete_();
  }

  // Whole columns taken from the view: those selected before keep their order, the new ones follow by position.
  void view_columns_keep_the_select_order() {
    auto list = columns(6);
    WSColumnSelection sel;
    run_events(sel, list, "C c4 C c1");  // E, B
    sel.select_view_columns(list, {5, 1, 0, 4});
    QCOMPARE(WSColumnSelection::selected_columns(list, true).join(","), QString("E,B,A,F"));
    sel.select_view_columns(list, {2});
    QCOMPARE(WSColumnSelection::selected_columns(list, true).join(","), QString("C"));
    // The column taken last anchors a Shift+click range.
    run_events(sel, list, "S c4");
    QCOMPARE(WSColumnSelection::selected_columns(list, true).join(","), QString("C,D,E"));
  }

  void kept_selection_follows_renamed_columns() {
    auto list = columns(4);
    WSColumnSelection sel;
    run_events(sel, list, "C c2 C c0 C c1");  // C, A, B
    sel.save_selected_columns(list);
    sel.rename_kept_columns({{"A", "B"}, {"B", "A"}, {"C", "Z"}, {"D", "Y"}});
    QCOMPARE(sel.arr_prev_selected_columns_ordered, QStringList({"Z", "B", "A"}));
    list[0].col_name = "B";
    list[1].col_name = "A";
    list[2].col_name = "Z";
    list[3].col_name = "Y";
    sel.clear_selection(list);
    QCOMPARE(sel.select_previously_selected_columns(list), 3);
    bool ctl = false, shift = false;
    sel.handle(list, true, ctl, shift);
    QCOMPARE(WSColumnSelection::selected_columns(list, true), QStringList({"Z", "B", "A"}));
  }

  void highlight_band_data() {
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("never scrolled") << -1 << 1000 << 0 << 99;
    QTest::newRow("near the end") << 500 << 550 << 400 << 549;
    QTest::newRow("inside") << 500 << 600 << 400 << 599;
    QTest::newRow("short data") << 3 << 10 << 0 << 9;
    QTest::newRow("no rows") << -1 << 0 << 0 << -1;
  }
  void highlight_band() {
    QFETCH(int, scrolled);
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, last);
    QCOMPARE(WSColumnSelection::highlight_rows(scrolled, rows), std::make_pair(first, last));
  }

  // ---- column view commands

  void show_hide_and_moves_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("selected");  // grid positions
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    QTest::newRow("hide two") << 5 << QList<int>{} << QList<int>{1, 3} << "toggle"
                              << "A(B)C(D)E";
    QTest::newRow("show the run of a selected hidden column") << 6 << QList<int>{2, 3, 4} << QList<int>{4} << "toggle"
                                                              << "ABCDEF";
    QTest::newRow("show wins over hide") << 5 << QList<int>{3} << QList<int>{0, 3} << "toggle"
                                         << "ABCDE";
    QTest::newRow("show from the left edge") << 4 << QList<int>{0, 1} << QList<int>{0} << "toggle"
                                             << "ABCD";
    QTest::newRow("move left, apart") << 4 << QList<int>{} << QList<int>{0, 2} << "left"
                                      << "ACBD";
    QTest::newRow("move left, a block") << 6 << QList<int>{} << QList<int>{3, 4, 5} << "left"
                                        << "ABDEFC";
    QTest::newRow("move left, block at the edge") << 4 << QList<int>{} << QList<int>{0, 1} << "left"
                                                  << "ABCD";
    QTest::newRow("move right of the last") << 3 << QList<int>{} << QList<int>{2} << "right"
                                            << "ABC";
    QTest::newRow("move right past a hidden column") << 3 << QList<int>{1} << QList<int>{0} << "right"
                                                     << "(B)AC";
  }
  void show_hide_and_moves() {
    QFETCH(int, count);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, selected);
    QFETCH(QString, command);
    QFETCH(QString, after);
    auto list = columns(count, hidden);
    for (auto& c : list)
      if (selected.contains(c.view_index)) {
        c.is_selected = true;
        c.select_order = c.view_index;
      }
    if (command == "toggle") {
      WSColumnSelection::toggle_visible_selected(list);
      QVERIFY(!WSColumnSelection::any_selected(list));
    } else {
      WSColumnSelection::move_selected(list, command == "left");
      // The selection travels with the columns.
      int moved = 0;
      for (const auto& c : list) moved += c.is_selected;
      QCOMPARE(moved, selected.size());
    }
    QCOMPARE(grid_order(list), after);
  }

  void widths_survive_hiding_and_a_step() {
    auto tab = opened(21);
    QTableView* view = tab->ui->table_view;
    view->setColumnWidth(0, 180);
    view->setColumnWidth(1, 40);
    view->setColumnWidth(2, 51);
    // Hide the first three columns: widths 0, 0, 1.
    emit view->horizontalHeader()->sectionClicked(0);
    session_state_glbl().shift_pressed = true;
    tab->selection.section_clicked(2);
    tab->selection.handle(views(*tab), false, session_state_glbl().ctl_pressed, session_state_glbl().shift_pressed);
    session_state_glbl().shift_pressed = false;
    QCOMPARE(tab->get_selected_columns(false), QStringList({"name", "age", "score"}));
    tab->on_toggle_visible_column();
    QCOMPARE(QList<int>({view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)}), QList<int>({0, 0, 1}));
    QVERIFY(tab->get_selected_columns(false).isEmpty());
    // A step rebuilds the model; the widths are restored after it.
    QVERIFY(ws_grid::sort_by(*tab, "city"));
    QCOMPARE(QList<int>({view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)}), QList<int>({0, 0, 1}));
    // A click on a cell ends the sort's column selection.
    click_cell(*tab, 0, 4);
    QVERIFY(tab->get_selected_columns(false).isEmpty());
    QVERIFY(boxes_.texts().isEmpty());
    // Show / Hide with nothing selected offers to show all; No changes nothing, Yes shows every column.
    boxes_.answer = QMessageBox::No;
    tab->on_toggle_visible_column();
    QCOMPARE(view->columnWidth(2), 1);
    boxes_.answer = QMessageBox::Yes;
    tab->on_toggle_visible_column();
    QCOMPARE(boxes_.texts().size(), 2);
    QCOMPARE(QList<int>({view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)}),
             QList<int>({180, 100, 51}));
    // Nothing selected and nothing hidden.
    tab->on_toggle_visible_column();
    QCOMPARE(boxes_.texts().last(), QString("Please select column(s) to hide."));
    // Move Right: the grid changes, the worksheet records no step and stays unchanged.
    const int steps = tab->wsm()->ws()->step_list().size();
    const bool changed = tab->has_changes();
    click_header(*tab, 0);
    tab->on_move_column_right();
    QCOMPARE(tab->grid_model->headerData(1, Qt::Horizontal).toString().contains("name"), true);
    QCOMPARE(view->columnWidth(1), 180);
    QCOMPARE(tab->get_selected_columns(false), QStringList({"name"}));
    QCOMPARE(tab->wsm()->ws()->step_list().size(), steps);
    QCOMPARE(tab->has_changes(), changed);
    tab->delete_();
  }

  // ---- grid events

  void the_clicked_cell_follows_the_data() {
    auto tab = opened(22);
    click_cell(*tab, 2, 1);
    QCOMPARE(WSTabTestAccess::cell_info(*tab), std::make_pair(std::optional<QString>("age"), QVariant(qint64(40))));
    // A click on a column's header ends the cell's record; a click on a cell ends a column selection.
    click_header(*tab, 0);
    QCOMPARE(tab->get_selected_columns(false), QStringList({"name"}));
    QCOMPARE(WSTabTestAccess::cell_info(*tab).first, std::nullopt);
    click_cell(*tab, 0, 0);
    QVERIFY(tab->get_selected_columns(false).isEmpty());
    QCOMPARE(WSTabTestAccess::cell_info(*tab).second, QVariant("bob"));
    // A step rebuilds the grid: the cell clicked before it names nothing, though the rows stay as they were.
    QVERIFY(ws_grid::filter_by(*tab, "col[name] != 'zed'"));
    QCOMPARE(tab->grid_model->rowCount(), 3);
    QCOMPARE(WSTabTestAccess::cell_info(*tab).first, std::nullopt);
    // A recorded row beyond the data is never read.
    tab->table_cell_click_row_index = 99;
    tab->table_cell_click_column_index = 0;
    QCOMPARE(WSTabTestAccess::cell_info(*tab).first, std::nullopt);
    tab->delete_();
  }

  // ---- column statistics

  void statistics_display_rules_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<int>("change");
    using C = WSTabCore::ColStatsChange;
    QTest::newRow("int64") << QStringList{"a"} << "int64" << int(C::START_JOB);
    QTest::newRow("uint8") << QStringList{"a"} << "uint8" << int(C::START_JOB);
    QTest::newRow("float32") << QStringList{"a"} << "float32" << int(C::START_JOB);
    QTest::newRow("bool") << QStringList{"a"} << "bool" << int(C::START_JOB);
    QTest::newRow("exact decimal") << QStringList{"a"} << "decimal" << int(C::START_JOB);
    QTest::newRow("nullable Int64") << QStringList{"a"} << "Int64" << int(C::HIDE);
    QTest::newRow("text") << QStringList{"a"} << "object" << int(C::HIDE);
    QTest::newRow("date-time") << QStringList{"a"} << "datetime64[ns]" << int(C::HIDE);
    QTest::newRow("two columns") << QStringList{"a", "b"} << "int64" << int(C::HIDE);
    QTest::newRow("none, or only hidden ones") << QStringList{} << "int64" << int(C::HIDE);
  }
  void statistics_display_rules() {
    QFETCH(QStringList, selected);
    QFETCH(QString, dtype);
    QFETCH(int, change);
    WSTabCore core(nullptr, "stats", std::make_shared<LocalFileConnConf>(csv_));
    QCOMPARE(int(core.col_stats_change(selected, dtype, false)), change);
  }

  void statistics_results_are_kept_only_while_they_apply() {
    using C = WSTabCore::ColStatsChange;
    WSTabCore core(nullptr, "stats", std::make_shared<LocalFileConnConf>(csv_));
    const auto record = [](const QString& col) {
      auto r = std::make_shared<ColStats>();
      r->col_name = col;
      return r;
    };
    // A first job; selecting the column again meanwhile starts no second one.
    QCOMPARE(core.col_stats_change({"a"}, "int64", false), C::START_JOB);
    const quint64 a_job = core.col_stats_job_started("a");
    QCOMPARE(core.col_stats_change({"a"}, "int64", false), C::WAIT_FOR_JOB);
    // Another column selected meanwhile: a's result is cached, not shown.
    QCOMPARE(core.col_stats_change({"b"}, "float64", false), C::START_JOB);
    const quint64 b_job = core.col_stats_job_started("b");
    QVERIFY(!core.col_stats_job_finished("a", a_job, record("a"), {"b"}));
    QCOMPARE(core.col_stats_change({"a"}, "int64", false), C::SHOW_CACHED);
    QCOMPARE(core.col_stats_change({"a"}, "int64", true), C::KEEP);
    QCOMPARE(core.hist_col_name(), QString("a"));
    // Two columns selected when b's result arrives: not shown.
    QVERIFY(!core.col_stats_job_finished("b", b_job, record("b"), {"a", "b"}));
    // A step runs while a job for c computes: its result is stale, neither cached nor shown, and c gets a
    // new job over the new data.
    const quint64 c_job = core.col_stats_job_started("c");
    core.clear_col_stats_cache();
    WSTabTestAccess::data_changed(core);
    QCOMPARE(core.col_stats_change({"c"}, "int64", false), C::START_JOB);
    const quint64 c_job2 = core.col_stats_job_started("c");
    QVERIFY(!core.col_stats_job_finished("c", c_job, record("c"), {"c"}));
    QVERIFY(!core.cached_col_stats("c"));
    QCOMPARE(core.col_stats_change({"c"}, "int64", false), C::WAIT_FOR_JOB);
    QVERIFY(core.col_stats_job_finished("c", c_job2, record("c"), {"c"}));
    QVERIFY(core.cached_col_stats("c"));
    // A job that computed nothing leaves the column free for a new one.
    const quint64 d_job = core.col_stats_job_started("d");
    QVERIFY(!core.col_stats_job_finished("d", d_job, nullptr, {"d"}));
    QCOMPARE(core.col_stats_change({"d"}, "int64", false), C::START_JOB);
  }

  void status_bar_figures_and_a_selected_numeric_column() {
    auto tab = opened(23);
    const QString text = tab->status_bar_stats_text(4, 2.5, 1.2909944);
    QCOMPARE(text, QString(" Count: 4   |   Sum: 10   |   Std Dev: 1.291 "));
    QCOMPARE(text.size(), 45);
    // A decimal column's Sum is its exact sum, not the count times a double mean.
    QCOMPARE(tab->status_bar_stats_text(5, -18610570319177421051.162, 1, "-93052851595887105255.81"),
             QString(" Count: 5   |   Sum: -93052851595887105255.81   |   Std Dev: 1 ")
                 .replace('.', tab->number_format_util.decimal_point));
    // Selecting the numeric column computes its figures and shows them; a text column hides them.
    click_header(*tab, 1);
    QVERIFY(tavrix_test::wait_until([&] { return tab->core->cached_col_stats("age") != nullptr; }, 30000));
    QCOMPARE(tab->core->hist_col_name(), QString("age"));
    QVERIFY(tab->display_col_stats());
    click_header(*tab, 0);
    QVERIFY(!tab->display_col_stats());
    tab->delete_();
  }

  // A sheet that comes to the front shows its own figures in the status bar, or none: never those of the sheet
  // shown before it.
  void status_bar_figures_follow_the_sheet_in_front() {
    struct Bar : QStatusBar, StatusDisplay {
      QStringList second;
      void show_status_message(const QString&, int) override {}
      void show_status_message2(const QString& m, int) override { second << m; }
    } bar;
    const QPointer<QStatusBar> saved = session_state_glbl().statusbar;
    session_state_glbl().statusbar = &bar;
    auto restore = qScopeGuard([&] { session_state_glbl().statusbar = saved; });
    auto a = opened(25);
    click_header(*a, 1);
    QVERIFY(tavrix_test::wait_until([&] { return a->core->cached_col_stats("age") != nullptr; }, 30000));
    QVERIFY(a->display_col_stats());
    QVERIFY2(!bar.second.isEmpty() && bar.second.last().contains("Count: 3"), qPrintable(bar.second.join('|')));
    auto b = opened(26);
    b->gained_focus();
    QCOMPARE(bar.second.last(), QString());
    // Back on the first sheet, its figures again.
    a->gained_focus();
    QVERIFY2(bar.second.last().contains("Count: 3"), qPrintable(bar.second.join('|')));
    for (auto* t : {a.get(), b.get()}) t->delete_();
  }

  // A selection's figures are computed once the event loop turns, for the column still selected then and over
  // the data of that moment: a sort started in the same turn (the toolbar's sort of the column just selected)
  // runs alone, and the figures follow over the sorted rows.
  void statistics_wait_for_a_sort_started_with_the_selection() {
    auto tab = opened(24);
    const auto stats_jobs = [&] {
      return win_->findChildren<ColStatsThread*>().size() + tab->findChildren<ColStatsThread*>().size();
    };
    const qsizetype before = stats_jobs();
    tab->ui->table_view->selectColumn(1);
    QCOMPARE(tab->get_selected_columns(false), QStringList{"age"});
    tab->on_sort_column(true, false);
    QVERIFY(stats_jobs() <= before);
    QCoreApplication::sendPostedEvents(tab.get(), QEvent::MetaCall);
    QVERIFY(stats_jobs() <= before);
    QVERIFY(ws_grid::wait_for_last_step(*tab, [](const Step& s) { return s.step_type == StepType::SORT; }));
    QVERIFY(tavrix_test::wait_until([&] { return tab->core->cached_col_stats("age") != nullptr; }, 30000));
    QVERIFY(tab->ui->mini_hist_action->isVisible());
    QCOMPARE(tab->core->hist_col_name(), QString("age"));
    QCOMPARE(tab->core->cached_col_stats("age")->stats.value("max"), 40.0);
    tab->delete_();
  }

  void statistics_are_computed_only_for_the_column_selected_when_the_loop_turns() {
    auto tab = opened(25);
    // age, then the score column, then a text column, all in one turn: nothing is computed.
    click_header(*tab, 1);
    click_header(*tab, 2);
    click_header(*tab, 0);
    QCoreApplication::sendPostedEvents(tab.get(), QEvent::MetaCall);
    QVERIFY(!tab->core->col_stats_job_running("age") && !tab->core->col_stats_job_running("score"));
    // age, then score: only score's figures are computed and shown.
    click_header(*tab, 1);
    click_header(*tab, 2);
    QCoreApplication::sendPostedEvents(tab.get(), QEvent::MetaCall);
    QVERIFY(!tab->core->col_stats_job_running("age"));
    QVERIFY(tavrix_test::wait_until([&] { return tab->ui->mini_hist_action->isVisible(); }, 30000));
    QCOMPARE(tab->core->hist_col_name(), QString("score"));
    QVERIFY(tab->core->cached_col_stats("score"));
    QVERIFY(!tab->core->cached_col_stats("age"));
    tab->delete_();
  }

  // ---- copy

  void copy_text_reads_back_data() {
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("header");
    QTest::newRow("select order") << "a,b,c\n1,x,2.5\n2,y,3.5\n" << QStringList{"c", "a"} << "c\ta";
    QTest::newRow("all columns") << "a,b\n1,x\n2,y\n" << QStringList{} << "a\tb";
    QTest::newRow("tabs, quotes and line breaks") << "a,b\n1,\"say \"\"hi\"\"\"\n2,\"two\nlines\"\n3,\"t\tab\"\n"
                                                  << QStringList{} << "a\tb";
  }
  void copy_text_reads_back() {
    QFETCH(QString, csv);
    QFETCH(QStringList, columns);
    QFETCH(QString, header);
    const auto frame = DataFrame::read_csv_text(csv);
    const QString text = WSTab::copy_text(frame, columns);
    QCOMPARE(text.section('\n', 0, 0), header);
    const auto back = TabManagerTestAccess::df_from_clipboard(text);
    QVERIFY(back);
    const QStringList names = columns.isEmpty() ? frame->columns() : columns;
    QCOMPARE(back->columns(), names);
    QCOMPARE(back->row_count(), frame->row_count());
    for (const QString& n : names) QCOMPARE(ws_fixture::column(back, n), ws_fixture::column(frame, n));
  }

  void copy_of_an_empty_frame_is_its_header() {
    const auto frame = DataFrame::read_csv_text("a,b\n1,2\n")->head(0);
    QCOMPARE(WSTab::copy_text(frame, {}), QString("a\tb\n"));
  }

  void copy_takes_the_visible_selected_columns_in_select_order() {
    auto tab = opened(24);
    auto& list = views(*tab);
    list[4].is_selected = true;  // city
    list[4].select_order = 0;
    list[1].is_selected = true;  // age
    list[1].select_order = 1;
    list[5].is_selected = true;  // note, hidden
    list[5].select_order = 2;
    list[5].is_hidden = true;
    tab->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("city\tage\nOslo\t31\nRome\t25\nLima\t40\n"));
    tab->delete_();
  }

  // ---- actions

  void the_action_table_and_its_menus() {
    auto tab = opened(25);
    QCOMPARE(tab->tab_action_list.size(), 68);
    const auto find = [&](const QString& name) {
      for (const auto& a : tab->tab_action_list)
        if (a->name == name) return a;
      return std::shared_ptr<TabAction>();
    };
    const auto texts = [](const QList<QAction*>& actions) {
      QStringList out;
      for (QAction* a : actions)
        if (!a->isSeparator()) out << a->text();
      return out;
    };
    const auto prep = find("data_prep");
    QCOMPARE(texts(prep->main_menu->actions()).size(), 22);
    QCOMPARE(texts(prep->popup_menu->actions()).size(), 20);
    QVERIFY(texts(prep->main_menu->actions()).contains("Sort Ascending"));
    QVERIFY(!texts(prep->popup_menu->actions()).contains("Sort Ascending"));
    QCOMPARE(find("sort_asc")->popup_action->shortcut(), QKeySequence("Ctrl+Down"));
    QCOMPARE(find("sort_desc")->popup_action->shortcut(), QKeySequence("Ctrl+Up"));
    QVERIFY(!find("sort_asc")->toolbar_action);
    QCOMPARE(texts(find("cell_popup")->popup_menu->actions()).size(), 8);
    QCOMPARE(texts(find("advanced_main")->main_menu->actions()).size(), 5);
    // Top-level buttons: Analyze, Prepare, Code, Query, GPT, Model, Predict, Steps, Activity, Worker, Deploy.
    int top = 0;
    for (const auto& a : tab->tab_action_list)
      if (a->toolbar_action && a->toolbar_action->isVisible()) ++top;
    QCOMPARE(top, 11);
    // Local data: Upload To Cloud is offered, the worker entries and Load fresh data are not.
    QVERIFY(find("upload_to_cloud")->popup_action->isVisible());
    QVERIFY(!find("load_from_original")->popup_action->isVisible());
    QVERIFY(!find("change_node")->popup_action->isVisible());
    // Prepare opens its sub-toolbar and hides the main window's buttons; Back returns.
    find("data_prep")->toolbar_action->trigger();
    QVERIFY(tab->back_toolbar_action->isVisible());
    QVERIFY(find("filter_column")->toolbar_action->isVisible());
    QVERIFY(!find("analyze")->toolbar_action->isVisible());
    tab->back_toolbar_action->trigger();
    QVERIFY(!tab->back_toolbar_action->isVisible());
    QVERIFY(!find("filter_column")->toolbar_action->isVisible());
    // Predict stops at the online check (no cloud here, and no box from it), and records nothing.
    const int steps = tab->wsm()->ws()->step_list().size();
    find("predict")->popup_action->trigger();
    QVERIFY(boxes_.texts().isEmpty());
    QCOMPARE(tab->wsm()->ws()->step_list().size(), steps);
    // The column commands are the grid's: Move Left by its shortcut's action.
    click_header(*tab, 1);
    find("move_left_column")->popup_action->trigger();
    QCOMPARE(tab->grid_model->headerData(0, Qt::Horizontal).toString().contains("age"), true);
    tab->delete_();
  }
};

QTEST_MAIN(TestWSTabGrid)
#include "tst_ws_tab_grid.moc"
