/*
 * Checks the worksheet tab's widgets at two levels: some tests build a bare WSTabUI on a temporary
 * page, others load a small people file into real tabs and wait until they are ready. All tests
 * share one host window, so whatever a test leaves in its toolbar or tab holder is still there for
 * the next. A bar press goes from the chart's click handler to the operator, edge and text stored
 * in WSTabUI, and from there to two menu entries; in a real tab, triggering an entry adds a filter
 * step. The window's threads must have stopped before the window is destroyed.
 */
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_save.h"
#include "forms/form_classes.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/ws/worksheet.h"
#include "widgets/mini_hist.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/ws_colab_msg_widget.h"
#include "worksheet/ws_colab_widget.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// The worksheet tab's view: its layout, the histogram's toolbar group and bar filters, and the activity pane
// as the tab drives it.

namespace {

class TestMainWindow : public tavrix_test::TabHostWindow {
 public:
  TestMainWindow() : TabHostWindow(false) {}
};

}  // namespace

class TestWSTabView : public QObject {
  Q_OBJECT
  std::unique_ptr<TestMainWindow> win_;
  // Written once in initTestCase(); every tab from opened() loads this same file.
  QString csv_;
  tavrix_test::BoxRecorder boxes_;

  // Gives back a loaded tab that the caller owns. A load that is not ready within 30 seconds ends
  // the whole run through qFatal, so callers use the result without a check.
  std::unique_ptr<WSTab> opened(int id) {
    auto tab = Tab::create<WSTab>(id, "view", std::make_shared<LocalFileConnConf>(csv_));
    win_->tab_holder->addTab(tab->tab_widget, "view");
    tab->open();
    if (!tavrix_test::wait_until([&] { return tab->state() == TabState::READY; }, 30000)) qFatal("no load");
    return tab;
  }
  // The tab's histogram action and its two spacers, as far as they are in the shared toolbar now:
  // 3 entries when the group is inserted, 0 when it is not. Other tabs' actions are left out.
  QList<QAction*> group_in_toolbar(const WSTab& tab) {
    QList<QAction*> out;
    for (QAction* a : win_->toolbar->actions())
      if (a == tab.ui->mini_hist_action || a == tab.ui->toolbar_spacer_action ||
          a == tab.ui->toolbar_spacer_right_most_action)
        out << a;
    return out;
  }

 private slots:
  void initTestCase() {
    win_ = std::make_unique<TestMainWindow>();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    csv_ = ws_fixture::write_people_csv(tavrix_test::temp_dir("ws_tab_view"));
  }
  void init() { boxes_.clear(); }
  void cleanupTestCase() {
    // Destroying a QThread that is still running aborts the program, so each thread under the
    // window has to finish first.
    QVERIFY(tavrix_test::wait_until(
        [&] {
          for (QThread* t : win_->findChildren<QThread*>())
            if (t->isRunning()) return false;
          return true;
        },
        30000));
    // Objects passed to deleteLater() go only when their DeferredDelete events are handled, and
    // outside an event loop that type has to be asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void layout_of_a_new_view() {
    QWidget page(win_.get());
    // A value other than -1 is planted so that the check below shows that building the view resets
    // it.
    win_->tab_holder->tabBar()->setProperty("previous_index", 3);
    WSTabUI ui(&page, 7, {});
    // The id ends both object names, with an underscore for the table but none for the busy label.
    // Code that finds widgets by name depends on the exact form.
    QCOMPARE(ui.table_view->objectName(), QStringLiteral("tableView_7"));
    QCOMPARE(ui.tab_is_busy_label->objectName(), QStringLiteral("tab_busy_label7"));
    QCOMPARE(ui.splitter->widget(0), ui.left_section_widget.data());
    QCOMPARE(ui.splitter->widget(1), ui.right_section_widget.data());
    QVERIFY(ui.right_section_widget->isHidden());
    // isHidden() tells whether a widget itself was hidden. The page is never shown, so isVisible()
    // would be false for every widget and prove nothing.
    QVERIFY(ui.table_view->isHidden() && ui.tab_is_busy_label->isHidden() && ui.progress_bar->isHidden());
    QCOMPARE(ui.colab_widget->parentWidget(), ui.right_section_widget.data());
    QCOMPARE(ui.vbox_layout.data(), ui.left_section_v_layout.data());
    QCOMPARE(ui.vbox_layout->spacing(), 0);
    // Row height follows the table's font: a 10 point font gives rows of 20.
    QCOMPARE(ui.table_view->verticalHeader()->defaultSectionSize(), ui.table_view_font.pointSize() + 10);
    QCOMPARE(win_->tab_holder->tabBar()->property("previous_index").toInt(), -1);
    QCOMPARE(ui.mini_hist_filter_action_low_op, QStringLiteral(">"));
    QCOMPARE(ui.mini_hist_filter_action_high_op, QStringLiteral("<"));
    QCOMPARE(ui.mini_hist_filter_action_low_edge, 0.0);
    QCOMPARE(ui.mini_hist_filter_action_high_edge, 0.0);
    QVERIFY(ui.mini_hist->maximumWidth() == 300 && ui.mini_hist->maximumHeight() == 52);
  }

  // Bar i lies between edges[i] and edges[i + 1], so n bars need n + 1 edges. The low and high
  // columns are the two menu entries; which of them keeps the pressed bar depends on its position.
  void bar_press_offers_two_filters_data() {
    QTest::addColumn<QList<qint64>>("hist");
    QTest::addColumn<QList<double>>("edges");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("low_op");
    QTest::addColumn<double>("low_edge");
    QTest::addColumn<QString>("high_op");
    QTest::addColumn<double>("high_edge");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<QStringList>("labels");  // the two entries' values; empty: the formatted edges
    const QList<qint64> three{1, 2, 3};
    const QList<double> e{0.000123, 1234.5678, 1e17, 2e17};
    // An outer bar of three is split from the rest at its inner edge. For bar 0 that is 1234.5678:
    // `<` keeps the pressed bar and `>=` keeps the others.
    QTest::newRow("vertical first") << three << e << 0 << "<" << 1234.5678 << ">=" << 1234.5678 << false
                                    << QStringList{};
    // A middle bar has neighbours on both sides, so each entry cuts off one of them. Applied one
    // after the other, they leave 1234.5678 up to but not including 1e17, which is the bar itself.
    QTest::newRow("vertical middle") << three << e << 1 << ">=" << 1234.5678 << "<" << 1e17 << false << QStringList{};
    // The mirror of the first bar: the split is at edges[2], 1e17, and here the high entry (`>=`)
    // keeps the pressed bar.
    QTest::newRow("vertical last") << three << e << 2 << "<" << 1e17 << ">=" << 1e17 << false << QStringList{};
    const QList<double> e2{0.000123, 1234.5678, 1e17};
    // With two bars the entries test equality with the outer edge instead of a range. Bar 0 uses
    // edges[0], with `==` as the low entry.
    QTest::newRow("two bars first") << QList<qint64>{2, 3} << e2 << 0 << "==" << 0.000123 << "!=" << 0.000123 << false
                                    << QStringList{};
    // Bar 1 uses the last edge, 1e17, and the operators change places: `!=` is low and `==` is
    // high.
    QTest::newRow("two bars second") << QList<qint64>{2, 3} << e2 << 1 << "!=" << 1e17 << "==" << 1e17 << false
                                     << QStringList{};
    // A single bar is handled like the first of two: equality with edges[0], while the upper edge
    // 1e17 is not used.
    QTest::newRow("one bar") << QList<qint64>{4} << QList<double>{1234.5678, 1e17} << 0 << "==" << 1234.5678
                             << "!=" << 1234.5678 << false << QStringList{};
    // The outer edges 0.0 and 1.0 are the two truth values; the middle edge 0.5 only separates the
    // bars and is never offered.
    const QList<double> flags{0.0, 0.5, 1.0};
    QTest::newRow("boolean False bar") << QList<qint64>{2, 3} << flags << 0 << "==" << 0.0 << "!=" << 0.0 << true
                                       << QStringList{"False", "False"};
    QTest::newRow("boolean True bar") << QList<qint64>{2, 3} << flags << 1 << "!=" << 1.0 << "==" << 1.0 << true
                                      << QStringList{"True", "True"};
  }
  void bar_press_offers_two_filters() {
    QFETCH(QList<qint64>, hist);
    QFETCH(QList<double>, edges);
    QFETCH(int, bar);
    QFETCH(QString, low_op);
    QFETCH(double, low_edge);
    QFETCH(QString, high_op);
    QFETCH(double, high_edge);
    QFETCH(bool, boolean);
    QFETCH(QStringList, labels);
    QWidget page(win_.get());
    WSTabUI ui(&page, 1, {});
    ui.insert_actions();
    ui.mini_hist_is_boolean = boolean;
    qint64 total = 0;
    for (qint64 v : hist) total += v;
    // The total has to match the bars, so it is summed from the row. None of the other statistics
    // is checked here.
    ui.mini_hist->update_stats(hist, edges, total, 0, 1, 2, 3, 4, 2, 1);
    MiniHistChartView* chart = ui.mini_hist->tvx_stats_chart_view;
    // The click handler takes the bar from current_series_pos, so setting it and calling the
    // handler replaces a real mouse press.
    chart->current_series_pos = bar;
    chart->on_tvx_click_handler();
    QCOMPARE(ui.mini_hist_filter_action_low_op, low_op);
    QCOMPARE(ui.mini_hist_filter_action_high_op, high_op);
    // The exact edges, whatever their display text.
    QCOMPARE(ui.mini_hist_filter_action_low_edge, low_edge);
    QCOMPARE(ui.mini_hist_filter_action_high_edge, high_edge);
    // The expected text comes from the view's own formatter, so a change of number format does not
    // break this test. Boolean rows give the words instead, as in `Filter to keep == False`.
    const QString low_text =
        labels.isEmpty() ? ui.tvx_number_format_util.format_number(low_edge).toString() : labels.first();
    const QString high_text =
        labels.isEmpty() ? ui.tvx_number_format_util.format_number(high_edge).toString() : labels.last();
    QCOMPARE(ui.mini_hist_filter_action_low_val, low_text);
    QCOMPARE(ui.action_filter_hist_show_low->text(), "Filter to keep " + low_op + " " + low_text);
    QCOMPARE(ui.action_filter_hist_show_high->text(), "Filter to keep " + high_op + " " + high_text);
    QVERIFY(ui.popup_menu_mini_hist->isVisible());
    // Closed here so that the last check can tell whether the second press opened the menu again.
    ui.popup_menu_mini_hist->close();
    // A press beyond the bars offers nothing and keeps the last choice.
    chart->current_series_pos = int(hist.size());
    // The position is one past the last bar, for example 3 when the bars are 0 to 2. The handler
    // has to check the range before it reads an edge.
    chart->on_tvx_click_handler();
    QCOMPARE(ui.mini_hist_filter_action_low_edge, low_edge);
    QVERIFY(!ui.popup_menu_mini_hist->isVisible());
  }

  void toolbar_group_over_tab_switches() {
    auto a = opened(11);
    auto b = opened(12);
    // Each round switches from a to b and back, six switches in all. Repetition matters: a group
    // left behind or inserted twice would show in the counts.
    for (int round = 0; round < 3; ++round) {
      for (WSTab* leaving : {a.get(), b.get()}) {
        WSTab* coming = leaving == a.get() ? b.get() : a.get();
        leaving->remove_actions();
        coming->insert_actions();
        QCOMPARE(group_in_toolbar(*leaving).size(), 0);
        QCOMPARE(group_in_toolbar(*coming).size(), 3);
        // The group sits at the end of the toolbar, hidden until statistics are shown.
        QCOMPARE(win_->toolbar->actions().last(), coming->ui->toolbar_spacer_right_most_action.data());
        QVERIFY(!coming->ui->mini_hist_action->isVisible());
      }
    }
    // Showing the statistics makes the histogram's action visible, which the switches alone must
    // not do.
    b->ui->display_mini_hist();
    QVERIFY(b->ui->mini_hist_action->isVisible());
    QVERIFY(b->ui->action_filter_hist_show_low->isVisible());
    // Each entry reaches its handler exactly once: one filter step per trigger.
    boxes_.clear();
    // Column, operators and edges are set by hand, so the entries can be triggered without
    // pressing a bar.
    b->core->set_hist_col_name("age");
    b->ui->mini_hist_filter_action_low_op = ">=";
    b->ui->mini_hist_filter_action_low_edge = 30.0;
    b->ui->mini_hist_filter_action_high_op = "<";
    b->ui->mini_hist_filter_action_high_edge = 35.0;
    auto filters = [&] {
      int n = 0;
      for (const auto& s : b->wsm()->ws()->step_list()) n += s.step_type == StepType::RUN_FILTER;
      return n;
    };
    b->ui->action_filter_hist_show_low->trigger();
    // Waits for at least one filter and then compares with exactly one. If insert_actions()
    // connected the entry anew at each switch, one trigger would add several steps.
    QVERIFY(tavrix_test::wait_until([&] { return b->state() == TabState::READY && filters() >= 1; }, 30000));
    QCOMPARE(filters(), 1);
    b->ui->action_filter_hist_show_high->trigger();
    QVERIFY(tavrix_test::wait_until([&] { return b->state() == TabState::READY && filters() >= 2; }, 30000));
    QCOMPARE(filters(), 2);
    // The filters add up: age >= 30, then age < 35.
    QCOMPARE(b->wsm()->ws()->df()->row_count(), qint64(1));  // bob, 31
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));
    // Called twice on purpose: removing a group that is not in the toolbar must do nothing.
    b->remove_actions();
    QCOMPARE(group_in_toolbar(*b).size(), 0);
    b->remove_actions();
    // Closing a tab takes its histogram along.
    QPointer<MiniHist> hist = b->ui->mini_hist.data();
    // The guarded pointer was taken beforehand, as the tab's view cannot be asked once the tab is
    // reset. It turns null when the histogram is really destroyed, which may need the deferred
    // deletes to run first.
    b->delete_();
    b.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tavrix_test::wait_until([&] { return hist.isNull(); }, 10000));
  }

  void pane_is_refilled_only_while_visible() {
    // Shown and active: the grid takes clicks and the tab's keys.
    win_->show();
    // A failed QVERIFY returns early; the guard still hides the shared window for the tests that
    // follow.
    const auto hide = qScopeGuard([&] { win_->hide(); });
    QApplication::setActiveWindow(win_.get());
    QVERIFY(QTest::qWaitForWindowActive(win_.get()));
    auto tab = opened(21);
    WSColabWidget* pane = tab->ui->colab_widget;
    QVERIFY(tab->ui->right_section_widget->isHidden());
    // A change reported while the pane is hidden must not build any entries.
    tab->ws_changed(false);
    QCOMPARE(pane->widgets.size(), 0);
    // Without arguments this call toggles the pane: it opens and fills it here, and the next call
    // closes it.
    tab->on_activity();
    QVERIFY(!tab->ui->right_section_widget->isHidden());
    // The count of entries after loading is the base for the rest of the test: sort, comment and
    // save each add one, up to shown + 3.
    const qsizetype shown = pane->widgets.size();
    QVERIFY(shown >= 1);  // the load line
    tab->on_activity();
    QVERIFY(tab->ui->right_section_widget->isHidden());
    QVERIFY(ws_grid::sort_by(*tab, "age"));
    QCOMPARE(pane->widgets.size(), shown);  // hidden: not touched
    tab->on_activity();
    // Opening the pane fills it from the log, so the sort made while it was hidden appears now.
    QCOMPARE(pane->widgets.size(), shown + 1);
    // A view filter keeps the pane shown; a comment brings every entry back.
    tab->on_activity(ColabTask::VIEW_COMMENTS, true);
    QVERIFY(!tab->ui->right_section_widget->isHidden());
    // No comment exists yet, so the filtered pane is empty but open, where a plain on_activity()
    // would have closed it.
    QCOMPARE(pane->widgets.size(), 0);
    pane->ui->msg_text_edit->setPlainText("a note");
    pane->ui->add_msg_tool_button->click();
    QCOMPARE(pane->task, ColabTask::VIEW_ALL);
    // The load entries, the sort and the new note. Had the comments filter stayed on, only the
    // note would be listed.
    QCOMPARE(pane->widgets.size(), shown + 2);
    QCOMPARE(QString::fromLatin1(pane->widgets.last()->metaObject()->className()),
             QStringLiteral("WSColabOutboundMsgWidget"));
    QVERIFY(tab->has_changes());
    // Copy takes a bubble's selected text before the grid.
    pane->widgets.last()->content_label()->setSelection(0, 4);
    // Characters 0 to 3 of "a note" are "a no". Only part of the text is selected, so the
    // clipboard shows that the selection was copied and not the whole bubble or a grid cell.
    tab->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a no"));
    // A save shows its activity line while the pane is open.
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("ws_tab_view_save"))).filePath("pane.tvxw");
    QVERIFY(ws_fixture::save_as_through_dialog(nullptr, *tab, path, true));
    QVERIFY(QFileInfo::exists(path));
    // The pane is not reopened in between, so the save itself has to add its line, at the end and
    // with the file's path.
    QCOMPARE(pane->widgets.size(), shown + 3);
    QVERIFY(pane->widgets.last()->content_label()->text().contains(path));
  }
};

QTEST_MAIN(TestWSTabView)
#include "tst_ws_tab_view.moc"
