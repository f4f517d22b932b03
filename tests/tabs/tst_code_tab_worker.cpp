// The code tab of a worksheet on a simulated Cloud Worker: tests sent to the worker come back with its output, and
// applied code becomes a step that runs on the worker.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>

#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tabs/code_tab.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_sql_text_edit.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/common/worker_fixture.h"
#include "worksheet/common/ws_tab_driver.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

// The table rows share one window and one worker, both started in initTestCase, while each row
// opens a worksheet and a code tab of its own. starter is declared before win, so if both are
// still held when the object goes, win is destroyed first.
class TestCodeTabWorker : public QObject {
  Q_OBJECT

  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::FakeWSServices fakes;
  std::shared_ptr<CloudNode> node;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  QString dir;

  // Opens the CSV as a local worksheet, then has it rebuilt on node. The move ends in a different
  // tab, so callers must use the returned pointer and not the local one. The file name matters
  // too: the SQL row queries the table "orders", which matches orders.csv. Returns null when the
  // local open fails.
  WSTab* moved_to_worker(const QByteArray& csv_bytes) {
    const QString csv = tavrix_test::write_file(dir, QStringLiteral("orders.csv"), csv_bytes);
    WSTab* local = ws_fixture::open_file(*win, csv);
    if (!local) return nullptr;
    // Copied before the move starts, because the old id is what replacement_tab uses to find the
    // successor, and local should not be touched after that point.
    const int old_id = local->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), node, true);
    return ws_fixture::replacement_tab(*win, old_id, node);
  }

  // The new tab is not handed back by on_create_script_tab, so it is picked up as the window's
  // current tab. The cast gives null when the current tab is of another kind, which the caller
  // checks with QVERIFY. Choosing RUN_ON_NODE here is what sends both the test run and the applied
  // step to the worker.
  CodeTab* open_code(WSTab* ws, const QString& mode) {
    on_create_script_tab(*session_state_glbl().signal_hub, ws, mode, QString());
    auto* tab = qobject_cast<CodeTab*>(win->tab_registry->get_current_tab());
    if (tab) tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
    return tab;
  }

 private slots:
  // Tab kinds and services are registered before the window starts, and the worker is launched
  // last. A failed QVERIFY here makes Qt Test skip the rows but still call cleanupTestCase.
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    fakes.on.verify_wn_is_active = [] { return true; };
    dir = tavrix_test::temp_dir(QStringLiteral("code_tab_worker"));
    QVERIFY(ws_fixture::start_window(starter, win));
    node = ws_fixture::launch_worker();
    QVERIFY(node);
  }

  void cleanupTestCase() {
    // win can still be null when initTestCase stopped early.
    if (win) ws_fixture::close_window(starter, win);
    QVERIFY(ws_fixture::stop_all_workers());
  }

  // Qt Test calls this before each data row, so boxes recorded in one row are not counted in the
  // next.
  void init() { boxes.clear(); }

  // An empty code value leaves the editor's initial text in place. The first row depends on that
  // text: it must add the column "order_id x 2" and print "hello".
  void worker_tests_and_applies_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("friendly");
    QTest::newRow("python") << "python" << QString() << QStringList{"order_id", "region", "qty", "order_id x 2"}
                            << "Run Python code (some_operation)";
    QTest::newRow("sql") << "sql"
                         << "SELECT region, SUM(qty) AS n FROM \"orders\" GROUP BY region ORDER BY region"
                         << QStringList{"region", "n"} << "Run SQL on orders";
    // The quantities are 3, 1 and 2, so the filter on more than 100 keeps no rows. The three
    // column names must still reach the grid.
    QTest::newRow("empty python result") << "python"
                                         << "def some_operation(df):\n    return df[df['qty'] > 100]\n"
                                         << QStringList{"order_id", "region", "qty"}
                                         << "Run Python code (some_operation)";
  }
  void worker_tests_and_applies() {
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(QStringList, columns);
    QFETCH(QString, friendly);
    WSTab* ws = moved_to_worker("order_id,region,qty\n1,north,3\n2,south,1\n3,north,2\n");
    QVERIFY(ws);
    QVERIFY(ws_fixture::settle(*win, ws));
    // Cleared again once the worksheet has settled, so that boxes shown while opening and moving
    // it do not count in the checks on the code tab.
    boxes.clear();
    CodeTab* tab = open_code(ws, mode);
    QVERIFY(tab);
    // The two editors have different classes, and the conditional operator needs one common type.
    // Casting one branch to QPlainTextEdit lets the other convert to that base.
    if (!code.isEmpty())
      (mode == "sql" ? static_cast<QPlainTextEdit*>(tab->code_sql_text_edit) : tab->code_python_text_edit)
          ->setPlainText(code);
    tab->_on_test_code();
    // The run may still be going when _on_test_code returns, so console and grid are read only
    // after the job has stopped. The limit is 60 seconds.
    QVERIFY(tavrix_test::wait_until([tab] { return !tab->job_running(); }, 60000));
    QVERIFY2(boxes.with_details("|").isEmpty(), qPrintable(boxes.with_details("|").join('\n')));
    const QString console = tab->console_text_edit->toPlainText();
    QVERIFY2(console.startsWith("Response from Cloud Worker:\n"), qPrintable(console));
    QVERIFY(console.contains("Started testing " + QString(mode == "sql" ? "SQL" : "code") + " in Cloud Worker at "));
    // Only the unedited Python text prints this; the rows that bring their own code print nothing.
    if (mode == "python" && code.isEmpty()) QVERIFY2(console.contains("hello"), qPrintable(console));
    QCOMPARE(tab->grid_model->df->columns(), columns);
    // The grid names the columns, with rows or without.
    QStringList headers;
    for (int i = 0; i < tab->grid_model->columnCount(); ++i)
      headers << tab->grid_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, columns);
    // Counted just before applying, since the worksheet may already hold steps from being loaded.
    // The check below is therefore on the difference: exactly one more step, placed last.
    const int before = ws->wsm()->ws()->step_list().size();
    tab->_on_apply_code();
    QVERIFY(ws_fixture::settle(*win, ws));
    QVERIFY2(boxes.with_details("|").isEmpty(), qPrintable(boxes.with_details("|").join('\n')));
    const QList<Step> steps = ws->wsm()->ws()->step_list();
    QCOMPARE(steps.size(), before + 1);
    QCOMPARE(steps.last().get_friendly_name(), friendly);
    // Follows from the engine chosen in open_code.
    QVERIFY(steps.last().run_on_node);
  }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCodeTabWorker)
#include "tst_code_tab_worker.moc"
