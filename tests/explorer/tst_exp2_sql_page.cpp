// The SQL page over a stand-in Cloud Worker manager: Run Query before and after a worker is chosen, worker
// changes (the same worker ignored, the chooser following after two changes), OK per mode (the editor's query
// with its sampling, the destination table name, the empty name refused), the copy handed over, preview
// reports, refresh and the driver installation.
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_relational_conn_mgr.h"
#include "explorer/exp2_relational_conn_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "settle_jobs.h"
#include "source_page_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"
#include "widgets/tvx_status_bar.h"

using namespace tavrixcore;
using namespace source_page_fixture;

class TestExp2SqlPage : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void run_query_before_and_after_worker();
  void worker_changes();
  void load_ok_takes_editor_query();
  void save_ok_table_name();
  void preview_reports_and_refresh();
  void install_driver_data();
  void install_driver();

 private:
  std::unique_ptr<Exp2RelationalConnMgr> make_page(Explore2Mode mode, TVXConn kind = TVXConn::SQLITE);
  Exp2RelationalConnNavWidget* nav(Exp2RelationalConnMgr& page) {
    return page.relational_conn_widget()->relational_nav_widget();
  }

  QWidget window;
  QWidget holder;
  StandInCloudManager* manager = nullptr;
  std::shared_ptr<CloudRegion> region = test_region();
  std::shared_ptr<DefinedConnection> conn;
  std::shared_ptr<RelationalConnConf> conf;
  // Raised by the handler make_page installs, and set back to zero only by init.
  int oks = 0;
};

void TestExp2SqlPage::initTestCase() {
  manager = new StandInCloudManager(&window);
  // Pages built later get their workers from this manager, so it has to be in place before the
  // first make_page.
  CloudAppManagerFactory::set_singleton(manager);
}

void TestExp2SqlPage::cleanupTestCase() {
  // Background jobs end first; the singleton is cleared only when none is left that could still
  // ask for it.
  tavrix_test::settle_jobs();
  CloudAppManagerFactory::set_singleton(nullptr);
}

void TestExp2SqlPage::init() {
  // Leaves the next page without a worker, which worker_changes and
  // run_query_before_and_after_worker rely on in their first checks.
  manager->nodes.clear();
  manager->reloads = manager->launches = 0;
  oks = 0;
}

// Builds a page for the given mode and database kind, SQLITE unless told otherwise. The caller
// owns the page; conf and conn are shared with it, so writes to the configuration show up in conf
// at once.
std::unique_ptr<Exp2RelationalConnMgr> TestExp2SqlPage::make_page(Explore2Mode mode, TVXConn kind) {
  conf = std::make_shared<RelationalConnConf>(kind);
  conf->database_file = QStringLiteral("chinook.db");
  conn = std::make_shared<DefinedConnection>();
  conn->name = QStringLiteral("music");
  conn->region = region;
  conn->conn_conf = conf;
  auto page = Exp2ConnMgr::create<Exp2RelationalConnMgr>(conn, Explore2Task{.mode = mode}, &holder);
  page->events->connect_connection_ok(nullptr, [this](Exp2ConnMgr*) { ++oks; });
  page->conn_widget->setVisible(true);
  return page;
}

// Before a worker: Run Query asks for one and reaches no page. After: the query goes into both
// configurations, OK/Cancel show, and nothing is asked.
void TestExp2SqlPage::run_query_before_and_after_worker() {
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::LOAD);
  const QString msg = QStringLiteral("Please select a Cloud Worker (upper right) to run queries.");
  nav(*page)->ui->run_query_button->click();
  QCOMPARE(recorder.with_text(msg).size(), 1);
  QCOMPARE(conf->sql_query, QString());

  // A single ready worker is taken without a pick in the chooser, and the preview manager exists
  // as soon as set_nodes returns.
  manager->set_nodes({ready_node(QStringLiteral("w1"), region)}, region);
  QVERIFY(page->preview_widget_mgr);
  nav(*page)->ui->sql_query_text_edit->setPlainText(QStringLiteral("select * from albums"));
  nav(*page)->ui->run_query_button->click();
  // The recorder keeps earlier boxes, so a count still at 1 means the second click raised none.
  QCOMPARE(recorder.with_text(msg).size(), 1);
  QCOMPARE(conf->sql_query, QStringLiteral("select * from albums"));
  QCOMPARE(page->preview_conn_conf->sql_query, QStringLiteral("select * from albums"));
  QVERIFY(page->conn_widget->action_buttons_widget->isVisibleTo(page->conn_widget));
}

void TestExp2SqlPage::worker_changes() {
  auto page = make_page(Explore2Mode::LOAD);
  QVERIFY(!page->preview_widget_mgr);
  QVERIFY(!page->conn_widget->action_buttons_widget->isVisibleTo(page->conn_widget));
  page->refresh();

  auto w1 = ready_node(QStringLiteral("w1"), region);
  manager->set_nodes({w1}, region);
  QCOMPARE(page->node, w1);
  // The editor's text is the query at once; OK/Cancel and the default sampling show.
  QCOMPARE(conf->sql_query, nav(*page)->current_sql());
  QCOMPARE(page->preview_conn_conf->sql_query, nav(*page)->current_sql());
  QVERIFY(page->conn_widget->action_buttons_widget->isVisibleTo(page->conn_widget));
  QVERIFY(page->conn_widget->sampling_settings_widget->isVisibleTo(page->conn_widget));
  auto* first_preview = page->preview_widget_mgr.get();
  auto first_client = page->webs_client_mgr;

  manager->set_nodes({w1}, region);
  QCOMPARE(page->preview_widget_mgr.get(), first_preview);
  QCOMPARE(page->webs_client_mgr, first_client);
  // One subscription means one Run Query handler; a second one would make a single click run the
  // query twice.
  QCOMPARE(nav(*page)->events->connected_count, 1);

  auto w2 = ready_node(QStringLiteral("w2"), region);
  auto w3 = ready_node(QStringLiteral("w3"), region);
  manager->set_nodes({w1, w2, w3}, region);
  QCOMPARE(page->node, w1);
  auto* wn = page->conn_widget->wn_widget;
  pick_node(*wn, QStringLiteral("w2"));
  QCOMPARE(page->node, w2);
  // A different worker needs a client of its own, while the editor's events are moved over rather
  // than added to, so the count below stays at 1.
  QVERIFY(page->webs_client_mgr != first_client);
  QCOMPARE(nav(*page)->events->connected_count, 1);
  pick_node(*wn, QStringLiteral("w3"));
  QCOMPARE(page->node, w3);

  // After two changes the chooser still follows the list and answers its own entries.
  manager->set_nodes({w3}, region);
  // The combo holds more than workers: one worker gives four entries, among them RELOAD and
  // LAUNCH_NEW.
  QCOMPARE(wn->ui->worker_node_combo->count(), 4);
  QCOMPARE(page->node, w3);
  // RELOAD and LAUNCH_NEW are commands inside the chooser, so picking them raises the manager's
  // counters; after RELOAD the page must still be on w3.
  pick_entry(*wn, Exp2WorkerNodeWidget::RELOAD);
  QCOMPARE(manager->reloads, 1);
  QCOMPARE(page->node, w3);
  pick_entry(*wn, Exp2WorkerNodeWidget::LAUNCH_NEW);
  QCOMPARE(manager->launches, 1);

  page->delete_();
  QCOMPARE(nav(*page)->events->connected_count, 0);
  // Two workers instead of one would change the chooser's entries, so a count still at 4 shows
  // that it no longer follows the list.
  manager->set_nodes({w1, w3}, region);
  QCOMPARE(wn->ui->worker_node_combo->count(), 4);
}

// OK hands up the editor's text at that moment (run or not) with the sampling choice, on a copy.
void TestExp2SqlPage::load_ok_takes_editor_query() {
  auto page = make_page(Explore2Mode::LOAD);
  manager->set_nodes({ready_node(QStringLiteral("w1"), region)}, region);
  // Set without pressing Run Query, so conf can get this text only through OK.
  nav(*page)->ui->sql_query_text_edit->setPlainText(QStringLiteral("select Name from artists"));
  // The page's own settings object, not a copy: the edits below change what OK uses, and the
  // result later holds the same pointer.
  auto settings = page->sampling_settings_widget_mgr->get_selected_sampling_settings();
  settings->sampling_technique = QStringLiteral("TOP");
  // The two sizes differ so that a swap would show: 1000 must reach conf->sample_size_app and
  // 50000 conf->sample_size.
  settings->sample_size_app = 1000;
  settings->sample_size_node = 50000;
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 1);
  QCOMPARE(conf->sql_query, QStringLiteral("select Name from artists"));
  QCOMPARE(conf->sampling_method, std::optional<QString>("TOP"));
  QCOMPARE(conf->sample_size_app, std::optional<qint64>(1000));
  QCOMPARE(conf->sample_size, std::optional<qint64>(50000));
  auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
  QVERIFY(result && result->conn_conf.get() != conf.get());
  QVERIFY(result->eng_conf);
  QCOMPARE(result->sampling_settings, settings);
  auto handed = std::dynamic_pointer_cast<RelationalConnConf>(result->conn_conf);
  QCOMPARE(handed->sql_query, QStringLiteral("select Name from artists"));

  // A later run leaves the handed-over query alone.
  nav(*page)->ui->sql_query_text_edit->setPlainText(QStringLiteral("select 2"));
  nav(*page)->ui->run_query_button->click();
  QCOMPARE(handed->sql_query, QStringLiteral("select Name from artists"));
  QCOMPARE(conf->sql_query, QStringLiteral("select 2"));
}

// Saving hands up the destination table name alone; an empty name is the user's error and hands up nothing.
void TestExp2SqlPage::save_ok_table_name() {
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::SAVE);
  manager->set_nodes({ready_node(QStringLiteral("w1"), region)}, region);
  QLineEdit* name = nav(*page)->ui->destination_table_edit;
  // Six characters of prefix out of 19 leave 13 for the generated part of the default name.
  QVERIFY(name->text().startsWith(QStringLiteral("table_")));
  QCOMPARE(name->text().size(), 19);

  name->clear();
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(recorder.with_text(QStringLiteral("Please provide a table name to write")).size(), 1);
  QCOMPARE(oks, 0);
  QVERIFY(!page->explore2_result);
  QCOMPARE(conf->target_table_name, QString());

  // The space and the quotes must arrive unchanged in conf and in the copy; nothing on this path
  // may escape or trim them.
  name->setText(QStringLiteral("sales \"2024\""));
  // Changes a sampling choice on purpose, to show below that a save ignores it: neither conf nor
  // the result may carry it.
  auto settings = page->sampling_settings_widget_mgr->get_selected_sampling_settings();
  settings->sampling_technique = QStringLiteral("TOP");
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 1);
  QCOMPARE(conf->target_table_name, QStringLiteral("sales \"2024\""));
  QVERIFY(!conf->sampling_method);
  auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
  QVERIFY(result->conn_conf.get() != conf.get());
  QVERIFY(!result->eng_conf);
  QVERIFY(!result->sampling_settings);
  QCOMPARE(result->node, page->node);
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(result->conn_conf)->target_table_name,
           QStringLiteral("sales \"2024\""));
}

void TestExp2SqlPage::preview_reports_and_refresh() {
  // init does not run between the two passes, so the SAVE page is built while the manager still
  // holds the first pass's worker.
  for (Explore2Mode mode : {Explore2Mode::LOAD, Explore2Mode::SAVE}) {
    auto page = make_page(mode);
    manager->set_nodes({ready_node(QStringLiteral("w1"), region)}, region);
    auto* sampling = page->conn_widget->sampling_settings_widget;
    QVERIFY(sampling->isVisibleTo(page->conn_widget));
    // 7, 70 and 700 are all different, so a mix-up of the arguments would show in the checks on
    // the LOAD settings.
    page->_on_preview_ready(true, std::nullopt, 7, 70, 700);
    // Sampling was visible in both modes before the report; a good preview keeps it for a load and
    // removes it for a save.
    QCOMPARE(sampling->isVisibleTo(page->conn_widget), mode == Explore2Mode::LOAD);
    if (mode == Explore2Mode::LOAD) {
      auto s = page->sampling_settings_widget_mgr->get_selected_sampling_settings();
      // The 7 rows the preview read limit nothing: the default sampling covers the 70 rows, every one on the worker.
      QCOMPARE(s->sample_size_app, std::optional<qint64>(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
      QCOMPARE(s->sample_size_app_percentage, 100);
      QCOMPARE(s->sample_size_node, std::optional<qint64>());
      QCOMPARE(s->total_rows, std::optional<qint64>(70));
    }
    page->_on_preview_ready(false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(!sampling->isVisibleTo(page->conn_widget));
    page->refresh();
    // After a failed preview and a refresh, a load page no longer offers OK/Cancel, while a save
    // page still does.
    QCOMPARE(page->conn_widget->action_buttons_widget->isVisibleTo(page->conn_widget), mode == Explore2Mode::SAVE);
  }
}

void TestExp2SqlPage::install_driver_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("extension");
  QTest::newRow("ORACLE") << int(TVXConn::ORACLE) << true;
  QTest::newRow("MSSQL") << int(TVXConn::MSSQL) << true;
  QTest::newRow("SQLITE") << int(TVXConn::SQLITE) << false;
  QTest::newRow("POSTGRESQL") << int(TVXConn::POSTGRESQL) << false;
}

// Only kinds with a driver extension install; the kind's script runs without elevation and its outcome is
// reported (here the job has no worker to run on, so it completes with errors).
void TestExp2SqlPage::install_driver() {
  QFETCH(int, kind);
  QFETCH(bool, extension);
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::LOAD, TVXConn(kind));
  QCOMPARE(page->can_install_driver(), extension);
  const QString lower = to_string(TVXConn(kind)).toLower();
  QCOMPARE(Exp2RelationalConnMgr::driver_script_path(TVXConn(kind)),
           QStringLiteral("/home/ubuntu/tavrix/connectors/install_") + lower + QStringLiteral("_driver.sh"));
  QMainWindow win;
  auto* bar = new TVXStatusBar(&win);
  win.setStatusBar(bar);
  session_state_glbl().statusbar = bar;
  page->on_install_driver();
  // For these kinds the call must be silent: no box and no status text.
  if (!extension) {
    QVERIFY(recorder.boxes.isEmpty());
    QCOMPARE(bar->currentMessage(), QString());
    return;
  }
  QCOMPARE(bar->currentMessage(), QStringLiteral("Starting to install ") + lower + QStringLiteral(" driver."));
  QCOMPARE(recorder.with_text(QStringLiteral("Starting running script")).size(), 1);
  // The outcome arrives later from a background job, so this polls; the box is found by its title,
  // unlike the start message above, which is looked up by text.
  QVERIFY(tavrix_test::wait_until([&] {
    for (const Box& b : recorder.boxes)
      if (b.title == QStringLiteral("Script completed with errors")) return true;
    return false;
  }));
}

QTEST_MAIN(TestExp2SqlPage)
#include "tst_exp2_sql_page.moc"
