#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/common/db_exact_values.h"
#include "core/common/db_servers.h"
#include "core/common/duckdb_file.h"
#include "core/common/no_secret_in_home.h"
#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

using tavrix_test::gone;

// The SQLite sample query of the explorer's SQL page, as it stands.
const QString SAMPLE_QUERY = QStringLiteral(
    "select artists.Name, albums.Title \nfrom artists, albums \nwhere artists.ArtistId = albums.ArtistId \n"
    "-- and Name ==  'Orvanta'\nLIMIT 1000");

}  // namespace

// Databases read and written by a simulated Cloud Worker.
class TestWorkerRelational : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  std::shared_ptr<WebsClient> client_;
  QString home_;
  QString local_db_;
  std::unique_ptr<tavrix_test::PostgresServer> pg_;
  std::unique_ptr<tavrix_test::MariaDbServer> my_;
  QList<qint64> server_pids_;

  std::shared_ptr<GetWSStateResponse> wait_idle() {
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client_));
          return st && !st->busy;
        },
        60000);
    return st;
  }
  std::shared_ptr<PreviewResponse> preview(const ConnConfPtr& conf) {
    return std::dynamic_pointer_cast<PreviewResponse>(api_manager_glbl().get_response(PreviewRequest(conf), client_));
  }
  std::shared_ptr<LoadWSResponse> load(const ConnConfPtr& conf) {
    return std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(conf, nullptr, SamplingSettings(), "ws-db", std::nullopt), client_));
  }
  // A local file copied into the worker's home at `node_path`.
  bool upload(const QString& local, const char* node_path) {
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    auto up = client_->send(UploadFileRequest(node_path, 0, bytes.size(), 1.7e9, true), 10000, bytes, "bytes");
    return up && up->op_result.success;
  }
  std::shared_ptr<RelationalConnConf> pg_conf() {
    auto c = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
    c->host = pg_->host;
    c->port = QString::number(pg_->port);
    c->user = pg_->user;
    c->password = pg_->password;
    c->database = pg_->database;
    return c;
  }
  std::shared_ptr<RelationalConnConf> server_conf(bool pg) {
    if (pg) return pg_conf();
    auto c = std::make_shared<RelationalConnConf>(TVXConn::MYSQL);
    c->host = my_->host;
    c->port = QString::number(my_->port);
    c->user = my_->user;
    c->password = my_->password;
    c->database = my_->database;
    return c;
  }
  // The server's own text of one column of the table of limits, row by row (NULL as "").
  QStringList server_column(bool pg, const QString& column) {
    auto c = server_conf(pg);
    QStringList out;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
                                                  QStringLiteral("server_column"));
      db.setHostName(c->host);
      db.setPort(c->port.toInt());
      db.setDatabaseName(c->database);
      db.setUserName(c->user);
      db.setPassword(c->password);
      if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(tavrix_test::server_text_sql(pg, QStringLiteral("exact_values"), column)))
          while (q.next()) out << (q.isNull(0) ? QString() : q.value(0).toString());
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("server_column"));
    return out;
  }

 private slots:
  void initTestCase() {
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    client_ = w.client;
    home_ = w.home;

    local_db_ = tavrix_test::temp_dir(QStringLiteral("worker-db")) + QStringLiteral("/chinook.db");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
      db.setDatabaseName(local_db_);
      QVERIFY(db.open());
      for (const char* s :
           {"CREATE TABLE artists (ArtistId INTEGER PRIMARY KEY, Name TEXT)",
            "INSERT INTO artists VALUES (1, 'AC/DC'), (2, 'Accept'), (3, 'Aerosmith'), (4, 'Alanis, \"M\"')",
            "CREATE TABLE albums (AlbumId INTEGER PRIMARY KEY, Title TEXT, ArtistId INTEGER)",
            "INSERT INTO albums VALUES (1, 'For Those About To Rock', 1), (2, 'Balls to the Wall', 2), "
            "(3, 'Restless and Wild', 2), (4, 'Let There Be Rock', 1), (5, 'Big Ones', 3), "
            "(6, 'Jagged Little Pill', 4)"})
        QVERIFY(QSqlQuery(db).exec(QString::fromUtf8(s)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    pg_ = std::make_unique<tavrix_test::PostgresServer>();
    if (pg_->running()) {
      server_pids_ << pg_->pid();
      for (const QString& s : tavrix_test::exact_table_sql(true, QStringLiteral("exact_values")))
        QVERIFY2(pg_->exec_sql(pg_->database, s), qPrintable(pg_->problem));
    }
    my_ = std::make_unique<tavrix_test::MariaDbServer>();
    if (my_->running()) {
      server_pids_ << my_->pid();
      for (const QString& s : tavrix_test::exact_table_sql(false, QStringLiteral("shop.exact_values")))
        QVERIFY2(my_->root_sql(s), qPrintable(my_->problem));
    }
  }
  void cleanupTestCase() {
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
    pg_.reset();
    my_.reset();
    for (qint64 pid : server_pids_) QVERIFY2(::kill(pid_t(pid), 0) != 0, "a database server is still running");
  }

  // A SQLite file uploaded into the home: previewed, loaded, sorted; the rows are sqlite3's answer sorted alike.
  void sqlite_file_in_the_home() {
    QVERIFY(upload(local_db_, "/home/ubuntu/data/chinook.db"));
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    conf->database_file = QStringLiteral("/home/ubuntu/data/chinook.db");
    conf->sql_query = SAMPLE_QUERY;

    auto pv = preview(conf);
    QVERIFY(pv);
    QVERIFY2(pv->op_result.success, qPrintable(pv->op_result.msgs_text()));
    auto csv = DataFrame::read_csv_text(pv->csv_str);
    QCOMPARE(csv->row_count(), 6);
    QCOMPARE(csv->columns(), (QStringList{"Name", "Title"}));
    QVERIFY(pv->csv_str.contains(QLatin1String("\"Alanis, \"\"M\"\"\"")));
    QVERIFY(pv->selection_stats);
    QCOMPARE(pv->selection_stats->sample_rows, 6);

    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    QCOMPARE(loaded->row_count, 6);
    const QJsonObject sort = Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"Title"}},
                                                             {StepParam::ASCENDING_LIST, QVariantList{true}}})
                                 .to_dict(SecretForm::CLEAR);
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort}, false), client_).success);
    auto st = wait_idle();
    QVERIFY(st && st->async_op_issues_json_list->isEmpty());
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    QStringList rows;
    for (qint64 r = 0; r < df->row_count(); ++r) rows << df->value_text(r, 0) + '|' + df->value_text(r, 1);

    QProcess sqlite3;
    sqlite3.start(QStringLiteral("sqlite3"), {home_ + "/data/chinook.db",
                                              QStringLiteral("SELECT * FROM (%1\n) ORDER BY Title").arg(SAMPLE_QUERY)});
    if (!sqlite3.waitForFinished(10000) || sqlite3.exitCode() != 0) QSKIP("sqlite3 not found (Debian package sqlite3)");
    QCOMPARE(rows, QString::fromUtf8(sqlite3.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));

    // The sorted rows exported into a new table of a SQLite file in the home.
    auto dest = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    dest->database_file = QStringLiteral("/home/ubuntu/data/out.db");
    dest->target_table_name = QStringLiteral("Sorted \"albums\"");
    QVERIFY(api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_).success);
    st = wait_idle();
    QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    sqlite3.start(QStringLiteral("sqlite3"), {home_ + "/data/out.db", "SELECT * FROM \"Sorted \"\"albums\"\"\""});
    QVERIFY(sqlite3.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(sqlite3.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), rows);

    // A missing file and a writing statement fail naming the database; the worksheet stays as it was.
    auto missing = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    missing->database_file = QStringLiteral("/home/ubuntu/data/none.db");
    auto bad = load(missing);
    QVERIFY(!bad->op_result.success);
    QVERIFY2(bad->op_result.msgs_text().contains(QLatin1String("/home/ubuntu/data/none.db")),
             qPrintable(bad->op_result.msgs_text()));
    auto deleting = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    deleting->sql_query = QStringLiteral("DELETE FROM artists");
    QVERIFY(!preview(deleting)->op_result.success);
    QCOMPARE(wait_idle()->row_count, 6);
    auto outside = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    outside->database_file = QStringLiteral("/etc/passwd");
    QVERIFY(!preview(outside)->op_result.success);
  }

  // A database read's own warning reaches the load's answer: here a DuckDB file's date beyond what a datetime
  // column holds, kept as text.
  void a_read_warning_reaches_the_load() {
    const QString local = tavrix_test::temp_dir(QStringLiteral("worker-db")) + QStringLiteral("/history.duckdb");
    QCOMPARE(tavrix_test::make_duckdb_file(local,
                                           "CREATE TABLE events AS SELECT * FROM (VALUES (1, DATE '1066-10-14'), "
                                           "(2, DATE '2024-02-29')) v(id, day)"),
             QString());
    QVERIFY(upload(local, "/home/ubuntu/data/history.duckdb"));
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::CUSTOM_DB);
    conf->connection_string = QStringLiteral("/home/ubuntu/data/history.duckdb");
    conf->sql_query = QStringLiteral("SELECT * FROM events ORDER BY id");
    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    QCOMPARE(loaded->row_count, 2);
    QVERIFY(loaded->op_result.warning);
    QVERIFY2(loaded->op_result.msgs_text().contains(
                 QLatin1String("The column \"day\" holds dates outside the range a datetime column holds "
                               "(1677-09-22 to 2262-04-11) and was kept as text.")),
             qPrintable(loaded->op_result.msgs_text()));
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    QCOMPARE(df->value_text(0, 1), QStringLiteral("1066-10-14"));
  }

  // The table of limits loaded on the worker: every column's cells reach the application as the server's own
  // text (microseconds, 64-bit limits, long decimals, NULLs), in the column's type.
  void values_keep_the_servers_text_data() {
    QTest::addColumn<bool>("pg");
    QTest::newRow("postgresql") << true;
    QTest::newRow("mysql") << false;
  }
  void values_keep_the_servers_text() {
    QFETCH(bool, pg);
    tavrix_test::DbServer& server = pg ? static_cast<tavrix_test::DbServer&>(*pg_) : *my_;
    if (!server.running()) QSKIP(qPrintable(server.problem));
    auto conf = server_conf(pg);
    conf->sql_query = QStringLiteral("SELECT * FROM exact_values ORDER BY id");
    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    int compared = 0;
    for (const tavrix_test::ExactColumn& c : tavrix_test::exact_columns()) {
      if (!(pg ? c.pg_type : c.my_type)) continue;
      const int col = df->column_index(QLatin1String(c.name));
      QVERIFY2(col >= 0, c.name);
      QCOMPARE(dtype_name(df->dtype(col)), QLatin1String(c.dtype));
      const QStringList want = server_column(pg, QLatin1String(c.name));
      QCOMPARE(df->row_count(), qint64(want.size()));
      QStringList got, expected;
      for (qint64 r = 0; r < df->row_count(); ++r) {
        got << tavrix_test::as_cell_text(df->value_text(r, col));
        expected << tavrix_test::as_cell_text(want[int(r)]);
      }
      QCOMPARE(got, expected);
      compared += int(want.size());
    }
    QVERIFY(compared >= 40);
  }

  // Exact decimals on the worker: sorted as numbers, doubled by a formula with every digit, as the server gives
  // them.
  void exact_decimals_sort_and_compute_data() {
    QTest::addColumn<bool>("pg");
    QTest::addColumn<QString>("column");
    QTest::newRow("postgresql numeric(18,4)") << true << "dec18_4";
    QTest::newRow("postgresql numeric") << true << "dec_wide";
    QTest::newRow("mysql DECIMAL(18,4)") << false << "dec18_4";
    QTest::newRow("mysql DECIMAL(20,2)") << false << "dec20_2";
  }
  void exact_decimals_sort_and_compute() {
    QFETCH(bool, pg);
    QFETCH(QString, column);
    tavrix_test::DbServer& server = pg ? static_cast<tavrix_test::DbServer&>(*pg_) : *my_;
    if (!server.running()) QSKIP(qPrintable(server.problem));
    auto conf = server_conf(pg);
    conf->sql_query = QStringLiteral("SELECT id, %1 FROM exact_values").arg(column);
    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    const QJsonObject sort = Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{column}},
                                                             {StepParam::ASCENDING_LIST, QVariantList{true}}})
                                 .to_dict(SecretForm::CLEAR);
    const QJsonObject formula =
        Step(StepType::RUN_FORMULA,
             StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                        {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[%1] * 2").arg(column)}})
            .to_dict(SecretForm::CLEAR);
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort, formula}, false), client_).success);
    auto st = wait_idle();
    QVERIFY2(st && st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    QCOMPARE(df->columns(), (QStringList{"id", column, "twice"}));
    // The application's sample marks them exact decimals: its checks take them as numbers.
    QCOMPARE(df->value_type_names().mid(1), (QStringList{"decimal", "decimal"}));
    QVERIFY(!LangText::formula_error(QStringLiteral("col[%1] * 2").arg(column), df->columns(), df->value_type_names()));
    QStringList got;
    for (qint64 r = 0; r < df->row_count(); ++r) {
      QStringList cells;
      for (int c = 0; c < 3; ++c) cells << (df->column(c).is_null(r) ? QString() : df->value_text(r, c));
      got << cells.join(QLatin1Char(','));
    }
    QStringList expected;
    {
      auto c = server_conf(pg);
      QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
                                                  QStringLiteral("sorted_column"));
      db.setHostName(c->host);
      db.setPort(c->port.toInt());
      db.setDatabaseName(c->database);
      db.setUserName(c->user);
      db.setPassword(c->password);
      QVERIFY(db.open());
      QSqlQuery q(db);
      const QString sql = pg ? QStringLiteral(
                                   "SELECT id::text, %1::text, (%1 * 2)::text FROM exact_values "
                                   "ORDER BY exact_values.%1 NULLS LAST")
                             : QStringLiteral(
                                   "SELECT CAST(id AS CHAR), CAST(%1 AS CHAR), CAST(%1 * 2 AS CHAR) FROM "
                                   "exact_values ORDER BY exact_values.%1 IS NULL, exact_values.%1");
      QVERIFY(q.exec(sql.arg(column)));
      while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 3; ++i) cells << (q.isNull(i) ? QString() : q.value(i).toString());
        expected << cells.join(QLatin1Char(','));
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sorted_column"));
    QCOMPARE(expected.size(), 5);
    QCOMPARE(got, expected);
  }

  // Extension kinds: no driver until the install script ran, then no server to reach.
  void extension_driver_simulation() {
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SNOWFLAKE);
    conf->host = QStringLiteral("acme.snowflake.example");
    conf->sql_query = QStringLiteral("SELECT 1");
    auto before = preview(conf);
    QVERIFY(!before->op_result.success);
    QVERIFY2(before->op_result.msgs_text().contains(
                 QLatin1String("NoSuchModuleError: No driver for Snowflake is installed on this Cloud Worker")),
             qPrintable(before->op_result.msgs_text()));
    QVERIFY(!load(conf)->op_result.msgs_text().contains(QLatin1String("reachable")));
    const OPResult ran = api_manager_glbl().get_op_result(
        RunScriptRequest("/home/ubuntu/tavrix/connectors/install_snowflake_driver.sh", false, true), client_);
    QVERIFY2(ran.success, qPrintable(ran.msgs_text()));
    auto after = preview(conf);
    QVERIFY(!after->op_result.success);
    QVERIFY2(
        after->op_result.msgs_text().contains(QLatin1String("No Snowflake server is reachable from this Cloud Worker")),
        qPrintable(after->op_result.msgs_text()));
    QVERIFY(!after->op_result.msgs_text().contains(QLatin1String("NoSuchModuleError")));
    // Another extension kind still has no driver.
    auto oracle = std::make_shared<RelationalConnConf>(TVXConn::ORACLE);
    oracle->sql_query = QStringLiteral("SELECT 1 FROM dual");
    QVERIFY(preview(oracle)->op_result.msgs_text().contains(QLatin1String("NoSuchModuleError")));
  }

  // 100,000 rows whose names hold capitals, blanks and quotes: loaded on the worker, exported to a new table so
  // named, appended once more; the new table holds the rows twice.
  void postgresql_load_export_append() {
    if (!pg_->running()) QSKIP(qPrintable(pg_->problem));
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "CREATE TABLE \"Sales \"\"2024\"\" Q1\" (\"Order Id\" bigint, \"Client \"\"Name\"\"\" text, "
                           "\"Amount\" numeric(12,2), \"At\" timestamp); "
                           "INSERT INTO \"Sales \"\"2024\"\" Q1\" SELECT i, CASE WHEN i % 5 = 0 THEN NULL ELSE "
                           "'Client ''' || i || ', \u00e9' END, i / 100.0, TIMESTAMP '2024-01-01 08:00' + i * "
                           "INTERVAL '1 second' FROM generate_series(1, 100000) AS i"),
             qPrintable(pg_->problem));
    auto src = pg_conf();
    src->target_table_name = QStringLiteral("Sales \"2024\" Q1");
    auto pv = preview(src);
    QVERIFY2(pv->op_result.success, qPrintable(pv->op_result.msgs_text()));
    QCOMPARE(pv->selection_stats->sample_rows, 1000);
    auto loaded = load(src);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    QCOMPARE(loaded->row_count, 100000);

    auto dest = pg_conf();
    dest->target_table_name = QStringLiteral("Sales \"2024\" Q1 copy");
    for (int i = 0; i < 2; ++i) {
      QVERIFY(api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_).success);
      auto st = wait_idle();
      QVERIFY(st);
      QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    }
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "DO $$ BEGIN IF (SELECT count(*) FROM \"Sales \"\"2024\"\" Q1 copy\") <> 200000 OR "
                           "EXISTS (SELECT * FROM \"Sales \"\"2024\"\" Q1 copy\" EXCEPT ALL "
                           "SELECT \"Order Id\", \"Client \"\"Name\"\"\", \"Amount\"::double precision, \"At\" "
                           "FROM (SELECT * FROM \"Sales \"\"2024\"\" Q1\" UNION ALL "
                           "SELECT * FROM \"Sales \"\"2024\"\" Q1\") b) THEN RAISE EXCEPTION 'rows differ'; "
                           "END IF; END $$"),
             qPrintable(pg_->problem));

    // A wrong password fails naming host, port and user, never the password; the worksheet stays.
    auto wrong = pg_conf();
    wrong->password = QStringLiteral("Not-The-Password-91");
    wrong->sql_query = QStringLiteral("SELECT 1");
    auto bad = load(wrong);
    QVERIFY(!bad->op_result.success);
    const QString text = bad->op_result.msgs_text() + bad->op_result.details;
    QVERIFY2(text.contains(QStringLiteral("127.0.0.1:%1").arg(pg_->port)) && text.contains(pg_->user),
             qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("Not-The-Password-91")));
    QCOMPARE(wait_idle()->row_count, 100000);
    // The password reached the worker but no file of the application's or the worker's folders.
    const QString home = qEnvironmentVariable("TAVRIX_HOME");
    if (!home.isEmpty()) QCOMPARE(tavrix_test::files_holding(home, pg_->password.toUtf8()), QStringList());
  }
};

QTEST_GUILESS_MAIN(TestWorkerRelational)
#include "tst_worker_relational.moc"
