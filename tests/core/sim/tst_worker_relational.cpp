/*
 * Drives one simulated Cloud Worker through API requests and checks what it reads from and writes
 * to SQLite, DuckDB, PostgreSQL and MariaDB. The fixture starts the worker and both servers once,
 * and the tests share them, so the worksheet a load leaves behind stays until another load
 * succeeds. A typical test builds a connection, loads it, runs steps or an export, waits until the
 * worker is idle, and then compares the sheet or the written data with what the database itself
 * answers. Exports and steps finish after their request is answered, so their errors are read from
 * the worker's state once it is idle. Tests that need a server skip themselves when it is not
 * running.
 */
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

#include "core/common/db_exact_values.h"
#include "core/common/db_servers.h"
#include "core/common/duckdb_file.h"
#include "core/common/no_secret_in_home.h"
#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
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
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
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

// The bytes of the bytes table's rows by id, as hex ("" empty, "NULL" missing): a zero byte and bytes no UTF-8
// text holds, an empty value, a missing one, every byte value once, and a broken UTF-8 sequence.
QStringList bytes_rows() {
  // The loop counts in int because a char could not reach 256 and the loop would not end. The 256
  // bytes become 512 hex digits in row 4.
  QByteArray every;
  for (int b = 0; b < 256; ++b) every += char(b);
  // Each entry is "id|HEX", split again at the bar by the fixture and by the checks. The digits
  // are upper case because the read-back queries return upper-case hex and the comparison is by
  // text. "2|" yields an empty hex part, which must stay distinct from the word NULL in row 3.
  return {"1|00FF41", "2|", "3|NULL", "4|" + QString::fromLatin1(every.toHex().toUpper()), "5|C328E282A0FE"};
}

}  // namespace

// Databases read and written by a simulated Cloud Worker.
class TestWorkerRelational : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  // The one connection to the worker that the requests go through. It has to be released before
  // the workers are stopped in cleanupTestCase.
  std::shared_ptr<WebsClient> client_;
  // The local folder that stands behind the worker's /home/ubuntu. Tests put files here directly
  // or read results from here, while requests name the same files by their /home/ubuntu path.
  QString home_;
  QString local_db_;
  // Both server objects exist after initTestCase even when a server could not be started. Tests
  // therefore ask running() first and use the object's problem text as the reason to skip.
  std::unique_ptr<tavrix_test::PostgresServer> pg_;
  std::unique_ptr<tavrix_test::MariaDbServer> my_;
  // Process ids noted while the servers run, because the server objects are already destroyed when
  // cleanupTestCase checks that the processes have ended.
  QList<qint64> server_pids_;

  // Polls the worker's state until it is no longer busy, for at most 60 seconds. The result of the
  // wait itself is dropped: what comes back is the last state polled, which is null if no matching
  // response arrived and may still be busy after a timeout. Exports and steps need this call
  // before their issues or rows are read.
  std::shared_ptr<GetWSStateResponse> wait_idle() {
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          // The cast yields null for a response of another type, and the condition below then
          // counts as not idle, so polling goes on.
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client_));
          return st && !st->busy;
        },
        60000);
    return st;
  }
  // Asks for a preview of the connection's data. Tests use it to check a connection without
  // replacing the worksheet. A response of another type comes back as null.
  std::shared_ptr<PreviewResponse> preview(const ConnConfPtr& conf) {
    return std::dynamic_pointer_cast<PreviewResponse>(api_manager_glbl().get_response(PreviewRequest(conf), client_));
  }
  // Replaces the worker's worksheet with the rows of the given connection, using default sampling
  // settings. It serves both database connections and saved worksheet files. A failed load must
  // leave the former worksheet in place, which several tests check through the row count.
  std::shared_ptr<LoadWSResponse> load(const ConnConfPtr& conf) {
    return std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(conf, nullptr, SamplingSettings(), "ws-db", std::nullopt), client_));
  }
  // A local file copied into the worker's home at `node_path`.
  bool upload(const QString& local, const char* node_path) {
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // The request states the file's size and the bytes travel with it in the same message. No
    // answer within 10 seconds, or an answer without success, makes the upload return false.
    auto up = client_->send(UploadFileRequest(node_path, 0, bytes.size(), 1.7e9, true), 10000, bytes, "bytes");
    return up && up->op_result.success;
  }
  // Builds a new object on each call, so a test can set a query, a target table or a wrong
  // password on it without changing the connection another step uses.
  std::shared_ptr<RelationalConnConf> pg_conf() {
    auto c = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
    c->host = pg_->host;
    c->port = QString::number(pg_->port);
    c->user = pg_->user;
    c->password = pg_->password;
    c->database = pg_->database;
    return c;
  }
  // Picks the connection by server: true gives PostgreSQL, false gives the MariaDB server through
  // the MYSQL kind. The result is a fresh object here too, and needs no running server to be
  // built.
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
      // The connection lives in its own block because Qt wants every QSqlDatabase and QSqlQuery
      // that uses a connection destroyed before removeDatabase is called with its name.
      QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
                                                  QStringLiteral("server_column"));
      db.setHostName(c->host);
      db.setPort(c->port.toInt());
      db.setDatabaseName(c->database);
      db.setUserName(c->user);
      db.setPassword(c->password);
      // A failed open or query leaves the list empty instead of stopping the test here. The caller
      // notices it when it compares the number of rows.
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
  // QtTest runs this once before the first test. A failed check here keeps the tests from running,
  // but a server that is not running is no failure: its tables are just not made.
  void initTestCase() {
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    client_ = w.client;
    home_ = w.home;

    // This database is built outside the worker's home on purpose, so that the SQLite test has to
    // bring it in through an upload.
    local_db_ = tavrix_test::temp_dir(QStringLiteral("worker-db")) + QStringLiteral("/chinook.db");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
      db.setDatabaseName(local_db_);
      QVERIFY(db.open());
      // The sample query joins these to six rows: artists 1 and 2 have two albums each, 3 and 4
      // have one each. The fourth name holds a comma and double quotes so that the preview's CSV
      // has to quote it.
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
      // The pid is read now, while the server is up; the check at the end has no server object
      // left to ask.
      server_pids_ << pg_->pid();
      for (const QString& s : tavrix_test::exact_table_sql(true, QStringLiteral("exact_values")))
        QVERIFY2(pg_->exec_sql(pg_->database, s), qPrintable(pg_->problem));
      QVERIFY2(pg_->exec_sql(pg_->database, "CREATE TABLE bytes_values (id integer, v bytea)"),
               qPrintable(pg_->problem));
      for (const QString& row : bytes_rows()) {
        // Everything after the first bar: "1|00FF41" gives 00FF41, "2|" gives an empty text and
        // "3|NULL" gives NULL.
        const QString hex = row.section(QLatin1Char('|'), 1);
        // Row 1 becomes '\x00FF41'::bytea and row 2 becomes '\x'::bytea, a value of zero bytes.
        // NULL goes in without quotes, as the keyword. Both placeholders are filled by one arg
        // call, so inserted text is not searched for placeholders again.
        QVERIFY2(pg_->exec_sql(pg_->database, QStringLiteral("INSERT INTO bytes_values VALUES (%1, %2)")
                                                  .arg(row.section(QLatin1Char('|'), 0, 0),
                                                       hex == QLatin1String("NULL") ? hex : "'\\x" + hex + "'::bytea")),
                 qPrintable(pg_->problem));
      }
    }
    my_ = std::make_unique<tavrix_test::MariaDbServer>();
    if (my_->running()) {
      server_pids_ << my_->pid();
      // The table names carry the schema shop because these statements run as root through
      // root_sql, not through the connection the tests read with.
      for (const QString& s : tavrix_test::exact_table_sql(false, QStringLiteral("shop.exact_values")))
        QVERIFY2(my_->root_sql(s), qPrintable(my_->problem));
      QVERIFY2(my_->root_sql("CREATE TABLE shop.bytes_values (id INT, v LONGBLOB)"), qPrintable(my_->problem));
      for (const QString& row : bytes_rows()) {
        const QString hex = row.section(QLatin1Char('|'), 1);
        // MariaDB's hex literal does the same job here: x'00FF41' holds three bytes and x'' none,
        // while NULL stays a bare keyword.
        QVERIFY2(my_->root_sql(QStringLiteral("INSERT INTO shop.bytes_values VALUES (%1, %2)")
                                   .arg(row.section(QLatin1Char('|'), 0, 0),
                                        hex == QLatin1String("NULL") ? hex : "x'" + hex + "'")),
                 qPrintable(my_->problem));
      }
    }
  }
  // The order matters: the client goes first, then the workers that may hold connections to the
  // servers, then the servers. Only after that can the recorded pids show whether a process was
  // left behind.
  void cleanupTestCase() {
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
    pg_.reset();
    my_.reset();
    // Signal 0 delivers nothing and only asks whether the process can be signalled. A result of 0
    // would mean the process still exists.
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
    // CSV quoting wraps the field in quotes and doubles the inner ones, so Alanis, "M" must arrive
    // as "Alanis, ""M""".
    QVERIFY(pv->csv_str.contains(QLatin1String("\"Alanis, \"\"M\"\"\"")));
    QVERIFY(pv->selection_stats);
    QCOMPARE(pv->selection_stats->sample_rows, 6);

    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    QCOMPARE(loaded->row_count, 6);
    // Steps are sent as JSON, so the test builds a real Step and lets it serialize itself rather
    // than writing the keys by hand.
    const QJsonObject sort = Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"Title"}},
                                                             {StepParam::ASCENDING_LIST, QVariantList{true}}})
                                 .to_dict(SecretForm::CLEAR);
    // Success here means the worker took the request. Whether the sort itself worked shows only in
    // the issue list after wait_idle, and the rows must not be fetched before that.
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort}, false), client_).success);
    auto st = wait_idle();
    QVERIFY(st && st->async_op_issues_json_list->isEmpty());
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    QStringList rows;
    // The bar matches the separator the sqlite3 tool puts between columns by default, so the lines
    // can be compared as they are.
    for (qint64 r = 0; r < df->row_count(); ++r) rows << df->value_text(r, 0) + '|' + df->value_text(r, 1);

    // The same query is run by the sqlite3 tool on the uploaded file, which gives an answer that
    // did not pass through the worker. The line break before the closing bracket keeps the bracket
    // out of any comment on the query's last line.
    QProcess sqlite3;
    sqlite3.start(QStringLiteral("sqlite3"), {home_ + "/data/chinook.db",
                                              QStringLiteral("SELECT * FROM (%1\n) ORDER BY Title").arg(SAMPLE_QUERY)});
    // Everything below also needs the sqlite3 tool, so without it the test ends here as skipped,
    // after the preview, load and sort checks have run.
    if (!sqlite3.waitForFinished(10000) || sqlite3.exitCode() != 0) QSKIP("sqlite3 not found (Debian package sqlite3)");
    QCOMPARE(rows, QString::fromUtf8(sqlite3.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));

    // The sorted rows exported into a new table of a SQLite file in the home.
    auto dest = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    dest->database_file = QStringLiteral("/home/ubuntu/data/out.db");
    // The raw name contains double quotes, so the export has to quote it itself. In the SQL
    // further down the same name is written with each inner quote doubled.
    dest->target_table_name = QStringLiteral("Sorted \"albums\"");
    QVERIFY(api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_).success);
    st = wait_idle();
    QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    // The query has no ORDER BY, so the comparison covers the order in which the export inserted
    // the rows as well as their values.
    sqlite3.start(QStringLiteral("sqlite3"), {home_ + "/data/out.db", "SELECT * FROM \"Sorted \"\"albums\"\"\""});
    QVERIFY(sqlite3.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(sqlite3.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), rows);

    // A missing file and a writing statement fail naming the database; the worksheet stays as it was.
    auto missing = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    // Works on a clone, so the good connection stays usable for the next two cases.
    missing->database_file = QStringLiteral("/home/ubuntu/data/none.db");
    auto bad = load(missing);
    QVERIFY(!bad->op_result.success);
    QVERIFY2(bad->op_result.msgs_text().contains(QLatin1String("/home/ubuntu/data/none.db")),
             qPrintable(bad->op_result.msgs_text()));
    auto deleting = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    deleting->sql_query = QStringLiteral("DELETE FROM artists");
    QVERIFY(!preview(deleting)->op_result.success);
    // Still the six rows of the earlier load: neither the failed load nor the refused preview
    // changed the worksheet.
    QCOMPARE(wait_idle()->row_count, 6);
    auto outside = std::dynamic_pointer_cast<RelationalConnConf>(conf->clone());
    outside->database_file = QStringLiteral("/etc/passwd");
    QVERIFY(!preview(outside)->op_result.success);
  }

  // A database read's own warning reaches the load's answer: here a DuckDB file's date beyond what a datetime
  // column holds, kept as text.
  void a_read_warning_reaches_the_load() {
    const QString local = tavrix_test::temp_dir(QStringLiteral("worker-db")) + QStringLiteral("/history.duckdb");
    // The helper returns an empty text on success and otherwise the problem, which QCOMPARE then
    // prints. One date lies before the lower bound of 1677-09-22 and the other well inside the
    // range, so a single date out of range is enough to turn the whole column into text.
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
    // The load succeeds and carries a warning at the same time, so checking success alone would
    // not show that the column changed its type.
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
    // The cast gives both branches the common base type, so the reference binds to the chosen
    // server itself and the checks below need no second case.
    tavrix_test::DbServer& server = pg ? static_cast<tavrix_test::DbServer&>(*pg_) : *my_;
    if (!server.running()) QSKIP(qPrintable(server.problem));
    auto conf = server_conf(pg);
    // Rows are matched with the server's list by position, so the order is fixed by id.
    conf->sql_query = QStringLiteral("SELECT * FROM exact_values ORDER BY id");
    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
    QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
    int compared = 0;
    for (const tavrix_test::ExactColumn& c : tavrix_test::exact_columns()) {
      // A column without a type for this server is not in its table and is passed over.
      if (!(pg ? c.pg_type : c.my_type)) continue;
      const int col = df->column_index(QLatin1String(c.name));
      QVERIFY2(col >= 0, c.name);
      QCOMPARE(dtype_name(df->dtype(col)), QLatin1String(c.dtype));
      const QStringList want = server_column(pg, QLatin1String(c.name));
      // This check has to come before the loop below, which indexes the server's list by the
      // sheet's row number. It also catches a server_column call that could not connect, since
      // that returns no rows.
      QCOMPARE(df->row_count(), qint64(want.size()));
      QStringList got, expected;
      for (qint64 r = 0; r < df->row_count(); ++r) {
        // Both sides go through the same conversion, so differences in notation that it evens out
        // do not count as differences in value.
        got << tavrix_test::as_cell_text(df->value_text(r, col));
        expected << tavrix_test::as_cell_text(want[int(r)]);
      }
      QCOMPARE(got, expected);
      compared += int(want.size());
    }
    // Guards against a pass that compared nothing, for instance if the column list were empty or
    // every column were skipped.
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
    // There is no ORDER BY here: the order checked below must come from the worker's sort step,
    // not from the server.
    conf->sql_query = QStringLiteral("SELECT id, %1 FROM exact_values").arg(column);
    auto loaded = load(conf);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    const QJsonObject sort = Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{column}},
                                                             {StepParam::ASCENDING_LIST, QVariantList{true}}})
                                 .to_dict(SecretForm::CLEAR);
    // For dec18_4 the expression reads col[dec18_4] * 2, and its result is appended as a third
    // column named twice.
    const QJsonObject formula =
        Step(StepType::RUN_FORMULA,
             StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                        {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[%1] * 2").arg(column)}})
            .to_dict(SecretForm::CLEAR);
    // Both steps go in one request and run in list order, so the formula works on the sorted rows
    // and a single wait covers both.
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
      // A missing value becomes an empty text here and in the server's rows below, so a row with a
      // NULL decimal reads like "3,," on both sides.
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
      // The server sorts and doubles the values itself, and text casts keep every digit. ORDER BY
      // names the table because in PostgreSQL the bare name would mean the output column, which is
      // text and would put 10 before 9. NULLs go last, through NULLS LAST or, in MariaDB, by
      // sorting on IS NULL first, where 0 comes before 1.
      const QString sql = pg ? QStringLiteral(
                                   "SELECT id::text, %1::text, (%1 * 2)::text FROM exact_values "
                                   "ORDER BY exact_values.%1 NULLS LAST")
                             : QStringLiteral(
                                   "SELECT CAST(id AS CHAR), CAST(%1 AS CHAR), CAST(%1 * 2 AS CHAR) FROM "
                                   "exact_values ORDER BY exact_values.%1 IS NULL, exact_values.%1");
      // arg replaces every %1 in the statement, so the one call fills the column name in all its
      // places.
      QVERIFY(q.exec(sql.arg(column)));
      while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 3; ++i) cells << (q.isNull(i) ? QString() : q.value(i).toString());
        expected << cells.join(QLatin1Char(','));
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sorted_column"));
    // Pins the number of rows, so two empty lists cannot pass as equal.
    QCOMPARE(expected.size(), 5);
    QCOMPARE(got, expected);
  }

  // A bytes column of each server loaded on the worker shows as base64 and Export Data writes it as bytes, byte
  // for byte, into a Parquet file, a new table of each server and a new SQLite table, and appends to that table so:
  // zero bytes and bytes that are no UTF-8 text kept, an empty value apart from a missing one.
  void bytes_exported_as_bytes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");   // the written column's type
    QTest::addColumn<bool>("sorted");    // rows sorted by id, last first, before the export
    QTest::addColumn<bool>("reopened");  // the worksheet saved with its rows and opened again before the export
    // Each target comes with the type its own catalog reports for a bytes column, which the test
    // compares as text, including upper and lower case.
    const QList<QPair<QString, QString>> targets = {
        {"parquet", "BLOB"}, {"postgresql", "bytea"}, {"mysql", "longblob"}, {"sqlite", "BLOB"}};
    // Every source is paired with every target, 4 x 4 = 16 rows, all unsorted and not reopened.
    // The five rows added after this loop cover the sorted and reopened cases.
    for (const auto& [source, from] : QList<QPair<QString, QString>>{
             {"postgresql", "bytea"}, {"mysql", "LONGBLOB"}, {"sqlite", "BLOB"}, {"duckdb", "BLOB"}})
      for (const auto& [target, type] : targets)
        QTest::addRow("%s %s -> %s", qPrintable(source), qPrintable(from), qPrintable(target))
            << source << target << type << false << false;
    // Steps that keep the column keep its bytes.
    QTest::newRow("postgresql bytea, sorted -> parquet") << "postgresql"
                                                         << "parquet"
                                                         << "BLOB" << true << false;
    QTest::newRow("mysql LONGBLOB, sorted -> sqlite") << "mysql"
                                                      << "sqlite"
                                                      << "BLOB" << true << false;
    // A saved worksheet's rows keep their bytes' mark.
    QTest::newRow("sqlite BLOB, reopened -> parquet") << "sqlite"
                                                      << "parquet"
                                                      << "BLOB" << false << true;
    QTest::newRow("duckdb BLOB, sorted, reopened -> sqlite") << "duckdb"
                                                             << "sqlite"
                                                             << "BLOB" << true << true;
    QTest::newRow("postgresql bytea, reopened -> mysql") << "postgresql"
                                                         << "mysql"
                                                         << "longblob" << false << true;
  }
  void bytes_exported_as_bytes() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(bool, sorted);
    QFETCH(bool, reopened);
    // A server can be the source or the target, so both ends are checked before any work is done.
    for (const QString& s : {source, target}) {
      if (s == QLatin1String("postgresql") && !pg_->running()) QSKIP(qPrintable(pg_->problem));
      if (s == QLatin1String("mysql") && !my_->running()) QSKIP(qPrintable(my_->problem));
    }
    std::shared_ptr<RelationalConnConf> src;
    if (source == QLatin1String("sqlite")) {
      // A SQLite file in the worker's home holding the rows as blobs.
      const QString file = home_ + QStringLiteral("/data/bytes_source.db");
      QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
      // The file is made by the first data row that reads from SQLite and reused by the later
      // ones. Creating the table again in the same file would fail.
      if (!QFileInfo::exists(file)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bytes_source"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE bytes_values (id INTEGER, v BLOB)")));
        for (const QString& row : bytes_rows()) {
          const QString hex = row.section(QLatin1Char('|'), 1);
          QVERIFY(QSqlQuery(db).exec(
              QStringLiteral("INSERT INTO bytes_values VALUES (%1, %2)")
                  .arg(row.section(QLatin1Char('|'), 0, 0), hex == QLatin1String("NULL") ? hex : "X'" + hex + "'")));
        }
        db.close();
      }
      // Placed after the block so that the connection object is gone by then. When the file was
      // already there, no connection of this name exists and the call does nothing.
      QSqlDatabase::removeDatabase(QStringLiteral("bytes_source"));
      src = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      src->database_file = QStringLiteral("/home/ubuntu/data/bytes_source.db");
    } else if (source == QLatin1String("duckdb")) {
      // A DuckDB file in the worker's home holding the rows as BLOB values.
      const QString file = home_ + QStringLiteral("/data/bytes_source.duckdb");
      QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
      if (!QFileInfo::exists(file)) {
        QStringList values;
        for (const QString& row : bytes_rows()) {
          const QString hex = row.section(QLatin1Char('|'), 1);
          // unhex turns 00FF41 into three bytes and an empty text into an empty value, while NULL
          // is passed on as the keyword.
          values << QStringLiteral("(%1, %2)")
                        .arg(row.section(QLatin1Char('|'), 0, 0),
                             hex == QLatin1String("NULL") ? "NULL" : "unhex('" + hex + "')");
        }
        const QString made = tavrix_test::make_duckdb_file(
            file, QStringLiteral("CREATE TABLE bytes_values (id INTEGER, v BLOB); INSERT INTO bytes_values VALUES %1")
                      .arg(values.join(QStringLiteral(", ")))
                      .toUtf8()
                      .constData());
        QVERIFY2(made.isEmpty(), qPrintable(made));
      }
      src = std::make_shared<RelationalConnConf>(TVXConn::CUSTOM_DB);
      src->connection_string = QStringLiteral("/home/ubuntu/data/bytes_source.duckdb");
    } else {
      src = server_conf(source == QLatin1String("postgresql"));
    }
    // Sorted by id so that the loaded rows start in the same order as bytes_rows().
    src->sql_query = QStringLiteral("SELECT id, v FROM bytes_values ORDER BY id");
    auto loaded = load(src);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    // The rows in the sheet's order; what was written is read back by id.
    const QStringList want = bytes_rows();
    // Two orders are kept: sheet follows the worksheet and is reversed by the sort, while want
    // stays ordered by id because the written data is read back by id.
    QStringList sheet = want;
    if (sorted) {
      // A descending sort puts ids 5 to 1 in the sheet, which is why the expected list is reversed
      // below.
      const QJsonObject sort = Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"id"}},
                                                               {StepParam::ASCENDING_LIST, QVariantList{false}}})
                                   .to_dict(SecretForm::CLEAR);
      QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort}, false), client_).success);
      auto st = wait_idle();
      QVERIFY2(st && st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
      std::reverse(sheet.begin(), sheet.end());
    }
    if (reopened) {
      // The data tag holds blanks, commas and arrows, so its hash in hex is used to give each data
      // row its own plain file name.
      const QString saved_at = QStringLiteral("/home/ubuntu/out/bytes_%1.tvxw")
                                   .arg(qHash(QString::fromLatin1(QTest::currentDataTag())), 0, 16);
      const OPResult saved =
          api_manager_glbl().get_op_result(SaveWSRequest(saved_at, true, "ALL", std::nullopt), client_);
      QVERIFY2(saved.success, qPrintable(saved.msgs_text()));
      // The saved worksheet replaces the one loaded from the database, so the export below works
      // on rows that came out of the file.
      auto again = load(std::make_shared<NodeFileConnConf>(saved_at));
      QVERIFY(again);
      QVERIFY2(again->op_result.success, qPrintable(again->op_result.msgs_text()));
      QVERIFY(wait_idle());
    }
    {
      // The grid's text of each value: its base64, empty for an empty value; a missing value stays missing.
      auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), 1000));
      QVERIFY2(dr.success, qPrintable(dr.msgs_text()));
      QCOMPARE(df->row_count(), qint64(sheet.size()));
      for (qint64 r = 0; r < df->row_count(); ++r) {
        QCOMPARE(df->value_text(r, 0), sheet[int(r)].section(QLatin1Char('|'), 0, 0));
        const QString hex = sheet[int(r)].section(QLatin1Char('|'), 1);
        // Only row 3 may be missing. Row 2 has an empty text as well, so without this check an
        // empty value turned into a missing one would go unnoticed.
        QCOMPARE(df->column(1).is_null(r), hex == QLatin1String("NULL"));
        // For example, hex 00FF41 must show as AP9B.
        if (hex != QLatin1String("NULL"))
          QCOMPARE(df->value_text(r, 1), QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64()));
      }
    }

    // The tag's hash makes the target table and file names differ between data rows, so the first
    // export of each row meets a table that does not exist yet.
    const QString tag = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())), 16);
    const QString table = QStringLiteral("bytes_from_%1").arg(tag);
    const QString node_file =
        QStringLiteral("/home/ubuntu/data/bytes_%1.%2")
            .arg(tag, target == QLatin1String("parquet") ? QStringLiteral("parquet") : QStringLiteral("db"));
    ConnConfPtr dest;
    if (target == QLatin1String("parquet")) {
      dest = std::make_shared<NodeFileConnConf>(node_file);
    } else if (target == QLatin1String("sqlite")) {
      // A new SQLite file goes into a folder that is there.
      QVERIFY(QDir().mkpath(home_ + QStringLiteral("/data")));
      auto c = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      c->database_file = node_file;
      c->target_table_name = table;
      dest = c;
    } else {
      auto c = server_conf(target == QLatin1String("postgresql"));
      c->target_table_name = table;
      dest = c;
    }
    // A table is written twice: made, then appended to, its bytes column taking bytes again.
    const bool into_table = target != QLatin1String("parquet");
    for (int i = 0; i < (into_table ? 2 : 1); ++i) {
      const OPResult asked = api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_);
      QVERIFY2(asked.success, qPrintable(asked.msgs_text()));
      auto st = wait_idle();
      QVERIFY(st);
      QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    }
    QStringList back;
    // The read-back is ordered by id, so the two copies of a table's row stand side by side:
    // "1|00FF41" twice, then "2|" twice, and so on. A Parquet file is written once and holds each
    // row once.
    for (const QString& row : want) back << row << (into_table ? QStringList{row} : QStringList{});

    // Each row as "id|HEX" ("NULL" for a missing value) and the column's type, read back from what was written.
    QStringList got;
    QString written_type;
    // Swaps the worker's /home/ubuntu prefix for the local folder: /home/ubuntu/data/x.db becomes
    // home_ followed by /data/x.db.
    const QString real = home_ + node_file.mid(QStringLiteral("/home/ubuntu").size());
    if (target == QLatin1String("parquet")) {
      // The Parquet file is read by the engine inside the test process, not by the worker. The
      // CASE keeps a missing value apart from an empty one, whose hex is an empty text.
      auto& con = engine::Engine::instance().thread_connection();
      engine::QueryResult r = con.query(
          QStringLiteral("SELECT id, typeof(v), CASE WHEN v IS NULL THEN 'NULL' ELSE hex(v) END FROM read_parquet(%1) "
                         "ORDER BY id")
              .arg(engine::quote_literal(real)));
      auto f = engine::result_to_frame(r);
      for (qint64 i = 0; i < f->row_count(); ++i) {
        got << f->value_text(i, 0) + QLatin1Char('|') + f->value_text(i, 2);
        // typeof gives the column's type again on each row, so whichever row is read last supplies
        // it.
        written_type = f->value_text(i, 1);
      }
    } else {
      const QString name = QStringLiteral("bytes_back");
      {
        QSqlDatabase db;
        QString type_sql, rows_sql;
        if (target == QLatin1String("sqlite")) {
          db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
          db.setDatabaseName(real);
          type_sql = QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = 'v'").arg(table);
          // SQLite stores a type per value, so the declared column type alone proves little. A
          // value that is not a blob comes back with its type in front, such as text:AP9B, and
          // cannot match the expected hex. The %1 stays open until the query is run.
          rows_sql = QStringLiteral(
              "SELECT id, CASE WHEN v IS NULL THEN 'NULL' WHEN typeof(v) = 'blob' THEN hex(v) "
              "ELSE typeof(v) || ':' || v END FROM %1 ORDER BY id");
        } else {
          const bool to_pg = target == QLatin1String("postgresql");
          auto c = server_conf(to_pg);
          db = QSqlDatabase::addDatabase(to_pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"), name);
          db.setHostName(c->host);
          db.setPort(c->port.toInt());
          db.setDatabaseName(c->database);
          db.setUserName(c->user);
          db.setPassword(c->password);
          type_sql = QStringLiteral(
                         "SELECT data_type FROM information_schema.columns WHERE table_name = '%1' AND "
                         "column_name = 'v'")
                         .arg(table);
          // PostgreSQL's encode returns lower-case digits and needs upper to match the expected
          // rows, while MariaDB's hex is already upper case.
          rows_sql = to_pg ? QStringLiteral(
                                 "SELECT id, CASE WHEN v IS NULL THEN 'NULL' ELSE upper(encode(v::bytea, "
                                 "'hex')) END FROM %1 ORDER BY id")
                           : QStringLiteral(
                                 "SELECT id, CASE WHEN v IS NULL THEN 'NULL' ELSE hex(v) END FROM %1 "
                                 "ORDER BY id");
        }
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // A table or column that was not created gives no row, so next() returning false fails the
        // test here rather than leaving the type empty.
        QVERIFY2(q.exec(type_sql) && q.next(), qPrintable(q.lastError().text()));
        written_type = q.value(0).toString();
        QVERIFY2(q.exec(rows_sql.arg(table)), qPrintable(q.lastError().text()));
        while (q.next()) got << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
      }
      QSqlDatabase::removeDatabase(name);
    }
    QCOMPARE(written_type, type);
    QCOMPARE(got, back);
  }

  // Export Data into a new SQLite file makes the file's missing folders first, as the file exports do; a folder
  // that cannot be made (a file of that name is there) fails naming it.
  void sqlite_export_makes_its_folder_data() {
    QTest::addColumn<QString>("node_file");
    QTest::addColumn<QString>("problem");  // "" when the export is to succeed, else the folder the message names
    // The folder must not exist before the export, and the test checks that, so no other test may
    // create these folders.
    QTest::newRow("new folder") << "/home/ubuntu/made_for_export/out.db"
                                << "";
    QTest::newRow("new folders in a new folder") << "/home/ubuntu/made/for/export/out.db"
                                                 << "";
    QTest::newRow("a file in the way") << "/home/ubuntu/data/plain_file/out.db"
                                       << "/data/plain_file";
  }
  void sqlite_export_makes_its_folder() {
    QFETCH(QString, node_file);
    QFETCH(QString, problem);
    const QString data = home_ + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(data));
    // An ordinary file is put where the last data row needs a folder, so creating that folder has
    // to fail.
    QFile plain(data + QStringLiteral("/plain_file"));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("not a folder\n") > 0);
    plain.close();
    const QString source = data + QStringLiteral("/small_source.duckdb");
    const QString made = tavrix_test::make_duckdb_file(
        source, "CREATE TABLE t (a INTEGER, b VARCHAR); INSERT INTO t VALUES (1, 'x'), (2, NULL)");
    QVERIFY2(made.isEmpty(), qPrintable(made));
    auto src = std::make_shared<RelationalConnConf>(TVXConn::CUSTOM_DB);
    src->connection_string = QStringLiteral("/home/ubuntu/data/small_source.duckdb");
    src->sql_query = QStringLiteral("SELECT * FROM t ORDER BY a");
    auto loaded = load(src);
    QVERIFY(loaded);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));

    const QString real = home_ + node_file.mid(QStringLiteral("/home/ubuntu").size());
    // For the rows meant to succeed, the folder must be absent at this point, or the test would
    // not show that the export made it. In the failing row the path exists, but as a plain file.
    QVERIFY(!QFileInfo::exists(QFileInfo(real).absolutePath()) || !problem.isEmpty());
    auto dest = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    dest->database_file = node_file;
    dest->target_table_name = QStringLiteral("copied");
    const OPResult asked = api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_);
    auto st = wait_idle();
    QVERIFY(st);
    // The failure may come in the answer to the request or later in the worker's issues, so the
    // text is taken from whichever applies. On a full success it is empty.
    const QString issues = asked.success ? st->async_op_issues_json_list->join('\n') : asked.msgs_text();
    if (!problem.isEmpty()) {
      // The first line names the folder that could not be made.
      const QString first = issues.section(QLatin1Char('\n'), 0, 0);
      QVERIFY2(first.contains(QStringLiteral("could not create the folder /home/ubuntu") + problem),
               qPrintable(issues));
      // The failed export must not leave a database file behind, and with nothing to read back the
      // test ends here.
      QVERIFY(!QFileInfo::exists(real));
      return;
    }
    QVERIFY2(issues.isEmpty(), qPrintable(issues));
    QStringList rows;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made_folder"));
      db.setDatabaseName(real);
      QVERIFY(db.open());
      QSqlQuery q(db);
      // coalesce makes the missing value visible as the word NULL, so the second row reads 2|NULL
      // rather than ending in an empty text.
      QVERIFY2(q.exec(QStringLiteral("SELECT a, coalesce(b, 'NULL') FROM copied ORDER BY a")),
               qPrintable(q.lastError().text()));
      while (q.next()) rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("made_folder"));
    QCOMPARE(rows, (QStringList{"1|x", "2|NULL"}));
  }

  // Extension kinds: no driver until the install script ran, then no server to reach.
  void extension_driver_simulation() {
    auto conf = std::make_shared<RelationalConnConf>(TVXConn::SNOWFLAKE);
    conf->host = QStringLiteral("acme.snowflake.example");
    conf->sql_query = QStringLiteral("SELECT 1");
    // This has to run before the install script below, because the script changes what the same
    // connection answers on this worker.
    auto before = preview(conf);
    QVERIFY(!before->op_result.success);
    QVERIFY2(before->op_result.msgs_text().contains(
                 QLatin1String("NoSuchModuleError: No driver for Snowflake is installed on this Cloud Worker")),
             qPrintable(before->op_result.msgs_text()));
    // A load must stop at the missing driver as the preview does, without getting as far as the
    // message about a reachable server.
    QVERIFY(!load(conf)->op_result.msgs_text().contains(QLatin1String("reachable")));
    // After this script the same unchanged connection has to fail for another reason: the driver
    // is found, but there is no server to reach.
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
    // Every fifth client is NULL, which makes 20,000 of them, and the others hold a quote, a comma
    // and a non-ASCII letter. Amounts run from 0.01 to 1000.00, and times advance by one second
    // per row, past midnight into the next day.
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "CREATE TABLE \"Sales \"\"2024\"\" Q1\" (\"Order Id\" bigint, \"Client \"\"Name\"\"\" text, "
                           "\"Amount\" numeric(12,2), \"At\" timestamp); "
                           "INSERT INTO \"Sales \"\"2024\"\" Q1\" SELECT i, CASE WHEN i % 5 = 0 THEN NULL ELSE "
                           "'Client ''' || i || ', \u00e9' END, i / 100.0, TIMESTAMP '2024-01-01 08:00' + i * "
                           "INTERVAL '1 second' FROM generate_series(1, 100000) AS i"),
             qPrintable(pg_->problem));
    auto src = pg_conf();
    // With a table name and no query, the connection reads the whole table. The name is given raw,
    // without SQL quoting.
    src->target_table_name = QStringLiteral("Sales \"2024\" Q1");
    auto pv = preview(src);
    QVERIFY2(pv->op_result.success, qPrintable(pv->op_result.msgs_text()));
    // The preview samples 1,000 of the 100,000 rows, while the load below has to bring them all.
    QCOMPARE(pv->selection_stats->sample_rows, 1000);
    auto loaded = load(src);
    QVERIFY2(loaded->op_result.success, qPrintable(loaded->op_result.msgs_text()));
    QCOMPARE(loaded->row_count, 100000);

    auto dest = pg_conf();
    dest->target_table_name = QStringLiteral("Sales \"2024\" Q1 copy");
    // The first pass creates the table and the second appends to it. Waiting inside the loop keeps
    // the second export from starting before the first has finished.
    for (int i = 0; i < 2; ++i) {
      QVERIFY(api_manager_glbl().get_op_result(ExportDataRequest(nullptr, dest, nullptr, {}), client_).success);
      auto st = wait_idle();
      QVERIFY(st);
      QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join('\n')));
    }
    // exec_sql only tells whether a statement worked, so the comparison raises an exception to
    // turn a difference into a failure. EXCEPT ALL counts duplicates and treats NULLs as equal:
    // with exactly 200,000 rows and none left over after removing the source taken twice, the copy
    // holds each source row twice. Amounts are compared as double precision.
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
    // The details are searched together with the messages, so the password must be absent from
    // both.
    const QString text = bad->op_result.msgs_text() + bad->op_result.details;
    QVERIFY2(text.contains(QStringLiteral("127.0.0.1:%1").arg(pg_->port)) && text.contains(pg_->user),
             qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("Not-The-Password-91")));
    // The failed load kept the 100,000 rows of the earlier one.
    QCOMPARE(wait_idle()->row_count, 100000);
    // The password reached the worker but no file of the application's or the worker's folders.
    const QString home = qEnvironmentVariable("TAVRIX_HOME");
    // Searches the files under TAVRIX_HOME for the real password, which the loads and exports
    // above have used. When the variable is not set there is no folder to search and the check is
    // left out.
    if (!home.isEmpty()) QCOMPARE(tavrix_test::files_holding(home, pg_->password.toUtf8()), QStringList());
  }
};

// Runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, on an application object without a GUI. The event loop this provides is
// what the timed waits rely on.
QTEST_GUILESS_MAIN(TestWorkerRelational)
#include "tst_worker_relational.moc"
