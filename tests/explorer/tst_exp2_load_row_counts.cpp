// Rows loaded against rows in the source: a page of each kind (local files, worker files, SQL through the
// worker, S3 through the worker) previews its source, the user picks a sampling (or none), OK hands the
// source over and a worksheet loads it as the application does. Before that the page loaded another source
// with "Top 10", which must not reach this load.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>
#include <functional>

#include "cloud/cloud_app_manager_factory.h"
#include "core/common/sim_worker.h"
#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_local_file_conn_mgr.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_relational_conn_mgr.h"
#include "explorer/exp2_relational_conn_widget.h"
#include "explorer/exp2_s3_conn_mgr.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_tree_nav_widget_events.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "explorer/local_file_tree_nav_widget_mgr.h"
#include "explorer/tree_nav_widget_mgr.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "models/tvx_directory_tree_element.h"
#include "settle_jobs.h"
#include "source_page_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;
using namespace source_page_fixture;

namespace {

// Size of the "rows" source in its CSV, bucket and database forms. It must stay above 50, the size
// of the "other" source, because the waits below tell the two apart by row count.
constexpr int ROWS = 2000;

// Ids run from 1 upwards in the first column, so the data row at index r holds id r + 1. For two
// rows the text is "id,name", "1,n1", "2,n2", one per line.
QByteArray id_csv(int rows) {
  QByteArray out("id,name\n");
  for (int i = 1; i <= rows; ++i) out += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
  return out;
}

// Creates the missing parent folders first, as opening a file for writing does not make them. A
// failed QVERIFY returns from this helper alone; the caller goes on, with the failure already
// recorded.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The display name is what follows the last slash: "data/rows.csv" shows as "rows.csv", while the
// whole key stays the identity the page works with.
TVXDirectoryTreeElement::Ptr file_element(const QString& key) {
  return std::make_shared<TVXDirectoryTreeElement>(key.section(u'/', -1), key, QString(), 100, false, std::nullopt,
                                                   QList<TVXDirectoryTreeElement::Ptr>{}, true);
}

// What the user does with the sampling row: "" leaves it as shown, else the technique (and 10 rows).
void choose(SamplingSettingsWidget* panel, const QString& technique) {
  if (technique.isEmpty()) return;
  QComboBox* combo = panel->ui.sampling_technique_combobox;
  // findText gives -1 for a technique the row does not offer. That clears the selection, so the
  // comparison on the next line fails instead of the test going on with the previous choice.
  combo->setCurrentIndex(combo->findText(technique));
  QCOMPARE(combo->currentText(), technique);
  // "All" takes no count, so the field is left alone for it. For the others 10 is far below both
  // 50 and 2000, which makes a sampled load easy to tell from a full one.
  if (technique != SamplingSettings::ALL) panel->ui.read_rows_app_line_edit->setText(QStringLiteral("10"));
}

}  // namespace

// One worker and one set of sources are built once and then only read. Each data row builds its
// own page over them and takes it down again, so rows share the manager's worker list but no page
// state.
class TestExp2LoadRowCounts : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker worker;
  QWidget window;
  QWidget holder;
  // Registered as the factory's singleton in initTestCase and taken out again in cleanupTestCase.
  // Tests change its worker list, so a test that depends on when the worker arrives must set the
  // list itself.
  StandInCloudManager* manager = nullptr;
  QString local_dir;
  QString bucket = QStringLiteral("rows-bucket");

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    session_state_glbl();
    worker = tavrix_test::launch_local_worker(false);
    QVERIFY2(worker.ok(), qPrintable(worker.error));
    manager = new StandInCloudManager(&window);
    manager->nodes = {worker.node};
    CloudAppManagerFactory::set_singleton(manager);
    holder.resize(900, 700);
    holder.show();

    local_dir = tavrix_test::temp_dir(QStringLiteral("row-counts"));
    write(local_dir + "/rows.csv", id_csv(ROWS));
    write(local_dir + "/other.csv", id_csv(50));
    // The page reaches this same file as /home/ubuntu/data/rows.csv: the worker's home folder on
    // this machine plays the part of /home/ubuntu.
    write(worker.home + "/data/rows.csv", id_csv(ROWS));
    write(worker.home + "/data/other.csv", id_csv(50));
    // Below the buckets' root the first folder is the bucket and the rest is the key, so this file
    // is picked later as data/rows.csv.
    write(ObjectStore::buckets_root() + "/" + bucket + "/data/rows.csv", id_csv(ROWS));
    write(ObjectStore::buckets_root() + "/" + bucket + "/data/other.csv", id_csv(50));
    const QString name = QStringLiteral("rows-db");
    {
      // The connection and its query live in an inner block. Qt wants every copy of the connection
      // and every query on it gone before removeDatabase is called, otherwise it warns and the
      // queries stop working.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(worker.home + "/data/rows.db");
      QVERIFY(db.open());
      QSqlQuery q(db);
      QVERIFY(q.exec("CREATE TABLE t (id INTEGER, name TEXT)"));
      // One transaction around the inserts: without it SQLite commits each of the 2000 rows
      // separately, which is many times slower.
      QVERIFY(db.transaction());
      // Both marks in the text take the same value, so i = 7 inserts (7, 'n7'), matching the rows
      // of the CSV files.
      for (int i = 1; i <= ROWS; ++i) QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (%1, 'n%1')").arg(i)));
      QVERIFY(db.commit());
    }
    QSqlDatabase::removeDatabase(name);
  }

  void cleanupTestCase() {
    // Jobs are settled while the manager and the worker still exist; the two lines after this take
    // both away.
    tavrix_test::settle_jobs();
    CloudAppManagerFactory::set_singleton(nullptr);
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  void rows_loaded_match_the_source_data() {
    QTest::addColumn<QString>("source");     // local | worker | sql | s3
    QTest::addColumn<QString>("technique");  // "" leaves the row as the preview showed it
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first_id");  // 0: any
    // Four sources by five choices give 20 data rows, tagged for instance "sql Top".
    for (const char* source : {"local", "worker", "sql", "s3"}) {
      // A QByteArray, because the plus below has to join text: two plain character pointers cannot
      // be added.
      const QByteArray s(source);
      QTest::newRow(s + " default") << QString(s) << "" << ROWS << 1;
      QTest::newRow(s + " Top") << QString(s) << "Top" << 10 << 1;
      // The last ten ids of 1 to 2000 are 1991 to 2000, so the first loaded row must hold 2000 - 9
      // = 1991.
      QTest::newRow(s + " Bottom") << QString(s) << "Bottom" << 10 << ROWS - 9;
      QTest::newRow(s + " Random") << QString(s) << "Random" << 10 << 0;
      QTest::newRow(s + " All") << QString(s) << "All" << ROWS << 1;
    }
  }

  void rows_loaded_match_the_source() {
    QFETCH(QString, source);
    QFETCH(QString, technique);
    QFETCH(int, rows);
    QFETCH(int, first_id);

    // Held through the base type so that everything after the branches is the same for the four
    // sources. What differs is kept in two functions: how a source is picked and where the
    // sampling settings are read.
    std::unique_ptr<Exp2ConnMgr> page;
    std::function<void(const QString&)> pick;  // selects "other" or "rows" as the user does
    std::function<std::shared_ptr<SamplingSettings>()> shown;
    if (source == "local") {
      auto conn = std::make_shared<LocalFileConnection>(std::make_shared<LocalFileConnConf>());
      auto p = Exp2ConnMgr::create<Exp2LocalFileConnMgr>(conn, Explore2Task{}, &holder);
      auto* events = p->tree_nav_widget_mgr->tree_nav_widget->events.get();
      pick = [this, events](const QString& which) {
        events->on_nav_element_selected(file_element(local_dir + "/" + which + ".csv"));
      };
      // Taken before the move below empties p. The page object itself does not move, so the
      // pointer stays good for as long as the page lives.
      auto* raw = p.get();
      shown = [raw] { return raw->sampling_settings_widget_mgr->get_selected_sampling_settings(); };
      page = std::move(p);
    } else if (source == "worker") {
      auto conn = std::make_shared<NodeFileConnection>(worker.node);
      auto p = Exp2ConnMgr::create<Exp2WnFileConnMgr>(conn, Explore2Task{}, &holder, worker.node);
      auto* events = p->tree_nav_widget_mgr->tree_nav_widget->events.get();
      pick = [events](const QString& which) {
        events->on_nav_element_selected(file_element("/home/ubuntu/data/" + which + ".csv"));
      };
      auto* raw = p.get();
      shown = [raw] { return raw->sampling_settings_widget_mgr->get_selected_sampling_settings(); };
      page = std::move(p);
    } else if (source == "s3") {
      auto conf = std::make_shared<S3ConnConf>();
      conf->s3_bucket = bucket;
      conf->aws_access_key_id = QStringLiteral("AKIAROWCOUNTS");
      conf->aws_secret_access_key = QStringLiteral("secret");
      // Fits the keys picked below, which start with data/ as well.
      conf->default_prefix = QStringLiteral("data/");
      auto conn = std::make_shared<DefinedConnection>();
      conn->name = QStringLiteral("rows bucket");
      conn->region = worker.node->region();
      conn->conn_conf = conf;
      // The worker list comes in once the page is there, as the selector expects.
      manager->nodes.clear();
      auto p = Exp2ConnMgr::create<Exp2S3ConnMgr>(conn, Explore2Task{}, &holder);
      manager->set_nodes({worker.node}, worker.node->region());
      // Both must have come with set_nodes just above; the next line dereferences the navigation
      // manager.
      QVERIFY(p->node && p->tree_nav_widget_mgr);
      auto* events = p->tree_nav_widget_mgr->tree_nav_widget->events.get();
      pick = [events](const QString& which) {
        events->on_nav_element_selected(file_element("data/" + which + ".csv"));
      };
      auto* raw = p.get();
      shown = [raw] { return raw->sampling_settings_widget_mgr->get_selected_sampling_settings(); };
      page = std::move(p);
    } else {
      auto conf = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      // The worker's view of the database file that initTestCase wrote to data/rows.db below the
      // worker's home.
      conf->database_file = QStringLiteral("/home/ubuntu/data/rows.db");
      auto conn = std::make_shared<DefinedConnection>();
      conn->name = QStringLiteral("rows db");
      conn->region = worker.node->region();
      conn->conn_conf = conf;
      // The worker list comes in once the page is there, as the selector expects.
      manager->nodes.clear();
      auto p = Exp2ConnMgr::create<Exp2RelationalConnMgr>(conn, Explore2Task{}, &holder);
      manager->set_nodes({worker.node}, worker.node->region());
      QVERIFY(p->node && p->preview_widget_mgr);
      auto* raw = p.get();
      pick = [raw](const QString& which) {
        auto* nav = raw->relational_conn_widget()->relational_nav_widget();
        // The order clause fixes which rows come first and last, so Top must start at id 1 and
        // Bottom at 1991. The other query returns 50 rows, the same as other.csv.
        nav->ui->sql_query_text_edit->setPlainText(which == "rows" ? QStringLiteral("select * from t order by id")
                                                                   : QStringLiteral("select * from t where id <= 50"));
        nav->ui->run_query_button->click();
      };
      shown = [raw] { return raw->sampling_settings_widget_mgr->get_selected_sampling_settings(); };
      page = std::move(p);
    }
    page->conn_widget->show();
    QPushButton* ok = page->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Ok);
    // OK as the user presses it: shown and enabled (the panel's layout may not have sized it yet).
    auto press_ok = [&] {
      QVERIFY(ok->isVisibleTo(page->conn_widget) && ok->isEnabled());
      ok->click();
    };
    SamplingSettingsWidget* panel = page->conn_widget->sampling_settings_widget;
    // The row shows once a preview of the source shows more than `above` rows (a SQL preview of more rows than
    // it reads does not know the total).
    QAbstractItemView* table = page->conn_widget->preview_widget->ui->table_view;
    // The model is tested for null before its rows are counted, since the table may have none
    // until a preview arrives. Gives up after 30 seconds and returns false.
    auto previewed = [&](int above) {
      return tavrix_test::wait_until(
          [&] {
            return panel->isVisibleTo(page->conn_widget) && shown() && table->model() &&
                   table->model()->rowCount() > above;
          },
          30000);
    };

    // Another source first, loaded with "Top 10".
    pick(QStringLiteral("other"));
    QVERIFY(previewed(0));
    choose(panel, QStringLiteral("Top"));
    press_ok();
    QVERIFY(page->explore2_result);
    // Cleared so that the second OK has to produce its own result; otherwise the first one would
    // still be there and could be mistaken for it.
    page->explore2_result.reset();

    pick(QStringLiteral("rows"));
    // The first source has 50 rows and 50 > 50 is false, so a table still showing it cannot end
    // this wait. The preview of the second source must have arrived.
    QVERIFY(previewed(50));
    // With an empty technique nothing is touched here. A "Top 10" carried over from the first
    // source would then load 10 rows, and the count check below would expect 2000.
    choose(panel, technique);
    press_ok();
    auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
    QVERIFY(result && result->sampling_settings);

    // As a worksheet tab loads what the explorer handed over.
    auto wsm = WorksheetManager::create(result->node, *result->sampling_settings);
    const OPResult loaded = wsm->load(result->conn_conf, result->eng_conf);
    QVERIFY2(loaded.success, qPrintable(loaded.msg + " " + loaded.details));
    auto df = wsm->ws()->df();
    QVERIFY(df);
    QCOMPARE(df->row_count(), qint64(rows));
    if (first_id) {
      QCOMPARE(df->value_text(0, 0), QString::number(first_id));
    } else {
      QSet<QString> ids;
      for (qint64 r = 0; r < df->row_count(); ++r) ids << df->value_text(r, 0);
      // For Random the ids cannot be foretold, but ten rows must give ten different ids: a row
      // drawn twice would make the set smaller.
      QCOMPARE(ids.size(), rows);
    }
    // The worksheet's record says how its rows were taken.
    const SamplingSettings kept = wsm->ws()->sampling_settings_copy();
    if (technique.isEmpty() || technique == SamplingSettings::ALL) {
      // A total the preview did not know counts as 0 here, so this check holds for it whatever the
      // original count is.
      QVERIFY(wsm->ws()->original_row_count() >= kept.total_rows.value_or(0));
    } else {
      QCOMPARE(kept.technique(), SamplingTechnique_try_from_string(technique).value());
      if (source != "sql") QCOMPARE(kept.total_rows, std::optional<qint64>(ROWS));
    }
    // The worksheet and the page are told to close before jobs are settled, so their leftovers run
    // out here and not during the next data row. The page object itself goes when the function
    // returns.
    wsm->delete_();
    page->delete_async();
    tavrix_test::settle_jobs();
  }
  // The sampling row shows with the worker, before any query ran: a count typed there is what the load reads,
  // whatever the preview of the query finds.
  void a_read_count_typed_before_run_query_is_kept() {
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    conf->database_file = QStringLiteral("/home/ubuntu/data/rows.db");
    auto conn = std::make_shared<DefinedConnection>();
    conn->name = QStringLiteral("rows db");
    conn->region = worker.node->region();
    conn->conn_conf = conf;
    // The page has to start without a worker; set_nodes below then brings it in while the page is
    // up.
    manager->nodes.clear();
    auto page = Exp2ConnMgr::create<Exp2RelationalConnMgr>(conn, Explore2Task{}, &holder);
    manager->set_nodes({worker.node}, worker.node->region());
    QVERIFY(page->node && page->preview_widget_mgr);
    page->conn_widget->show();
    SamplingSettingsWidget* panel = page->conn_widget->sampling_settings_widget;
    QVERIFY(tavrix_test::wait_until([&] { return panel->isVisibleTo(page->conn_widget); }, 30000));
    // Chooses Top and types 10 while no query has run, so there are no preview figures yet that
    // the row could be filled from.
    choose(panel, QStringLiteral("Top"));
    auto* nav = page->relational_conn_widget()->relational_nav_widget();
    nav->ui->sql_query_text_edit->setPlainText(QStringLiteral("select * from t order by id"));
    nav->ui->run_query_button->click();
    QAbstractItemView* table = page->conn_widget->preview_widget->ui->table_view;
    // More than 50 rows in the table also shows that the typed 10 does not cut the preview short.
    QVERIFY(tavrix_test::wait_until([&] { return table->model() && table->model()->rowCount() > 50; }, 30000));
    // Gives late updates from the preview time to land first, so that the checks below would see
    // the typed count being overwritten.
    tavrix_test::settle_jobs();
    QVERIFY(panel->isVisibleTo(page->conn_widget));
    QCOMPARE(panel->ui.sampling_technique_combobox->currentText(), SamplingSettings::TOP);
    QCOMPARE(panel->ui.read_rows_app_line_edit->text(), QStringLiteral("10"));
    page->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Ok)->click();
    auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
    QVERIFY(result && result->sampling_settings);
    // The hand-over is checked apart from the load, so a failure tells whether the count got lost
    // in the page or in the worksheet.
    QCOMPARE(result->sampling_settings->sample_size_app, std::optional<qint64>(10));
    auto wsm = WorksheetManager::create(result->node, *result->sampling_settings);
    const OPResult loaded = wsm->load(result->conn_conf, result->eng_conf);
    QVERIFY2(loaded.success, qPrintable(loaded.msg + " " + loaded.details));
    QCOMPARE(wsm->ws()->df()->row_count(), qint64(10));
    wsm->delete_();
    page->delete_async();
    tavrix_test::settle_jobs();
  }
};

// The test class is declared in a source file, so the moc output for its Q_OBJECT has to be
// included below, after the class.
QTEST_MAIN(TestExp2LoadRowCounts)
#include "tst_exp2_load_row_counts.moc"
