/*
 * Runs RelationalReader against SQLite files, DuckDB files and live PostgreSQL and MariaDB
 * servers, and checks the column types, texts, nulls, warnings and error messages that come back.
 * initTestCase builds the shared data once, and the tests then read it through configurations made
 * by conf() or custom_db(). For the server tests the expected texts mostly come by a second path:
 * server_texts() asks the same server through a plain Qt SQL connection, so the reader is not
 * compared with itself. Several tests go on through exporters, worksheets or a new table and read
 * the result back. A data row whose server is not running is skipped, and cleanupTestCase checks
 * that the started servers are gone.
 */
#include <signal.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>

#include "core/common/db_exact_values.h"
#include "core/common/db_servers.h"
#include "core/common/duckdb_file.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/relational_reader.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using tavrix_test::MariaDbServer;
using tavrix_test::PostgresServer;

namespace {

// Runs statements on a SQLite file through a writable connection of its own.
void sqlite_exec(const QString& file, const QStringList& statements) {
  // The connection name is the same on every call, which works because the connection is removed
  // again at the end. Two overlapping calls would take the connection from each other.
  const QString name = QStringLiteral("fixture");
  {
    // The inner block matters: the database handle and its queries must be destroyed before
    // removeDatabase() is called, or Qt warns that the connection is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    // qFatal ends the whole run. A QVERIFY in this free function would only return from the
    // function, and the calling test would go on with a half-built file.
    if (!db.open()) qFatal("cannot open the SQLite fixture");
    // The statements come as a list because the SQLite driver runs one statement per exec() call.
    for (const QString& s : statements) {
      QSqlQuery q(db);
      if (!q.exec(s)) qFatal("%s", qPrintable(s + QLatin1Char(' ') + q.lastError().text()));
    }
  }
  QSqlDatabase::removeDatabase(name);
}

// Shared by SQLite, PostgreSQL and MariaDB, and rewritten by plain text replacement for the two
// servers, so the spellings "CREATE TABLE ", "INSERT INTO " and "INTEGER PRIMARY KEY" must stay
// exactly as they are. Other tests count on three artists and four albums to prove that nothing
// was deleted.
const QStringList CHINOOK = {
    "CREATE TABLE artists (ArtistId INTEGER PRIMARY KEY, Name TEXT)",
    "INSERT INTO artists VALUES (1, 'AC/DC'), (2, 'Accept'), (3, 'Aerosmith')",
    "CREATE TABLE albums (AlbumId INTEGER PRIMARY KEY, Title TEXT, ArtistId INTEGER)",
    "INSERT INTO albums VALUES (1, 'For Those About To Rock', 1), (2, 'Balls to the Wall', 2), "
    "(3, 'Restless and Wild', 2), (4, 'Let There Be Rock', 1)"};

// The tests expect a null to appear here as an empty text, so this list cannot tell a null from an
// empty string. Tests that need the difference ask the column itself with is_null() or is_valid().
QStringList texts(const DataFrame& df, int col) {
  QStringList out;
  for (qint64 r = 0; r < df.row_count(); ++r) out << df.value_text(r, col);
  return out;
}

// Row labels as text. The sampling test uses them to see which source positions a sample kept: the
// last three of ten rows are labelled 7, 8 and 9, not 0, 1 and 2.
QStringList labels(const DataFrame& df) {
  QStringList out;
  for (qint64 r = 0; r < df.row_count(); ++r) out << df.row_label(r).toString();
  return out;
}

// A decimal's text without the zeros its scale pads it with ("12.50" -> "12.5", "3.00" -> "3.0").
QString without_padding(QString t) {
  // A text without a point must be left alone, since its trailing zeros are digits: "100" would
  // otherwise shrink to "1". The empty text used for NULL also leaves here.
  if (!t.contains(QLatin1Char('.'))) return t;
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  // Stripping "3.00" leaves "3.", and a float cell shows at least one decimal, so one zero goes
  // back.
  if (t.endsWith(QLatin1Char('.'))) t += QLatin1Char('0');
  return t;
}

// 100,000 rows: every 1000th amount has 18 digits, every third big value 30, every tenth row is NULL.
QString decimal_rows(bool pg) {
  // Both sources name their counter i, so one SELECT serves both servers. PostgreSQL has
  // generate_series, while MariaDB offers virtual tables named after the range they hold, here 1
  // to 100000.
  const QString from = pg ? QStringLiteral("generate_series(1, 100000) AS g(i)")
                          : QStringLiteral("(SELECT seq AS i FROM shop.seq_1_to_100000) AS g");
  // The branches are tested in order and NULL comes first, for i = 7, 17, 27 and so on. For i =
  // 1000 the amount is 12345678901234.5678 + 1000 = 12345678902234.5678, and for i = 3 the big
  // value is 1234567890123456789015.12345678. The tests look these two rows up, so changed
  // constants here mean changed expectations there. The doubled percent signs become single ones
  // after arg() has put in the row source.
  return QStringLiteral(
             "SELECT i, CASE WHEN i %% 10 = 7 THEN NULL WHEN i %% 1000 = 0 THEN 12345678901234.5678 + i "
             "ELSE i * 0.0001 END, "
             "CASE WHEN i %% 10 = 7 THEN NULL WHEN i %% 3 = 0 THEN 1234567890123456789012.12345678 + i ELSE i END, "
             "CASE WHEN i %% 10 = 7 THEN NULL ELSE i * 0.25 END FROM %1")
      .arg(from)
      .replace(QLatin1String("%%"), QLatin1String("%"));
}

// Every value of the table as the server prints it, row by row (NULL as "").
QList<QStringList> server_texts(const QString& driver, const std::function<void(QSqlDatabase&)>& setup,
                                const QString& sql) {
  // The reference path for expected values. The caller's setup function fills in host, port and
  // login before the connection opens. A connection that does not open gives an empty list and a
  // query that fails gives a printed warning and no rows, so the callers' comparisons with the
  // reader's rows then fail.
  QList<QStringList> out;
  const QString name = QStringLiteral("server_texts");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    setup(db);
    if (!db.open()) return out;
    QSqlQuery q(db);
    // Forward-only lets the driver drop rows already passed instead of keeping the whole result,
    // which counts for the queries of 100,000 rows.
    q.setForwardOnly(true);
    if (!q.exec(sql)) qWarning() << q.lastError().text();
    while (q.next()) {
      QStringList row;
      // A null QString compares equal to an empty one, so NULL and an empty text look the same to
      // the callers.
      for (int c = 0; c < q.record().count(); ++c) row << (q.isNull(c) ? QString() : q.value(c).toString());
      out << row;
    }
  }
  // The handle and the query went out of scope with the block above, as Qt requires before the
  // connection can be removed. The name is then free for the next call.
  QSqlDatabase::removeDatabase(name);
  return out;
}

// The frame's own type names, such as "int64" or "object". They differ from what engine_types()
// gives: an exact decimal is "object" here and "DECIMAL(38,10)" there, so the decimal tests check
// both.
QStringList dtypes(const DataFrame& df) {
  QStringList out;
  for (int c = 0; c < df.column_count(); ++c) out << dtype_name(df.dtype(c));
  return out;
}

// The data engine's type of each column of an engine-backed frame ("DECIMAL(38,10)", "VARCHAR").
QStringList engine_types(const DataFrame& df) {
  // Asks the engine to describe the table behind the frame with a query limited to zero rows, so
  // the types are found without reading data. Column names are quoted one by one because they may
  // hold blanks, quotes or dots.
  auto& con = Engine::instance().thread_connection();
  const auto table = Engine::instance().table_of(con, df);
  QStringList names;
  for (const QString& c : df.columns()) names << quote_identifier(c);
  QueryResult r = con.query(
      QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(names.join(QStringLiteral(", ")), table->quoted_name()));
  QStringList out;
  for (int c = 0; c < r.column_count(); ++c) {
    // The logical type is an owned handle of DuckDB's C interface and must be destroyed once per
    // column. Width and scale are read from it first, since they cannot be asked for afterwards.
    duckdb_logical_type lt = r.column_logical_type(c);
    const duckdb_type id = duckdb_get_type_id(lt);
    // Only decimals and texts are told apart here. Integers, floats and dates all give "other",
    // which is why the expected lists hold that word for an id or a float column.
    const QString type =
        id == DUCKDB_TYPE_DECIMAL
            ? QStringLiteral("DECIMAL(%1,%2)").arg(duckdb_decimal_width(lt)).arg(duckdb_decimal_scale(lt))
        : id == DUCKDB_TYPE_VARCHAR ? QStringLiteral("VARCHAR")
                                    : QStringLiteral("other");
    duckdb_destroy_logical_type(&lt);
    out << type;
  }
  return out;
}

// A custom database connection to the file at `path` that runs `sql`.
std::shared_ptr<RelationalConnConf> custom_db(const QString& path, const QString& sql) {
  // For this connection type the file's path travels in connection_string, not in database_file.
  // The tests therefore also hand that path to the reader themselves instead of going through the
  // read() helper, which passes a path for SQLITE connections.
  auto c = std::make_shared<RelationalConnConf>(TVXConn::CUSTOM_DB);
  c->connection_string = path;
  c->sql_query = sql;
  return c;
}

// The custom database fixtures in `dir`: shop.duckdb and a text file that is no database (once).
bool write_shop_files(const QString& dir) {
  // Called at the start of each data row that needs the files. The presence of shop.duckdb stands
  // for both files. The third item has a NULL id, which makes it sort last and drop out of a join
  // on id.
  const QString duck = dir + QStringLiteral("/shop.duckdb");
  if (QFileInfo::exists(duck)) return true;
  if (!tavrix_test::make_duckdb_file(
           duck,
           "CREATE TABLE items (id INTEGER, price DECIMAL(6,2), label VARCHAR, day DATE); "
           "INSERT INTO items VALUES (1, 1.5, NULL, DATE '2024-02-29'), (2, NULL, 'b', NULL), (NULL, 3, 'c', "
           "NULL)")
           .isEmpty())
    return false;
  // An ordinary text file, used to check that a file with no known database content is refused
  // with a message of its own.
  QFile notes(dir + QStringLiteral("/notes.txt"));
  return notes.open(QIODevice::WriteOnly) && notes.write("just some text, not a database at all\n") > 0;
}

}  // namespace

// Qt Test runs initTestCase first, then the private slots in the order they are declared, then
// cleanupTestCase. A slot named with "_data" at its end supplies the rows for the slot of the same
// name without it. The members are set up once and shared by all slots, so a test that creates a
// table or file must give it a name that no other test uses.
class TestRelationalReader : public QObject {
  Q_OBJECT

  QString dir_;
  // Path of the SQLite file written in initTestCase. Tests treat it as read-only data, and those
  // that need other SQLite content make a file of their own in dir_. write_and_append is the
  // exception: it adds a new table to this file.
  QString sqlite_;
  // Set from initTestCase until cleanupTestCase even when the server did not start: the object
  // then reports running() as false and keeps the reason in problem.
  std::unique_ptr<PostgresServer> pg_;
  std::unique_ptr<MariaDbServer> my_;
  // Process ids noted while the servers run. The server objects are already destroyed when
  // cleanupTestCase needs the ids, so they cannot be asked for then.
  QList<qint64> pids_;

  // Builds a new configuration on each call, so a test may change the port, password or SQL
  // without touching another test. A name other than "sqlite" or "postgresql" gives the MariaDB
  // server. Without sql the query stays empty, and the reader then reads the table in
  // target_table_name.
  std::shared_ptr<RelationalConnConf> conf(const QString& server, const QString& sql = {}) {
    if (server == QLatin1String("sqlite")) {
      auto c = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      c->database_file = sqlite_;
      c->sql_query = sql;
      return c;
    }
    const bool pg = server == QLatin1String("postgresql");
    // The cast gives both arms of the conditional one common type. PostgresServer and
    // MariaDbServer are separate classes, and without the cast to their base the expression would
    // not compile.
    tavrix_test::DbServer& s = pg ? static_cast<tavrix_test::DbServer&>(*pg_) : *my_;
    auto c = std::make_shared<RelationalConnConf>(pg ? TVXConn::POSTGRESQL : TVXConn::MYSQL);
    c->host = s.host;
    c->port = QString::number(s.port);
    c->user = s.user;
    c->password = s.password;
    c->database = s.database;
    c->sql_query = sql;
    return c;
  }
  // Skips a row whose server is not there.
  bool have(const QString& server) {
    // This only answers the question. The callers do the skipping, because QSKIP returns from the
    // function it is written in. "sqlite" needs no server and gives true.
    if (server == QLatin1String("postgresql") && !pg_->running()) return false;
    if (server == QLatin1String("mysql") && !my_->running()) return false;
    return true;
  }
  // Meant to be asked after have() gave false, so the name is one of the two servers. Anything but
  // "postgresql" gives MariaDB's text.
  QString problem(const QString& server) { return server == QLatin1String("postgresql") ? pg_->problem : my_->problem; }
  // Shortcut for tests that need just the frame. It drops the result's warning, so tests that
  // check a warning call RelationalReader themselves. The row total is handed out when the caller
  // passes a pointer for it, and stays empty when the read did not learn it.
  DataFramePtr read(const RelationalConnConf& c, SamplingTechnique t = SamplingTechnique::ALL,
                    std::optional<qint64> n = std::nullopt, std::optional<qint64>* total = nullptr) {
    // The second constructor argument is the database file: the path for SQLite, empty for a
    // server.
    auto r = RelationalReader(c, c.conn_type == TVXConn::SQLITE ? c.database_file : QString()).read(t, n);
    if (total) *total = r.total_rows;
    return r.frame;
  }
  // Turns an expected failure into its message. A read that succeeds gives an empty text, so a
  // caller looking for some words in the message fails when a forbidden statement is let through.
  QString failure(const RelationalConnConf& c) {
    try {
      read(c);
    } catch (const Error& e) {
      return e.message();
    }
    return {};
  }

 private slots:
  // Fills every source with comparable data. A QVERIFY that fails here stops the whole test class,
  // while a server that did not start only prints a warning, and its data rows are skipped later.
  void initTestCase() {
    dir_ = tavrix_test::temp_dir(QStringLiteral("relational"));
    sqlite_ = dir_ + QStringLiteral("/chinook.db");
    // The first row of "typed" has one value per kind, with a comma and double quotes in its text,
    // and the second row is all NULL. "nums" holds 0 to 9, so each value equals its row's
    // position. The last table's real name is My "odd" table.v2, since SQL writes a quote inside a
    // quoted name twice.
    sqlite_exec(sqlite_, CHINOOK + QStringList{"CREATE TABLE typed (i INTEGER, r REAL, t TEXT, b BLOB, flag BOOLEAN)",
                                               "INSERT INTO typed VALUES (7, 2.5, 'a, \"b\"', x'0102', 1), "
                                               "(NULL, NULL, NULL, NULL, NULL)",
                                               "CREATE TABLE nums (x INTEGER)",
                                               "INSERT INTO nums VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)",
                                               "CREATE TABLE \"My \"\"odd\"\" table.v2\" (a INTEGER)",
                                               "INSERT INTO \"My \"\"odd\"\" table.v2\" VALUES (42)"});
    pg_ = std::make_unique<PostgresServer>();
    if (pg_->running()) {
      pids_ << pg_->pid();
      // Loops over copies because replace() changes the string in place, and MariaDB still needs
      // the shared list unchanged.
      for (QString s : CHINOOK) {
        s.replace(QLatin1String("INTEGER PRIMARY KEY"), QLatin1String("INTEGER"));
        QVERIFY2(pg_->exec_sql(pg_->database, s), qPrintable(pg_->problem));
      }
      // The doubled backslash is for C++: PostgreSQL receives '\x0102', its hexadecimal form for
      // the two bytes 01 and 02. Those bytes appear in the grid as the base64 text "AQI=".
      QVERIFY2(pg_->exec_sql(pg_->database,
                             "CREATE TABLE typed (i4 integer, i8 bigint, num numeric(10,2), f8 double precision, "
                             "flag boolean, t text, d date, ts timestamp, bin bytea); "
                             "INSERT INTO typed VALUES (1, 9000000000, 12.50, 0.25, true, 'h\u00e9llo, \"x\"', "
                             "'2024-02-29', '2024-02-29 13:45:00', '\\x0102'), "
                             "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
               qPrintable(pg_->problem));
      // The declared precisions lie on both sides of the 15 digits a double can hold: 18 and 38
      // are expected as exact decimals, 10 as a float.
      QVERIFY2(pg_->exec_sql(pg_->database,
                             "CREATE TABLE decimals (id integer, amount numeric(18,4), "
                             "big numeric(38,8), small numeric(10,2)); INSERT INTO decimals " +
                                 decimal_rows(true)),
               qPrintable(pg_->problem));
      for (const QString& s : tavrix_test::exact_table_sql(true, QStringLiteral("exact_values")))
        QVERIFY2(pg_->exec_sql(pg_->database, s), qPrintable(pg_->problem));
    } else {
      qWarning("%s", qPrintable(pg_->problem));
    }
    my_ = std::make_unique<MariaDbServer>();
    if (my_->running()) {
      pids_ << my_->pid();
      // root_sql() is given no database, so the table names are prefixed with "shop." by text
      // replacement. The loop variable is const, hence the explicit copy before replace().
      for (const QString& s : CHINOOK)
        QVERIFY2(
            my_->root_sql(
                QString(s).replace("CREATE TABLE ", "CREATE TABLE shop.").replace("INSERT INTO ", "INSERT INTO shop.")),
            qPrintable(my_->problem));
      QVERIFY2(my_->root_sql("CREATE TABLE shop.typed (i INT, b BIGINT, num DECIMAL(10,2), f DOUBLE, flag BOOLEAN, "
                             "t TEXT, d DATE, ts DATETIME, bin BLOB) CHARACTER SET utf8mb4"),
               qPrintable(my_->problem));
      // MariaDB stores BOOLEAN as a small integer, so TRUE comes back as the number 1 and not as a
      // truth value. The expectations in types_and_nulls_data differ from PostgreSQL's for this
      // reason.
      QVERIFY2(my_->root_sql("INSERT INTO shop.typed VALUES (1, 9000000000, 12.50, 0.25, TRUE, 'h\u00e9llo, \"x\"', "
                             "'2024-02-29', '2024-02-29 13:45:00', x'0102'), "
                             "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
               qPrintable(my_->problem));
      QVERIFY2(my_->root_sql("CREATE TABLE shop.decimals (id INT, amount DECIMAL(18,4), big DECIMAL(38,8), "
                             "small DECIMAL(10,2))"),
               qPrintable(my_->problem));
      QVERIFY2(my_->root_sql("INSERT INTO shop.decimals " + decimal_rows(false)), qPrintable(my_->problem));
      // Unlike PostgreSQL's, the table name is qualified, as in the other root_sql() calls. Tests
      // can still select from plain exact_values because their connection names the database.
      for (const QString& s : tavrix_test::exact_table_sql(false, QStringLiteral("shop.exact_values")))
        QVERIFY2(my_->root_sql(s), qPrintable(my_->problem));
    } else {
      qWarning("%s", qPrintable(my_->problem));
    }
  }

  // The server objects must go first, since the loop checks that destroying them ended their
  // processes. Signal 0 delivers nothing and only asks whether the process can be signalled: a
  // result of 0 means it is still there, so the check wants any other value.
  void cleanupTestCase() {
    pg_.reset();
    my_.reset();
    for (qint64 pid : pids_) QVERIFY2(::kill(pid_t(pid), 0) != 0, "a database server is still running");
  }

  // The expected answer depends on the SQL dialect, which the "mysql" column chooses. A semicolon
  // counts when it lies outside texts, quoted names and comments and something other than blanks
  // or comments follows it.
  void several_statements_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("mysql");
    QTest::addColumn<bool>("several");
    QTest::newRow("one") << "SELECT * FROM t" << false << false;
    QTest::newRow("trailing semicolon") << "SELECT 1;  \n" << false << false;
    QTest::newRow("two") << "SELECT 1; DROP TABLE albums" << false << true;
    QTest::newRow("semicolon in text") << "SELECT 'a;b' FROM t" << false << false;
    QTest::newRow("semicolon in identifier") << "SELECT \"a;b\" FROM t" << false << false;
    QTest::newRow("comment after") << "SELECT 1; -- done" << false << false;
    QTest::newRow("block comment after") << "SELECT 1; /* done */" << false << false;
    QTest::newRow("semicolon in comment") << "SELECT 1 /* ; DROP TABLE x */" << false << false;
    // The doubled quote stands for one quote inside the text, so the first semicolon still belongs
    // to it. The second one ends the SELECT, and a DELETE follows.
    QTest::newRow("doubled quote") << "SELECT 'it''s; fine'; DELETE FROM t" << false << true;
    // The server sees 'a\' followed by more SQL. In a plain PostgreSQL text the backslash is an
    // ordinary character, so the next quote closes the text and DROP is a second statement. In the
    // E'...' row below, the backslash escapes the quote and the semicolon stays inside the text.
    QTest::newRow("pg backslash is literal") << "SELECT 'a\\'; DROP TABLE x; --'" << false << true;
    QTest::newRow("pg E string escape") << "SELECT E'a\\'; b'" << false << false;
    QTest::newRow("pg dollar quote") << "SELECT $f$ ; DROP $f$" << false << false;
    // Nearly the same characters as in the PostgreSQL row, read the MySQL way: the backslash
    // escapes the quote, the text runs on to the last quote, and the semicolon is part of it.
    QTest::newRow("mysql backslash escape") << "SELECT 'a\\'; b'" << true << false;
    QTest::newRow("mysql hash comment") << "SELECT 1; # bye" << true << false;
    QTest::newRow("mysql backtick") << "SELECT `a;b` FROM t; DELETE FROM t" << true << true;
  }
  void several_statements() {
    QFETCH(QString, sql);
    QFETCH(bool, mysql);
    QFETCH(bool, several);
    // A static call on text alone. It needs no file or server, so none of these rows is ever
    // skipped.
    QCOMPARE(RelationalReader::has_several_statements(sql, mysql), several);
  }

  // Column types come from the driver, nulls stay nulls.
  void types_and_nulls_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("first_row");
    // The first row's values in column order. The two bytes 01 02 appear as base64 "AQI=", and the
    // 1 in the column declared BOOLEAN appears as "True".
    QTest::newRow("sqlite") << "sqlite" << QStringList{"int64", "float64", "object", "object", "bool"}
                            << QStringList{"7", "2.5", "a, \"b\"", "AQI=", "True"};
    // numeric(10,2) has few enough digits for a float column, so 12.50 appears as "12.5". A date
    // takes the same datetime type as a timestamp but is printed without a time of day.
    QTest::newRow("postgresql") << "postgresql"
                                << QStringList{"int64",  "int64",          "float64",        "float64", "bool",
                                               "object", "datetime64[ns]", "datetime64[ns]", "object"}
                                << QStringList{"1",    "9000000000",        "12.5",       "0.25",
                                               "True", "h\u00e9llo, \"x\"", "2024-02-29", "2024-02-29 13:45:00",
                                               "AQI="};
    QTest::newRow("mysql") << "mysql" << QStringList{"int64",  "int64",          "float64",        "float64", "int64",
                                                     "object", "datetime64[ns]", "datetime64[ns]", "object"}
                           << QStringList{"1",          "9000000000",          "12.5", "0.25", "1", "h\u00e9llo, \"x\"",
                                          "2024-02-29", "2024-02-29 13:45:00", "AQI="};
  }
  void types_and_nulls() {
    QFETCH(QString, server);
    QFETCH(QStringList, types);
    QFETCH(QStringList, first_row);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    auto df = read(*conf(server, QStringLiteral("SELECT * FROM typed")));
    QCOMPARE(df->row_count(), 2);
    QCOMPARE(dtypes(*df), types);
    QStringList row;
    for (int c = 0; c < df->column_count(); ++c) row << df->value_text(0, c);
    QCOMPARE(row, first_row);
    // Asks each column about the second row instead of comparing texts, because an empty string
    // would look the same as a null in value_text().
    for (int c = 0; c < df->column_count(); ++c) QVERIFY2(df->column(c).is_null(1), qPrintable(df->column_name(c)));
  }

  // Every column of the table of limits holds the server's own text of each value: microseconds of timestamps
  // and times, unsigned and signed 64-bit limits, oids beyond 2^31, long decimals, NULLs.
  void values_keep_the_servers_text_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QString>("engine_type");
    // One data row per column and server. A null pg_type or my_type means that the server has no
    // such column, and the row is left out. A null engine_type becomes an empty text, which
    // switches off the engine type check in the test.
    for (const tavrix_test::ExactColumn& c : tavrix_test::exact_columns()) {
      const QString engine = c.engine_type ? QString::fromLatin1(c.engine_type) : QString();
      if (c.pg_type)
        QTest::addRow("postgresql %s %s", c.name, c.pg_type) << "postgresql" << c.name << c.dtype << engine;
      if (c.my_type) QTest::addRow("mysql %s %s", c.name, c.my_type) << "mysql" << c.name << c.dtype << engine;
    }
  }
  void values_keep_the_servers_text() {
    QFETCH(QString, server);
    QFETCH(QString, column);
    QFETCH(QString, dtype);
    QFETCH(QString, engine_type);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    // Ordering by id fixes the position of each value for the comparison, and puts the row of
    // NULLs last, where the final check looks for it.
    auto c = conf(server, QStringLiteral("SELECT %1 FROM exact_values ORDER BY id").arg(column));
    auto df = read(*c);
    QCOMPARE(dtypes(*df), QStringList{dtype});
    if (!engine_type.isEmpty()) QCOMPARE(engine_types(*df), QStringList{engine_type});
    // The server is asked for the same column as text through Qt's own driver, with the login from
    // the same configuration, so both paths see the same table.
    QList<QStringList> want = server_texts(
        pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
        [&](QSqlDatabase& db) {
          db.setHostName(c->host);
          db.setPort(c->port.toInt());
          db.setDatabaseName(c->database);
          db.setUserName(c->user);
          db.setPassword(c->password);
        },
        tavrix_test::server_text_sql(pg, QStringLiteral("exact_values"), column));
    // Checked before the loop because the loop indexes "want" by the frame's row number. A shorter
    // list would be read past its end.
    QCOMPARE(df->row_count(), qint64(want.size()));
    QStringList got, expected;
    for (qint64 r = 0; r < df->row_count(); ++r) {
      got << tavrix_test::as_cell_text(df->value_text(r, 0));
      expected << tavrix_test::as_cell_text(want[int(r)][0]);
    }
    QCOMPARE(got, expected);
    QVERIFY(df->column(0).is_null(df->row_count() - 1));
  }

  // Text types the drivers hand over as bytes (MariaDB's UUID and JSON) and a float's NaN and infinities, read from a
  // server, arrive as the server's text through every export: CSV, JSON, Parquet and xlsx files read back, and a
  // new table of the same server read back. Missing values stay missing, apart from NaN.
  void values_through_every_export_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("column");
    for (const tavrix_test::ExactColumn& c : tavrix_test::exact_columns()) {
      // Keeps four columns of the table of limits: the two types that arrive as bytes and the two
      // float columns with special values. The other columns are covered by
      // values_keep_the_servers_text.
      if (!QStringList{"uuid_col", "json_col", "f8_special", "f4_special"}.contains(QLatin1String(c.name))) continue;
      if (c.pg_type) QTest::addRow("postgresql %s %s", c.name, c.pg_type) << "postgresql" << c.name;
      if (c.my_type) QTest::addRow("mysql %s %s", c.name, c.my_type) << "mysql" << c.name;
    }
  }
  void values_through_every_export() {
    QFETCH(QString, server);
    QFETCH(QString, column);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    // The id comes along as column 0, so the value under test is column 1 here and in each file or
    // table read back. It also gives the copied table something to sort by.
    auto c = conf(server, QStringLiteral("SELECT id, %1 FROM exact_values ORDER BY id").arg(column));
    auto df = read(*c);
    const QList<QStringList> want = server_texts(
        pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
        [&](QSqlDatabase& db) {
          db.setHostName(c->host);
          db.setPort(c->port.toInt());
          db.setDatabaseName(c->database);
          db.setUserName(c->user);
          db.setPassword(c->password);
        },
        tavrix_test::server_text_sql(pg, QStringLiteral("exact_values"), column));
    QStringList expected;
    for (const QStringList& row : want) expected << tavrix_test::as_cell_text(row[0]);
    QCOMPARE(texts(*df, 1), expected);
    QVERIFY(!df->column(1).is_valid(df->row_count() - 1));
    // Server and column are part of the name, so the files of one data row do not overwrite those
    // of another in the shared directory.
    const QString base = dir_ + QStringLiteral("/out_%1_%2").arg(server, column);
    Exporter::write_csv(*df, base + QStringLiteral(".csv"));
    Exporter::write_json(*df, base + QStringLiteral(".json"));
    Exporter::write_parquet(*df, base + QStringLiteral(".parquet"));
    XlsxExport::write_xlsx(*df, base + QStringLiteral(".xlsx"));
    auto& eng = Engine::instance();
    // Each file is read into an engine table with a new name. The comparison carries a message
    // with the file type because a single data row covers four formats.
    for (const char* ext : {".csv", ".json", ".parquet", ".xlsx"}) {
      const auto back = FileReader::read(eng.thread_connection(), base + QLatin1String(ext),
                                         eng.new_table_name(QStringLiteral("back")), {});
      const auto f = DataFrame::from_table(back.table);
      QVERIFY2(texts(*f, 1) == expected,
               qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(ext), texts(*f, 1).join(QLatin1Char('|')))));
    }
    // The frame then goes back to the server it came from, into a table named after the column.
    // The read sorts by id, since a table without ORDER BY has no promised row order.
    auto dest = conf(server);
    const QString table = QStringLiteral("copy_%1").arg(column);
    RelationalReader(*dest).write(*df, table);
    dest->sql_query = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
    QCOMPARE(texts(*read(*dest), 1), expected);
  }

  // A server's dates beyond what a datetime column holds come as text, with a word naming the columns.
  void far_dates_come_as_text_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void far_dates_come_as_text() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    // Literals are enough, so no table is needed. The range in the message is that of nanoseconds
    // since 1970 in a signed 64-bit number: about 292 years each way, hence 1677 to 2262. The
    // years 1 and 9999 lie outside it.
    auto c = conf(server, QStringLiteral("SELECT DATE '0001-01-01' AS d, TIMESTAMP '9999-12-31 23:59:59' AS ts, "
                                         "DATE '2024-02-29' AS ok"));
    const auto result = RelationalReader(*c).read(SamplingTechnique::ALL, std::nullopt);
    const DataFrame& df = *result.frame;
    // The choice is made per column: two columns become text while "ok" beside them, whose date
    // fits, stays a datetime column.
    QCOMPARE(dtypes(df), (QStringList{"object", "object", "datetime64[ns]"}));
    QCOMPARE(df.value_text(0, 0), QStringLiteral("0001-01-01"));
    QCOMPARE(df.value_text(0, 1), QStringLiteral("9999-12-31 23:59:59"));
    QCOMPARE(df.value_text(0, 2), QStringLiteral("2024-02-29"));
    QVERIFY2(result.warning.contains("The columns \"d\", \"ts\" hold dates outside the range a datetime column holds "
                                     "(1677-09-22 to 2262-04-11)"),
             qPrintable(result.warning));
  }

  // Exact decimals keep every digit: columns declared with more digits than a double's 15 are exact decimals the
  // frame shows as the server's text, the others floats of the same digits; NULL stays NULL.
  void decimals_keep_every_digit_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void decimals_keep_every_digit() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    auto c = conf(server, QStringLiteral("SELECT * FROM decimals ORDER BY id"));
    const auto result = RelationalReader(*c).read(SamplingTechnique::ALL, std::nullopt);
    const DataFrame& df = *result.frame;
    QCOMPARE(df.row_count(), 100000);
    // amount and big are declared with 18 and 38 digits and cannot be held by a double, so the
    // frame shows them as text. small has 10 and becomes a float. The engine types checked next
    // prove that the two text columns are decimals underneath.
    QCOMPARE(dtypes(df), (QStringList{"int64", "object", "object", "float64"}));
    QCOMPARE(engine_types(df), (QStringList{"other", "DECIMAL(18,4)", "DECIMAL(38,8)", "other"}));
    QVERIFY2(!result.warning.contains("decimals of more than"), qPrintable(result.warning));
    // The server itself turns the decimals into text, so no driver conversion to a double can
    // spoil the expected digits.
    const QString sql = pg ? QStringLiteral("SELECT id, amount::text, big::text, small::text FROM decimals ORDER BY id")
                           : QStringLiteral(
                                 "SELECT id, CAST(amount AS CHAR), CAST(big AS CHAR), CAST(small AS CHAR) "
                                 "FROM decimals ORDER BY id");
    const QList<QStringList> expected = server_texts(
        pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
        [&](QSqlDatabase& db) {
          db.setHostName(c->host);
          db.setPort(c->port.toInt());
          db.setDatabaseName(c->database);
          db.setUserName(c->user);
          db.setPassword(c->password);
        },
        sql);
    QCOMPARE(expected.size(), 100000);
    // Guards the test data: index 999 is i = 1000 and index 2 is i = 3, both on a long-value
    // branch of decimal_rows(). If the long values were missing, the comparison below would pass
    // without testing anything hard.
    QCOMPARE(expected[999][1], QStringLiteral("12345678902234.5678"));
    QCOMPARE(expected[2][2], QStringLiteral("1234567890123456789015.12345678"));
    int long_values = 0;
    for (qint64 r = 0; r < df.row_count(); ++r) {
      const QStringList& want = expected[int(r)];
      for (int col = 1; col <= 3; ++col) {
        const QString got = df.column(col).is_null(r) ? QString() : df.value_text(r, col);
        // The float column has lost the zeros of its declared scale: for i = 2 the server prints
        // "0.50" and the frame "0.5", and for i = 4 "1.00" becomes "1.0". The exact columns must
        // match with their padding.
        const QString server_text = col == 3 ? without_padding(want[col]) : want[col];
        if (got != server_text)
          QFAIL(qPrintable(
              QStringLiteral("row %1, %2: %3, the server has %4").arg(r).arg(df.column_name(col), got, want[col])));
        // A long amount such as 12345678902234.5678 has 14 digits, a point and 4 more, 19
        // characters. The short amounts reach 10.0000 at most, so the length tells the two kinds
        // apart.
        if (col == 1 && got.size() >= 19) ++long_values;
      }
      QCOMPARE(df.column(1).is_null(r), want[1].isEmpty());
    }
    // 100,000 rows hold 100 multiples of 1000, and none of them ends in 7, so no long amount is
    // replaced by NULL.
    QCOMPARE(long_values, 100);
  }

  // The type of a decimal column comes from all its values: short values for 1,699 rows, then one of 30 digits
  // (a numeric without precision on PostgreSQL): the column is exact and keeps that row's digits.
  void decimal_type_from_the_whole_column_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void decimal_type_from_the_whole_column() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    // The long value stands in row 1700 of 2000, so a type guessed from the first rows would be
    // too narrow for it. The other values need one decimal place at most.
    const QString sql = pg ? QStringLiteral(
                                 "SELECT i, CASE WHEN i = 1700 THEN 123456789012345678901234567890 ELSE i * 0.5 END "
                                 "AS amount FROM generate_series(1, 2000) AS g(i) ORDER BY i")
                           : QStringLiteral(
                                 "SELECT seq AS i, CASE WHEN seq = 1700 THEN 123456789012345678901234567890 "
                                 "ELSE seq * 0.5 END AS amount FROM shop.seq_1_to_2000 ORDER BY seq");
    const auto result = RelationalReader(*conf(server, sql)).read(SamplingTechnique::ALL, std::nullopt);
    const DataFrame& df = *result.frame;
    QCOMPARE(df.row_count(), 2000);
    QCOMPARE(dtypes(df).value(1), QStringLiteral("object"));
    // Thirty digits before the point for the long value and one after it for the halves make 31
    // digits with scale 1. All values then show that one decimal, which is why the long number
    // ends in ".0" and the last row reads "1000.0".
    QCOMPARE(engine_types(df).value(1), QStringLiteral("DECIMAL(31,1)"));
    QVERIFY2(!result.warning.contains("decimals of more than"), qPrintable(result.warning));
    QCOMPARE(df.value_text(1699, 1), QStringLiteral("123456789012345678901234567890.0"));
    QCOMPARE(df.value_text(0, 1), QStringLiteral("0.5"));
    QCOMPARE(df.value_text(1999, 1), QStringLiteral("1000.0"));
    if (pg) {
      // Beyond 38 digits the text keeps them, with a word.
      const auto wide = RelationalReader(*conf(server, QStringLiteral("SELECT dec_free FROM exact_values")))
                            .read(SamplingTechnique::ALL, std::nullopt);
      QVERIFY2(wide.warning.contains("Column 'dec_free' holds decimals of more than 38 digits (or texts), read as "
                                     "text to keep every digit."),
               qPrintable(wide.warning));
    }
  }

  // In a worksheet an exact decimal column sorts as numbers, a formula on it computes exactly, a CSV export holds
  // the server's own text of every value, and the saved worksheet reopens with the column still exact.
  void exact_decimals_in_a_worksheet_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void exact_decimals_in_a_worksheet() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    // One text serves both servers. PostgreSQL takes both statements in one call, while for
    // MariaDB the text is cut at "; ", so that pair of characters must not occur anywhere else in
    // it.
    const QString create = QStringLiteral(
                               "CREATE TABLE %1 (id integer, amount %2); INSERT INTO %1 VALUES (1, -1001.9847), "
                               "(2, 12345678901234567890.1234567890), (3, -10000.9481), (4, NULL), (5, 0.5), "
                               "(6, -99999999999999999999.9999999999), (7, 2)")
                               .arg(pg ? QStringLiteral("ledger") : QStringLiteral("shop.ledger"),
                                    pg ? QStringLiteral("numeric(38,10)") : QStringLiteral("DECIMAL(38,10)"));
    if (pg) {
      QVERIFY2(pg_->exec_sql(pg_->database, create), qPrintable(pg_->problem));
    } else {
      for (const QString& s : create.split(QStringLiteral("; "))) QVERIFY2(my_->root_sql(s), qPrintable(my_->problem));
    }
    auto c = conf(server, QStringLiteral("SELECT * FROM ledger"));
    // The sort key is written ledger.amount because in PostgreSQL a plain "amount" would mean the
    // output column, which is a text: -99999999999999999999 would then not come first. MariaDB
    // sorts NULLs first by default, so the IS NULL key moves them to the end, where PostgreSQL has
    // them.
    const QString text_sql =
        pg ? QStringLiteral(
                 "SELECT id::text, amount::text, (amount * 2)::text FROM ledger ORDER BY ledger.amount NULLS LAST")
           : QStringLiteral(
                 "SELECT CAST(id AS CHAR), CAST(amount AS CHAR), CAST(amount * 2 AS CHAR) FROM ledger "
                 "ORDER BY ledger.amount IS NULL, ledger.amount");
    const QList<QStringList> want = server_texts(
        pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"),
        [&](QSqlDatabase& db) {
          db.setHostName(c->host);
          db.setPort(c->port.toInt());
          db.setDatabaseName(c->database);
          db.setUserName(c->user);
          db.setPassword(c->password);
        },
        text_sql);
    QCOMPARE(want.size(), 7);
    // These lines pin the expected order before it is used: the NULL is last, -10000.9481 stands
    // before -1001.9847, and the largest amount is next to last with its exact double. They show
    // that the server sorted by number.
    QCOMPARE(want[6][1], QString());
    QCOMPARE(want[5][2], QStringLiteral("24691357802469135780.2469135780"));
    QCOMPARE(want[1][1], QStringLiteral("-10000.9481000000"));
    QCOMPARE(want[2][1], QStringLiteral("-1001.9847000000"));
    QStringList expected;
    for (const QStringList& row : want) expected << row.join(QLatin1Char(','));

    // Writes each row as its cells joined by commas, with a null as nothing. That is also how the
    // CSV export writes these rows, since no value holds a comma or a quote, so one expected list
    // serves the grid, the file and the reopened worksheet.
    auto rows_of = [](const DataFrame& df) {
      QStringList out;
      for (qint64 r = 0; r < df.row_count(); ++r) {
        QStringList cells;
        for (int col = 0; col < df.column_count(); ++col)
          cells << (df.column(col).is_null(r) ? QString() : df.value_text(r, col));
        out << cells.join(QLatin1Char(','));
      }
      return out;
    };
    // A worksheet of the rows read (a database source loads through a Cloud Worker).
    const auto read_result = RelationalReader(*c).read(SamplingTechnique::ALL, std::nullopt);
    QCOMPARE(engine_types(*read_result.frame), (QStringList{"other", "DECIMAL(38,10)"}));
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult loaded = wsm->load(std::make_shared<InMemoryConnConf>(QString(), read_result.frame));
    QVERIFY2(loaded.success, qPrintable(loaded.msgs_text()));
    // The rows were read in no set order, so the match with "expected" rests on the sort step. The
    // formula then adds the doubled amount as a third column, as the server's query does.
    const QList<OPResult> ran = wsm->run_step_list(
        {Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"amount"}},
                                         {StepParam::ASCENDING_LIST, QVariantList{true}}}),
         Step(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                                                {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[amount] * 2")}})},
        false);
    // Each step reports its own result, and checking them one by one shows the message of the step
    // that failed.
    for (const OPResult& r : ran) QVERIFY2(r.success, qPrintable(r.msgs_text()));
    QCOMPARE(rows_of(*wsm->ws()->df()), expected);
    // A product is as wide as its values need (the engine's own rule would overflow past 38 digits).
    QCOMPARE(engine_types(*wsm->ws()->df()), (QStringList{"other", "DECIMAL(38,10)", "DECIMAL(31,10)"}));

    const QString csv = dir_ + QStringLiteral("/ledger_%1.csv").arg(server);
    const OPResult exported = wsm->export_to_csv(csv);
    QVERIFY2(exported.success, qPrintable(exported.msgs_text()));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the last line break. No row is lost by it,
    // because each row has at least the commas between its cells.
    QCOMPARE(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList{QStringLiteral("id,amount,twice")} + expected);

    const QString saved = dir_ + QStringLiteral("/ledger_%1").arg(server) + CoreDef::APP_FILE_TYPE;
    const OPResult stored = wsm->save_ws(std::make_shared<LocalFileConnConf>(saved), true);
    QVERIFY2(stored.success, qPrintable(stored.msgs_text() + stored.details));
    // A second manager opens the saved file, so nothing can come from the first one's memory. Its
    // load covers the load step, and the steps after it, the sort and the formula, are run
    // explicitly before the rows are compared.
    auto back = WorksheetManager::create({}, SamplingSettings());
    const OPResult reopened = back->load(std::make_shared<LocalFileConnConf>(saved));
    QVERIFY2(reopened.success, qPrintable(reopened.msgs_text()));
    back->run_step_list(back->ws()->steps_without_load_step(), true);
    QCOMPARE(rows_of(*back->ws()->df()), expected);
    QCOMPARE(engine_types(*back->ws()->df()), (QStringList{"other", "DECIMAL(38,10)", "DECIMAL(31,10)"}));
    // mid(1) leaves out the id column. The frame must name both the source amounts and the formula
    // column as decimals, though their frame type is the general "object".
    QCOMPARE(back->ws()->df()->value_type_names().mid(1), (QStringList{"decimal", "decimal"}));
  }

  // A SQLite number column holding texts keeps them as they are (never 0.0 for a text, never a rounded long
  // decimal); one of plain numbers stays a float column with every digit of its doubles.
  void sqlite_decimal_texts_keep_every_digit() {
    const QString file = dir_ + QStringLiteral("/decimals.db");
    // A NUMERIC column turns '2.5' into a real number but keeps 'n/a' as text, and the last row
    // adds an integer. The column thus holds three kinds of value and is read as text with a note.
    // The TEXT column keeps '12345678901241.5678' as typed, though it looks like a number.
    sqlite_exec(file, {"CREATE TABLE d (amount NUMERIC(18,4), r REAL, t TEXT)",
                       "INSERT INTO d VALUES ('n/a', 0.30000000000000004, '12345678901241.5678'), "
                       "('2.5', 2.5, '2.5'), (NULL, NULL, NULL), (12345678901241, 1e300, '1')"});
    auto c = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    c->database_file = file;
    c->sql_query = QStringLiteral("SELECT * FROM d");
    const auto result = RelationalReader(*c, file).read(SamplingTechnique::ALL, std::nullopt);
    QCOMPARE(dtypes(*result.frame), (QStringList{"object", "float64", "object"}));
    QCOMPARE(texts(*result.frame, 0), (QStringList{"n/a", "2.5", "", "12345678901241"}));
    // 0.30000000000000004 needs all 17 digits to name its double. A text with fewer digits would
    // show 0.3, which is a different number.
    QCOMPARE(texts(*result.frame, 1), (QStringList{"0.30000000000000004", "2.5", "", "1e+300"}));
    QCOMPARE(texts(*result.frame, 2), (QStringList{"12345678901241.5678", "2.5", "", "1"}));
    QVERIFY2(result.warning.contains("Column 'amount' holds integer, real and text values, read as text"),
             qPrintable(result.warning));
  }

  // SQLite keeps each value's own type whatever the column declares: a column of one kind is read as that kind, one
  // of several kinds as text with a word, and no value is converted into another (a REAL beyond the integers is no
  // wrapped integer). The grid's texts are the CSV export's.
  void sqlite_values_keep_their_own_kinds_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("top");  // a Top sample of this many rows; -1 every row
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("note");
    const QString mixed_note = "Column 'v' holds integer, real, text and blob values, read as text";
    // Column v has no declared type, so SQLite stores each value as it was given. '007' keeps its
    // zeros, the single byte 01 appears as base64 "AQ==", and the NULL is an empty text that is
    // not listed among the kinds.
    QTest::newRow("mixed affinity") << "SELECT v FROM mixed ORDER BY id" << qint64(-1) << "object"
                                    << QStringList{"1", "two", "3.5", "007", "", "AQ==", "4611686018427387904"}
                                    << mixed_note;
    // The note speaks of the rows that were read: the blob is in row 6, so a sample of three rows
    // must not mention it.
    QTest::newRow("mixed affinity, the preview's first rows")
        << "SELECT v FROM mixed ORDER BY id" << qint64(3) << "object" << QStringList{"1", "two", "3.5"}
        << "Column 'v' holds integer, real and text values, read as text";
    // Adding 1 to the largest 64-bit integer makes SQLite continue with a real number, while 1 + 1
    // stays an integer. The column is read as floats, and the large value must not wrap round to a
    // negative integer.
    QTest::newRow("a view beyond the integers") << "SELECT x FROM big_view ORDER BY x" << qint64(-1) << "float64"
                                                << QStringList{"2.0", "9.223372036854776e+18"} << "";
    // Numbers of two kinds without a text need no note. The integers are shown with one decimal,
    // and 4611686018427387904 still has all its digits.
    QTest::newRow("integers then a real") << "SELECT v FROM mixed WHERE id IN (1, 3, 7) ORDER BY id" << qint64(-1)
                                          << "object" << QStringList{"1.0", "3.5", "4611686018427387904.0"} << "";
    // 9007199254740993 is 2 to the power 53, plus 1, the first integer a double cannot hold. A
    // detour through floats would end it in 992. The other value is the lowest signed 64-bit
    // integer.
    QTest::newRow("BIGINT beyond a double") << "SELECT b FROM wide_ints ORDER BY b" << qint64(-1) << "int64"
                                            << QStringList{"-9223372036854775808", "9007199254740993"} << "";
    // The declared BOOLEAN does not decide: the value 2 is no truth value, so the column is read
    // as integers. The flag column of "typed", which holds 1 and NULL, is read as bool.
    QTest::newRow("a boolean column holding 2")
        << "SELECT f FROM flags ORDER BY rowid" << qint64(-1) << "int64" << QStringList{"1", "0", "2"} << "";
    QTest::newRow("text, then an integer")
        << "SELECT v FROM mixed WHERE id IN (2, 1) ORDER BY id DESC" << qint64(-1) << "object"
        << QStringList{"two", "1"} << "Column 'v' holds integer and text values, read as text";
  }
  void sqlite_values_keep_their_own_kinds() {
    QFETCH(QString, sql);
    QFETCH(qint64, top);
    QFETCH(QString, dtype);
    QFETCH(QStringList, values);
    QFETCH(QString, note);
    const QString file = dir_ + QStringLiteral("/kinds.db");
    // All data rows query the same file, so the first one creates it and the later ones find it.
    if (!QFileInfo::exists(file))
      sqlite_exec(file, {"CREATE TABLE mixed (id INTEGER, v)",
                         "INSERT INTO mixed VALUES (1, 1), (2, 'two'), (3, 3.5), (4, '007'), (5, NULL), (6, x'01'), "
                         "(7, 4611686018427387904)",
                         "CREATE TABLE big (n INTEGER)", "INSERT INTO big VALUES (1), (9223372036854775807)",
                         "CREATE VIEW big_view AS SELECT n + 1 AS x FROM big", "CREATE TABLE wide_ints (b BIGINT)",
                         "INSERT INTO wide_ints VALUES (9007199254740993), (-9223372036854775808)",
                         "CREATE TABLE flags (f BOOLEAN)", "INSERT INTO flags VALUES (1), (0), (2)"});
    auto c = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
    c->database_file = file;
    c->sql_query = sql;
    const auto result = RelationalReader(*c, file).read(top < 0 ? SamplingTechnique::ALL : SamplingTechnique::TOP,
                                                        top < 0 ? std::nullopt : std::optional<qint64>(top));
    QCOMPARE(dtypes(*result.frame), QStringList{dtype});
    QCOMPARE(texts(*result.frame, 0), values);
    // An empty note means that no warning at all is allowed, not just that the mixed-kinds text is
    // absent.
    if (note.isEmpty())
      QVERIFY2(result.warning.isEmpty(), qPrintable(result.warning));
    else
      QVERIFY2(result.warning.contains(note), qPrintable(result.warning));
    const QString csv = dir_ + QStringLiteral("/kinds_%1.csv").arg(QString::number(qHash(QTest::currentDataTag())));
    Exporter::write_csv(*result.frame, csv);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Empty lines must be kept here: with a single column, a NULL is written as an empty line, and
    // skipping it would shorten the list. Only the piece after the final line break is removed,
    // and mid(1) then drops the header.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeLast();
    QCOMPARE(lines.mid(1), values);
  }

  // The user's SQL runs read-only and alone: writing statements fail with the driver's text.
  void writing_sql_fails_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("says");
    // Runs the same three attempts against each source. The two writes must fail in the database,
    // while the pair of statements is refused with the reader's own "several SQL" message.
    for (const QString& s : {QStringLiteral("sqlite"), QStringLiteral("postgresql"), QStringLiteral("mysql")}) {
      QTest::addRow("%s delete", qPrintable(s)) << s << "DELETE FROM artists"
                                                << "Query failed on";
      QTest::addRow("%s update", qPrintable(s)) << s << "UPDATE artists SET Name = 'x'"
                                                << "Query failed on";
      QTest::addRow("%s second statement", qPrintable(s)) << s << "SELECT 1; DROP TABLE albums"
                                                          << "several SQL";
    }
    // A lone COMMIT passes as a single statement, yet it would end the transaction that keeps the
    // session read-only. It therefore has to end in an error too.
    QTest::addRow("postgresql leaving the read-only transaction") << "postgresql"
                                                                  << "COMMIT"
                                                                  << "Query failed on";
  }
  void writing_sql_fails() {
    QFETCH(QString, server);
    QFETCH(QString, sql);
    QFETCH(QString, says);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    auto c = conf(server, sql);
    const QString msg = failure(*c);
    QVERIFY2(msg.contains(says), qPrintable(msg));
    // The message must also say which source failed, in the same words as describe() uses.
    QVERIFY2(msg.contains(RelationalReader(*c).describe()), qPrintable(msg));
    // An error message alone does not prove that nothing was written, so the rows are counted
    // again: three artists and four albums, as created in initTestCase.
    QCOMPARE(read(*conf(server, QStringLiteral("SELECT * FROM artists")))->row_count(), 3);
    auto albums = read(*conf(server, QStringLiteral("SELECT * FROM albums")));
    QCOMPARE(albums->row_count(), 4);
    // PostgreSQL folds unquoted names to lower case and the others keep their capitals, so the
    // names are compared in lower case.
    QCOMPARE(albums->columns().join(',').toLower(), QStringLiteral("albumid,title,artistid"));
  }

  void sampling_data() {
    QTest::addColumn<int>("technique");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QStringList>("expected");  // labels, equal to the values here
    QTest::addColumn<bool>("counted");
    QTest::newRow("all") << int(SamplingTechnique::ALL) << qint64(-1)
                         << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"} << true;
    QTest::newRow("top") << int(SamplingTechnique::TOP) << qint64(3) << QStringList{"0", "1", "2"} << false;
    // "counted" tells whether the reader learns the total. With a limit of 30 it reaches the end
    // after ten rows and knows it. With a limit of 3 it stops early, and the total stays unknown.
    QTest::newRow("top beyond the rows") << int(SamplingTechnique::TOP) << qint64(30)
                                         << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"} << true;
    QTest::newRow("top 0") << int(SamplingTechnique::TOP) << qint64(0) << QStringList{} << false;
    QTest::newRow("bottom") << int(SamplingTechnique::BOTTOM) << qint64(3) << QStringList{"7", "8", "9"} << true;
    // The expected rows come from FileReader's own function for 4 of 10 rows. The test therefore
    // relies on that function giving the same positions each time, and on the database reader
    // making the same choice as the file reader.
    QStringList random;
    for (qint64 p : FileReader::random_positions(10, 4)) random << QString::number(p);
    QTest::newRow("random") << int(SamplingTechnique::RANDOM) << qint64(4) << random << true;
  }
  void sampling() {
    QFETCH(int, technique);
    QFETCH(qint64, n);
    QFETCH(QStringList, expected);
    QFETCH(bool, counted);
    std::optional<qint64> total;
    // With ORDER BY x each value equals its row's position, so one expected list can be compared
    // with both the labels and the values. An n below zero means that no count is passed.
    auto df = read(*conf("sqlite", "SELECT x FROM nums ORDER BY x"), SamplingTechnique(technique),
                   n < 0 ? std::nullopt : std::optional<qint64>(n), &total);
    QCOMPARE(labels(*df), expected);
    QCOMPARE(texts(*df, 0), expected);
    QCOMPARE(total.has_value(), counted);
    if (counted) QCOMPARE(*total, 10);
  }

  // Without SQL the table named is read; its name stays one quoted identifier.
  void default_query_reads_the_named_table() {
    auto c = conf("sqlite");
    // The name holds quotes, blanks and a dot. Split at the dot or left unquoted, it would not
    // find the table that holds 42.
    c->target_table_name = QStringLiteral("My \"odd\" table.v2");
    auto df = read(*c);
    QCOMPARE(texts(*df, 0), QStringList{"42"});
    // Kept as one quoted name, this is just a table that does not exist. If it were pasted into
    // the SQL as it stands, the second half would be a statement of its own, so the artists are
    // counted afterwards.
    c->target_table_name = QStringLiteral("albums; DROP TABLE artists");
    QVERIFY(failure(*c).contains(QLatin1String("no such table")));
    QCOMPARE(read(*conf("sqlite", "SELECT * FROM artists"))->row_count(), 3);
  }

  void bad_sources_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("missing sqlite file") << "sqlite"
                                         << "missing file" << QStringList{"/no/such/file.db", "does not exist"};
    // The port is part of the expected text: the message must name host and port together, the
    // user and the kind of failure.
    QTest::newRow("postgresql refused") << "postgresql"
                                        << "closed port" << QStringList{"127.0.0.1:1", "tvx_user", "Could not connect"};
    QTest::newRow("postgresql wrong password")
        << "postgresql"
        << "wrong password" << QStringList{"127.0.0.1", "tvx_user", "password authentication failed"};
    QTest::newRow("postgresql query error") << "postgresql"
                                            << "bad query" << QStringList{"no_such_table", "Query failed on"};
    QTest::newRow("mysql wrong password") << "mysql"
                                          << "wrong password" << QStringList{"127.0.0.1", "tvx_user", "Access denied"};
  }
  // "change" picks the one setting that is spoiled. A word that matches none of the cases leaves
  // the configuration intact, the read succeeds, failure() returns an empty text, and the checks
  // on "says" fail.
  void bad_sources() {
    QFETCH(QString, server);
    QFETCH(QString, change);
    QFETCH(QStringList, says);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    auto c = conf(server, QStringLiteral("SELECT * FROM artists"));
    // Kept before the settings are spoiled, so that the message can be searched for the server's
    // real password as well as for the wrong one.
    const QString real_password = c->password;
    if (change == QLatin1String("missing file")) c->database_file = QStringLiteral("/no/such/file.db");
    if (change == QLatin1String("closed port")) c->port = QStringLiteral("1");
    if (change == QLatin1String("wrong password")) c->password = QStringLiteral("Wrong-Secret-77");
    if (change == QLatin1String("bad query")) c->sql_query = QStringLiteral("SELECT * FROM no_such_table");
    const QString msg = failure(*c);
    for (const QString& s : says) QVERIFY2(msg.contains(s), qPrintable(msg));
    QVERIFY(!msg.contains(QLatin1String("Wrong-Secret-77")));
    // Every text contains the empty text, so this check makes sense only when there is a password.
    // The SQLite row has none.
    if (!real_password.isEmpty()) QVERIFY(!msg.contains(real_password));
  }

  // A custom connection names a DuckDB or SQLite file; it is read-only and reaches no other file.
  void custom_database_files_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");  // first column's values, or a failure's text
    // DuckDB sorts NULLs last, so the item without an id ends the list, and its empty text leaves
    // the trailing comma.
    QTest::newRow("duckdb") << "shop.duckdb"
                            << "SELECT * FROM items ORDER BY id"
                            << "1,2,";
    // DECIMAL(6,2) is narrow enough for a float column, so 1.5 and 3 appear as "1.5" and "3.0",
    // with the missing price between them.
    QTest::newRow("duckdb types") << "shop.duckdb"
                                  << "SELECT price, label, day FROM items ORDER BY id"
                                  << "1.5,,3.0";
    // One date outside the datetime range turns the whole column into text, the second date
    // included. Both still read as plain dates.
    QTest::newRow("duckdb far date") << "shop.duckdb"
                                     << "SELECT * FROM (SELECT DATE '0001-01-01' AS d UNION ALL "
                                        "SELECT day FROM items WHERE id = 1) ORDER BY d"
                                     << "0001-01-01,2024-02-29";
    QTest::newRow("duckdb delete") << "shop.duckdb"
                                   << "DELETE FROM items"
                                   << "read-only";
    QTest::newRow("duckdb second statement") << "shop.duckdb"
                                             << "SELECT 1; DROP TABLE items"
                                             << "several SQL";
    QTest::newRow("duckdb other files") << "shop.duckdb"
                                        << "SELECT * FROM read_csv('/etc/passwd')"
                                        << "disabled";
    // The connection type is the same as for the DuckDB rows, so the reader has to find out for
    // itself that this file is a SQLite database.
    QTest::newRow("sqlite") << "chinook.db"
                            << "SELECT ArtistId FROM artists ORDER BY 1"
                            << "1,2,3";
    QTest::newRow("sqlite delete") << "chinook.db"
                                   << "DELETE FROM artists"
                                   << "readonly";
    QTest::newRow("not a database") << "notes.txt"
                                    << "SELECT 1"
                                    << "neither a SQLite nor a DuckDB";
    QTest::newRow("missing") << "none.duckdb"
                             << "SELECT 1"
                             << "does not exist";
  }
  void custom_database_files() {
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QVERIFY(write_shop_files(dir_));
    auto c = custom_db(dir_ + QLatin1Char('/') + file, sql);
    QString msg;
    DataFramePtr df;
    try {
      df = RelationalReader(*c, c->connection_string).read(SamplingTechnique::ALL, std::nullopt).frame;
    } catch (const Error& e) {
      msg = e.message();
    }
    // "expected" has two meanings, and the outcome decides which applies. A read that should have
    // failed compares its values with the message text, and a read that should have worked looks
    // for the values in the message, so a wrong outcome fails the test either way.
    if (!df) {
      QVERIFY2(msg.contains(expected), qPrintable(msg));
      QVERIFY(msg.contains(c->connection_string));
    } else {
      QCOMPARE(texts(*df, 0).join(','), expected);
    }
    // Whatever the query tried, the three items must still be there when the file is opened again.
    if (file == QLatin1String("shop.duckdb")) {
      c->sql_query = QStringLiteral("SELECT count(*) FROM items");
      auto n = RelationalReader(*c, c->connection_string).read(SamplingTechnique::ALL, std::nullopt).frame;
      QCOMPARE(n->value_text(0, 0), QStringLiteral("3"));
    }
  }

  // A query's repeated column names (letter case aside) are numbered, with a word, from every kind of source.
  void repeated_column_names_are_numbered_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("note");
    // Names are compared without regard to case, but each keeps its own spelling. The second "id"
    // becomes "id.1" and the third, written ID, becomes "ID.2". The join on id drops the item
    // whose id is NULL.
    QTest::newRow("duckdb") << "shop.duckdb"
                            << "SELECT a.id, b.id, a.label AS ID FROM items a JOIN items b ON a.id = b.id ORDER BY 1"
                            << QStringList{"id", "id.1", "ID.2"}
                            << "The query names \"id\" more than once: column 2 is \"id.1\", column 3 is \"ID.2\".";
    QTest::newRow("sqlite") << "chinook.db"
                            << "SELECT ArtistId, ArtistId, Name AS artistid FROM artists ORDER BY 1"
                            << QStringList{"ArtistId", "ArtistId.1", "artistid.2"}
                            << ": the query names \"ArtistId\" more than once: column 2 is \"ArtistId.1\", column 3 "
                               "is \"artistid.2\".";
  }
  void repeated_column_names_are_numbered() {
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QStringList, columns);
    QFETCH(QString, note);
    QVERIFY(write_shop_files(dir_));
    auto c = custom_db(dir_ + QLatin1Char('/') + file, sql);
    const auto result = RelationalReader(*c, c->connection_string).read(SamplingTechnique::ALL, std::nullopt);
    QCOMPARE(result.frame->columns(), columns);
    // Only the end of the warning is compared, because the SQLite note follows other text. Its
    // expected part starts with the colon after that text.
    QVERIFY2(result.warning.endsWith(note), qPrintable(result.warning));
    // Columns 1 and 2 select the same source column, so equal values show that renaming did not
    // mix up or lose the second one.
    QCOMPARE(result.frame->value_text(0, 1), result.frame->value_text(0, 0));
    QCOMPARE(result.frame->value_text(0, 0), QStringLiteral("1"));
  }

  // A DuckDB file's dates and times beyond a frame's range come as text with a word, as from the servers.
  void duckdb_file_far_dates_come_as_text_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("first_row");
    QTest::addColumn<QString>("warning");
    // Year 99 lies before the range and year 3000 after it, so both ends are tested. The date that
    // fits, in the same row, keeps its datetime type.
    QTest::newRow("date and timestamp")
        << "SELECT * FROM events ORDER BY id" << QStringList{"int32", "object", "object", "datetime64[ns]"}
        << QStringList{"1", "0099-03-01", "3000-01-01 10:00:00", "2024-02-29"}
        << "The columns \"day\", \"stamp\" hold dates outside the range a datetime column holds (1677-09-22 to "
           "2262-04-11) and were kept as text.";
    // The query ends in a line comment. Anything the reader might add behind it on the same line
    // would become part of that comment. The warning must use the renamed column "d", not the
    // table's "day".
    QTest::newRow("renamed, a closing comment")
        << "SELECT day AS d, ok AS \"d 2\", id FROM events ORDER BY id -- the last line"
        << QStringList{"object", "datetime64[ns]", "int32"} << QStringList{"0099-03-01", "2024-02-29", "1"}
        << "The column \"d\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and "
           "was kept as text.";
    // Descending order puts the row with the infinite timestamp first. The closing semicolon and
    // the blanks after it must not get in the way of a second pass over the query.
    QTest::newRow("a closing semicolon")
        << "SELECT stamp FROM events ORDER BY id DESC;  " << QStringList{"object"} << QStringList{"infinity"}
        << "The column \"stamp\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) "
           "and was kept as text.";
    // Both notes apply at once and are joined by a semicolon into one sentence. The second one
    // uses the new name "day.1".
    QTest::newRow("a repeated name")
        << "SELECT day, day FROM events ORDER BY id" << QStringList{"object", "object"}
        << QStringList{"0099-03-01", "0099-03-01"}
        << "The query names \"day\" more than once: column 2 is \"day.1\"; the columns \"day\", \"day.1\" hold dates "
           "outside the range a datetime column holds (1677-09-22 to 2262-04-11) and were kept as text.";
    QTest::newRow("dates that fit") << "SELECT ok FROM events ORDER BY id" << QStringList{"datetime64[ns]"}
                                    << QStringList{"2024-02-29"} << "";
  }
  void duckdb_file_far_dates_come_as_text() {
    QFETCH(QString, sql);
    QFETCH(QStringList, types);
    QFETCH(QStringList, first_row);
    QFETCH(QString, warning);
    const QString file = dir_ + QStringLiteral("/events.duckdb");
    // The first data row makes the file and the others reuse it. make_duckdb_file() returns an
    // error text, so an empty string means success.
    if (!QFileInfo::exists(file))
      QCOMPARE(tavrix_test::make_duckdb_file(
                   file,
                   "CREATE TABLE events (id INTEGER, day DATE, stamp TIMESTAMP, ok DATE); "
                   "INSERT INTO events VALUES (1, DATE '0099-03-01', TIMESTAMP '3000-01-01 10:00:00', DATE "
                   "'2024-02-29'), (2, DATE '2024-01-01', TIMESTAMP 'infinity', NULL)"),
               QString());
    auto c = custom_db(file, sql);
    const auto result = RelationalReader(*c, file).read(SamplingTechnique::ALL, std::nullopt);
    QCOMPARE(dtypes(*result.frame), types);
    QStringList row;
    for (int col = 0; col < result.frame->column_count(); ++col) row << result.frame->value_text(0, col);
    QCOMPARE(row, first_row);
    // The whole warning is compared, so an extra note fails the test, as does any warning for
    // dates that fit.
    QCOMPARE(result.warning, warning);
  }

  // A DuckDB file's decimals of more digits than a double holds load as exact decimals: every digit read and
  // written to CSV as it was; narrower ones are float columns.
  void duckdb_file_wide_decimals_keep_every_digit() {
    const QString file = dir_ + QStringLiteral("/ledger.duckdb");
    QCOMPARE(
        tavrix_test::make_duckdb_file(file,
                                      "CREATE TABLE ledger (id INTEGER, amount DECIMAL(38,10), price DECIMAL(18,2), "
                                      "small DECIMAL(10,2)); INSERT INTO ledger VALUES "
                                      "(1, 12345678901234567.1234567891, 1234567890123456.25, 12345678.25), "
                                      "(2, NULL, -0.5, NULL), (3, -0.0000000001, 0, -1.5)"),
        QString());
    auto c = custom_db(file, QStringLiteral("SELECT * FROM ledger ORDER BY id"));
    const auto result = RelationalReader(*c, file).read(SamplingTechnique::ALL, std::nullopt);
    const DataFrame& df = *result.frame;
    // 38 and 18 digits are more than a double holds and stay exact, while DECIMAL(10,2) becomes a
    // float and shows here as "other". The servers' decimals are divided at the same point.
    QCOMPARE(engine_types(df), (QStringList{"other", "DECIMAL(38,10)", "DECIMAL(18,2)", "other"}));
    QCOMPARE(dtypes(df), (QStringList{"int32", "object", "object", "float64"}));
    QCOMPARE(texts(df, 1), (QStringList{"12345678901234567.1234567891", "", "-0.0000000001"}));
    // Exact decimals show the full scale of their type, so -0.5 reads "-0.50" and 0 reads "0.00".
    // The float column beside them writes -1.5 in the CSV without padding.
    QCOMPARE(texts(df, 2), (QStringList{"1234567890123456.25", "-0.50", "0.00"}));
    const QString csv = dir_ + QStringLiteral("/ledger_duckdb.csv");
    Exporter::write_csv(df, csv);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"id,amount,price,small", "1,12345678901234567.1234567891,1234567890123456.25,12345678.25",
                          "2,,-0.50,", "3,-0.0000000001,0.00,-1.5"}));
  }

  // Every driver's types written into a new table (names quoted as one identifier), appended, read back.
  // Bytes, nested values and UUIDs show as their text (bytes as base64, nested values as JSON) and an export to a
  // format that has their type writes that type: Parquet bytes, lists, structs, maps and UUIDs, SQLite bytes. A
  // type the format lacks (a struct in SQLite) is written as the text, as is a text that no longer converts back.
  // Each value is read back with its type and its exact bytes or elements; a missing value stays missing.
  void typed_values_export_in_their_types_data() {
    // "parquet: <DuckDB value>", "json: <the JSON value>" or "sqlite: <SQLite value>"
    QTest::addColumn<QString>("source");
    // Each data row is one journey: a value is read from "source", shown as "shown", perhaps
    // changed by "step", written to "target" and read back there with its type.
    QTest::addColumn<QString>("shown");   // the grid's text of the value
    QTest::addColumn<QString>("target");  // parquet or sqlite
    QTest::addColumn<QString>("step");    // "sort": through a sort step first; "edit": "!" added to each text
    QTest::addColumn<QString>("type");    // the column's type read back
    QTest::addColumn<QString>("back");    // the value read back: hex of bytes, else its text
    // The bytes are 00, FF and 41, which give "AP9B" in base64 and "00FF41" in hexadecimal. A zero
    // byte and one that is not valid UTF-8 would both be damaged if the value were treated as text
    // on the way.
    const QString blob = "parquet: '\\x00\\xFF\\x41'::BLOB";
    const QString list = "parquet: [1, NULL, 3]::INTEGER[]";
    const QString strct = "parquet: {'a': 1, 'b': 'x y'}";
    const QString map = "parquet: MAP {'k': 2.5::DOUBLE, 'm': -1.0::DOUBLE}";
    const QString uuid = "parquet: 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::UUID";
    const QString sqlite_blob = "sqlite: X'00FF41'";
    QTest::newRow("parquet blob -> parquet") << blob << "AP9B"
                                             << "parquet"
                                             << ""
                                             << "BLOB"
                                             << "00FF41";
    QTest::newRow("parquet blob, sorted -> parquet") << blob << "AP9B"
                                                     << "parquet"
                                                     << "sort"
                                                     << "BLOB"
                                                     << "00FF41";
    // The two texts differ on purpose: the grid shows the list as JSON, with "null" in lower case
    // and no blanks, while the value read back is DuckDB's own text for a list.
    QTest::newRow("parquet list -> parquet") << list << "[1,null,3]"
                                             << "parquet"
                                             << ""
                                             << "INTEGER[]"
                                             << "[1, NULL, 3]";
    QTest::newRow("parquet struct -> parquet") << strct << "{\"a\":1,\"b\":\"x y\"}"
                                               << "parquet"
                                               << ""
                                               << "STRUCT(a INTEGER, b VARCHAR)"
                                               << "{'a': 1, 'b': x y}";
    QTest::newRow("parquet map -> parquet") << map << "{\"k\":2.5,\"m\":-1.0}"
                                            << "parquet"
                                            << ""
                                            << "MAP(VARCHAR, DOUBLE)"
                                            << "{k=2.5, m=-1.0}";
    QTest::newRow("parquet uuid -> parquet") << uuid << "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"
                                             << "parquet"
                                             << ""
                                             << "UUID"
                                             << "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11";
    // The file declares no types. Whole numbers in JSON are read as BIGINT, so the Parquet file
    // holds BIGINT[] where the list given with its type has INTEGER[].
    QTest::newRow("json struct -> parquet") << "json: {\"a\": [1, 2], \"b\": \"x\"}"
                                            << "{\"a\":[1,2],\"b\":\"x\"}"
                                            << "parquet"
                                            << ""
                                            << "STRUCT(a BIGINT[], b VARCHAR)"
                                            << "{'a': [1, 2], 'b': x}";
    QTest::newRow("sqlite blob -> parquet") << sqlite_blob << "AP9B"
                                            << "parquet"
                                            << ""
                                            << "BLOB"
                                            << "00FF41";
    QTest::newRow("sqlite blob, sorted -> parquet") << sqlite_blob << "AP9B"
                                                    << "parquet"
                                                    << "sort"
                                                    << "BLOB"
                                                    << "00FF41";
    QTest::newRow("sqlite blob -> sqlite") << sqlite_blob << "AP9B"
                                           << "sqlite"
                                           << ""
                                           << "blob"
                                           << "00FF41";
    QTest::newRow("parquet blob -> sqlite") << blob << "AP9B"
                                            << "sqlite"
                                            << ""
                                            << "blob"
                                            << "00FF41";
    QTest::newRow("parquet blob -> postgresql") << blob << "AP9B"
                                                << "postgresql"
                                                << ""
                                                << "bytea"
                                                << "00FF41";
    QTest::newRow("sqlite blob -> mysql") << sqlite_blob << "AP9B"
                                          << "mysql"
                                          << ""
                                          << "longblob"
                                          << "00FF41";
    // With "!" at its end the text is no longer base64 and cannot become bytes again. The column
    // is then written as text, with the edited value unchanged.
    QTest::newRow("parquet blob, edited -> parquet, as text") << blob << "AP9B!"
                                                              << "parquet"
                                                              << "edit"
                                                              << "VARCHAR"
                                                              << "AP9B!";
    QTest::newRow("parquet list, edited -> parquet, as text") << list << "[1,null,3]!"
                                                              << "parquet"
                                                              << "edit"
                                                              << "VARCHAR"
                                                              << "[1,null,3]!";
    QTest::newRow("sqlite blob, edited -> sqlite, as text") << sqlite_blob << "AP9B!"
                                                            << "sqlite"
                                                            << "edit"
                                                            << "text"
                                                            << "AP9B!";
    // SQLite has no type for nested values, so the JSON text from the grid is what gets stored.
    QTest::newRow("parquet struct -> sqlite, as text") << strct << "{\"a\":1,\"b\":\"x y\"}"
                                                       << "sqlite"
                                                       << ""
                                                       << "text"
                                                       << "{\"a\":1,\"b\":\"x y\"}";
  }
  void typed_values_export_in_their_types() {
    QFETCH(QString, source);
    QFETCH(QString, shown);
    QFETCH(QString, target);
    QFETCH(QString, step);
    QFETCH(QString, type);
    QFETCH(QString, back);
    const bool server = target == QLatin1String("postgresql") || target == QLatin1String("mysql");
    if (server && !have(target)) QSKIP(qPrintable(problem(target)));
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    // The tags hold blanks, commas and arrows, so a hash of the tag's text is used for file and
    // table names. It gives each data row names of its own.
    const QString tag = QString::number(qHash(QString(QTest::currentDataTag())), 16);
    // Takes everything after the first ": ", including later ones, so the struct {'a': 1, 'b': 'x
    // y'} arrives whole.
    const QString value = source.section(QStringLiteral(": "), 1);
    TableHandlePtr table;
    if (source.startsWith(QLatin1String("parquet"))) {
      const QString p = dir_ + QStringLiteral("/typed_%1.parquet").arg(tag);
      // As with the other two sources, a second row holds a NULL next to the value, so each
      // journey also shows that a missing value stays missing.
      con.execute(QStringLiteral("COPY (SELECT * FROM (VALUES (1, %1), (2, NULL)) t(id, v)) TO %2 (FORMAT parquet)")
                      .arg(value, quote_literal(p)));
      table = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {}).table;
    } else if (source.startsWith(QLatin1String("json"))) {
      const QString p = tavrix_test::write_file(
          dir_, QStringLiteral("typed_%1.json").arg(tag),
          QStringLiteral("[{\"id\": 1, \"v\": %1}, {\"id\": 2, \"v\": null}]").arg(value).toUtf8());
      table = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {}).table;
    } else {
      const QString file = dir_ + QStringLiteral("/typed_%1.db").arg(tag);
      sqlite_exec(file, {"CREATE TABLE s (id INTEGER, v BLOB)",
                         QStringLiteral("INSERT INTO s VALUES (1, %1)").arg(value), "INSERT INTO s VALUES (2, NULL)"});
      auto c = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      c->database_file = file;
      c->sql_query = QStringLiteral("SELECT * FROM s ORDER BY id");
      table = RelationalReader(*c, file).read(SamplingTechnique::ALL, std::nullopt).frame->table_handle();
    }
    QVERIFY(table);
    if (step == QLatin1String("sort")) {
      // Sorting by id leaves the two rows where they are. The point is that the values pass
      // through a step and its new table, and must still be written as bytes afterwards.
      const Step sort(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"id"}},
                                                 {StepParam::ASCENDING_LIST, QVariantList{true}}});
      table = StepRunner::run(con, table, sort, eng.new_table_name(QStringLiteral("t")));
    } else if (step == QLatin1String("edit")) {
      // REPLACE swaps only column v and keeps its place. Joining "!" to a NULL gives NULL, so the
      // second row remains missing.
      table = eng.create_view_as(con, eng.new_table_name(QStringLiteral("t")),
                                 QStringLiteral("SELECT * REPLACE (v || '!' AS v) FROM %1").arg(table->quoted_name()),
                                 table);
    }
    const auto frame = DataFrame::from_table(table);
    QCOMPARE(frame->dtype_name(1), QStringLiteral("object"));
    QCOMPARE(texts(*frame, 1), (QStringList{shown, ""}));
    QStringList got;
    if (target == QLatin1String("parquet")) {
      const QString p = dir_ + QStringLiteral("/typed_%1_out.parquet").arg(tag);
      Exporter::write_parquet(*frame, p);
      // Bytes are compared as hexadecimal, which shows each byte plainly. Other types are compared
      // as DuckDB's own text for them.
      const QString form =
          type == QLatin1String("BLOB") ? QStringLiteral("hex(v)") : QStringLiteral("CAST(v AS VARCHAR)");
      QueryResult r = con.query(
          QStringLiteral("SELECT typeof(v), %1 FROM read_parquet(%2) ORDER BY id").arg(form, quote_literal(p)));
      auto f = result_to_frame(r);
      for (qint64 i = 0; i < f->row_count(); ++i) got << f->value_text(i, 0) + QLatin1Char('|') + f->value_text(i, 1);
      // The file reads into the grid as the source did.
      auto again = DataFrame::from_table(FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {}).table);
      QCOMPARE(texts(*again, 1), (QStringList{shown, ""}));
    } else if (server) {
      const QString name = QStringLiteral("typed_w_%1").arg(tag);
      auto dest = conf(target);
      RelationalReader(*dest).write(*frame, name);
      // PostgreSQL's encode() writes lower-case hexadecimal and MariaDB's hex() upper case, so the
      // first is raised to match the expected text.
      const QString hex = target == QLatin1String("postgresql") ? QStringLiteral("upper(encode(v::bytea, 'hex'))")
                                                                : QStringLiteral("hex(v)");
      // The column's declared type is taken from the server's catalogue and put beside each value,
      // so a column created as text would be noticed even if its content looked right.
      auto typed = read(*conf(target, QStringLiteral("SELECT (SELECT data_type FROM information_schema.columns WHERE "
                                                     "table_name = '%1' AND column_name = 'v') AS t, %2 AS h FROM %1 "
                                                     "ORDER BY id")
                                          .arg(name, hex)));
      for (qint64 i = 0; i < typed->row_count(); ++i)
        got << typed->value_text(i, 0) + QLatin1Char('|') + typed->value_text(i, 1);
      QCOMPARE(texts(*read(*conf(target, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(name))), 1),
               (QStringList{shown, ""}));
    } else {
      const QString file = dir_ + QStringLiteral("/typed_%1_out.db").arg(tag);
      // Writing to a table that already exists appends to it, so a file left in place would add
      // rows to the result.
      QFile::remove(file);
      auto dest = std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
      dest->database_file = file;
      RelationalReader(*dest, file).write(*frame, QStringLiteral("w"));
      const QString name = QStringLiteral("typed_check");
      {
        // The check uses Qt's SQLite driver directly, because it needs typeof() for each stored
        // value as SQLite sees it. The block ends before removeDatabase() so that the handle and
        // the query are gone by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("SELECT typeof(v), CASE typeof(v) WHEN 'blob' THEN hex(v) ELSE v END FROM w "
                                  "ORDER BY id")));
        while (q.next()) got << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
      }
      QSqlDatabase::removeDatabase(name);
      dest->sql_query = QStringLiteral("SELECT * FROM w ORDER BY id");
      QCOMPARE(texts(*RelationalReader(*dest, file).read(SamplingTechnique::ALL, std::nullopt).frame, 1),
               (QStringList{shown, ""}));
    }
    // SQLite's typeof() describes the single value and gives "null" for the missing one. In the
    // Parquet file and on the servers the type belongs to the column, so the missing row names the
    // same type as the first.
    const QString missing = target == QLatin1String("sqlite") ? QStringLiteral("null") : type;
    QCOMPARE(got, (QStringList{type + QLatin1Char('|') + back, missing + QLatin1Char('|')}));
  }

  void write_and_append_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void write_and_append() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    auto src = read(*conf(server, QStringLiteral("SELECT * FROM typed")));
    // The name holds backticks, double quotes, blanks and a dot, so it contains the quoting
    // character of each of the three databases.
    const QString target = QStringLiteral("Copy `of` \"typed\".1");
    auto dest = conf(server);
    // The same call is made twice on purpose: the first creates the table, the second finds it and
    // appends. Twice the source's row count proves that the second write did not replace the
    // first.
    RelationalReader(*dest, dest->database_file).write(*src, target);
    RelationalReader(*dest, dest->database_file).write(*src, target);
    dest->target_table_name = target;
    auto back = read(*dest);
    QCOMPARE(back->row_count(), 2 * src->row_count());
    QCOMPARE(back->columns(), src->columns());
    // Row r is compared with source row r modulo the source's row count. With two source rows,
    // rows 0 and 2 must both equal row 0.
    for (qint64 r = 0; r < back->row_count(); ++r)
      for (int c = 0; c < src->column_count(); ++c)
        QCOMPARE(back->value_text(r, c), src->value_text(r % src->row_count(), c));
  }

  // Unsigned 64-bit values and microsecond timestamps read from MariaDB, written into a new table of each server
  // and read back: the same texts.
  void exact_values_written_back_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void exact_values_written_back() {
    QFETCH(QString, server);
    // The source is MariaDB on both data rows, because it has the unsigned column. The PostgreSQL
    // row therefore needs both servers.
    if (!have(server) || !have("mysql")) QSKIP("both servers are needed");
    auto src = read(*conf("mysql", QStringLiteral("SELECT ubig, ts_6, big FROM exact_values ORDER BY id")));
    auto dest = conf(server);
    const QString target = QStringLiteral("exact_copy");
    RelationalReader(*dest).write(*src, target);
    dest->sql_query = QStringLiteral("SELECT * FROM exact_copy");
    auto back = read(*dest);
    // PostgreSQL has no unsigned 64-bit integer, so the values cannot come back as uint64 there
    // and arrive as "object". The texts compared next must be equal on both servers.
    QCOMPARE(dtypes(*back),
             (QStringList{server == QLatin1String("mysql") ? "uint64" : "object", "datetime64[ns]", "int64"}));
    for (int c = 0; c < 3; ++c) QCOMPARE(texts(*back, c), texts(*src, c));
  }

  // Exact decimals read from a server into a worksheet and written into a new table of the server: number columns
  // of the same precision and scale that read back with every digit.
  void exact_decimals_written_back_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("postgresql") << "postgresql";
    QTest::newRow("mysql") << "mysql";
  }
  void exact_decimals_written_back() {
    QFETCH(QString, server);
    if (!have(server)) QSKIP(qPrintable(problem(server)));
    const bool pg = server == QLatin1String("postgresql");
    const QString create = QStringLiteral(
                               "CREATE TABLE %1 (id integer, amount %2, price %3); INSERT INTO %1 VALUES "
                               "(1, 12345678901234567.1234567891, 123456789012345678.25), (2, NULL, -0.5), "
                               "(3, -0.0000000001, 0)")
                               .arg(pg ? QStringLiteral("wide_out") : QStringLiteral("shop.wide_out"),
                                    pg ? QStringLiteral("numeric(38,10)") : QStringLiteral("DECIMAL(38,10)"),
                                    pg ? QStringLiteral("numeric(20,2)") : QStringLiteral("DECIMAL(20,2)"));
    if (pg) {
      QVERIFY2(pg_->exec_sql(pg_->database, create), qPrintable(pg_->problem));
    } else {
      for (const QString& s : create.split(QStringLiteral("; "))) QVERIFY2(my_->root_sql(s), qPrintable(my_->problem));
    }
    auto src = read(*conf(server, QStringLiteral("SELECT * FROM wide_out ORDER BY id")));
    // Pins the starting point: the frame holds exact decimals before it is written, with the
    // precision and scale the table declares.
    QCOMPARE(engine_types(*src), (QStringList{"other", "DECIMAL(38,10)", "DECIMAL(20,2)"}));
    // Through a worksheet, with a formula column computed on the exact values.
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult loaded = wsm->load(std::make_shared<InMemoryConnConf>(QString(), src));
    QVERIFY2(loaded.success, qPrintable(loaded.msgs_text()));
    const QList<OPResult> ran = wsm->run_step_list(
        {Step(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                                                {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[amount] * 2")}})},
        false);
    for (const OPResult& r : ran) QVERIFY2(r.success, qPrintable(r.msgs_text()));
    auto dest = conf(server);
    RelationalReader(*dest).write(*wsm->ws()->df(), QStringLiteral("wide_copy"));
    dest->sql_query = QStringLiteral("SELECT * FROM wide_copy ORDER BY id");
    auto back = read(*dest);
    // The product's column is as wide as its values need.
    QCOMPARE(engine_types(*back), (QStringList{"other", "DECIMAL(38,10)", "DECIMAL(20,2)", "DECIMAL(28,10)"}));
    QCOMPARE(texts(*back, 1), (QStringList{"12345678901234567.1234567891", "", "-0.0000000001"}));
    QCOMPARE(texts(*back, 2), (QStringList{"123456789012345678.25", "-0.50", "0.00"}));
    QCOMPARE(texts(*back, 3), (QStringList{"24691357802469134.2469135782", "", "-0.0000000002"}));
    // A frame of its own (from Python, say) holds no engine types: its marked texts give the column's.
    Column own("amount", DType::OBJECT);
    // The mark is what makes these texts numbers to the writer; without it the column is just an
    // object column of strings.
    own.set_exact_decimal(true);
    for (const char* t : {"123456789012345678.25", "-0.5"}) own.append_text(std::string_view(t));
    own.append_null();
    RelationalReader(*dest).write(*DataFrame::from_columns({own}), QStringLiteral("wide_own"));
    dest->sql_query = QStringLiteral("SELECT * FROM wide_own");
    auto own_back = read(*dest);
    // The texts have two decimals at most, so the scale is 2, and the precision is the full 38
    // digits. The scale shows in the value read back: "-0.5" returns as "-0.50".
    QCOMPARE(engine_types(*own_back), (QStringList{"DECIMAL(38,2)"}));
    QCOMPARE(texts(*own_back, 0), (QStringList{"123456789012345678.25", "-0.50", ""}));
  }

  // 100,000 rows whose table and column names hold capitals, blanks, quotes and a dot: read, written to a new
  // table so named, appended once more, and the new table holds the rows twice.
  void postgresql_write_round_trip() {
    if (!have("postgresql")) QSKIP(qPrintable(pg_->problem));
    // For i = 1 the text is n, '1" with a comma and both kinds of quote, and every seventh text is
    // NULL. These are characters a bulk load could trip over, along with the quotes inside the
    // table and column names.
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "CREATE TABLE \"Big \"\"Q\"\" Table.v1\" (\"Id Col\" bigint, \"Name \"\"x\"\"\" text, "
                           "\"Val\" double precision, \"When\" timestamp, \"Ok\" boolean); "
                           "INSERT INTO \"Big \"\"Q\"\" Table.v1\" SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE "
                           "'n, ''' || i || '\"' END, i * 0.1, TIMESTAMP '2024-01-01' + i * INTERVAL '1 minute', "
                           "i % 2 = 0 FROM generate_series(1, 100000) AS i"),
             qPrintable(pg_->problem));
    auto src = conf("postgresql");
    src->target_table_name = QStringLiteral("Big \"Q\" Table.v1");
    std::optional<qint64> total;
    auto df = read(*src, SamplingTechnique::ALL, std::nullopt, &total);
    QCOMPARE(df->row_count(), 100000);
    // A read of all rows knows its total, so it must equal the number of rows in the frame.
    QCOMPARE(total, std::optional<qint64>(100000));
    QCOMPARE(df->columns(), (QStringList{"Id Col", "Name \"x\"", "Val", "When", "Ok"}));
    auto dest = conf("postgresql");
    const QString target = QStringLiteral("New \"T\" Name.1");
    RelationalReader(*dest).write(*df, target);
    RelationalReader(*dest).write(*df, target);
    // The comparison runs inside the server, without the reader. EXCEPT ALL counts copies, so it
    // finds a row that occurs more often in the new table than twice the source allows. With the
    // count also at 200,000, the two sets of rows must be the same. A difference raises an
    // exception, and exec_sql() then reports failure.
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "DO $$ BEGIN IF (SELECT count(*) FROM \"New \"\"T\"\" Name.1\") <> 200000 OR "
                           "EXISTS (SELECT * FROM \"New \"\"T\"\" Name.1\" EXCEPT ALL "
                           "SELECT * FROM (SELECT * FROM \"Big \"\"Q\"\" Table.v1\" UNION ALL "
                           "SELECT * FROM \"Big \"\"Q\"\" Table.v1\") b) THEN RAISE EXCEPTION 'rows differ'; "
                           "END IF; END $$"),
             qPrintable(pg_->problem));
    // A frame whose column the table lacks changes nothing.
    Column missing(QStringLiteral("missing"), DType::INT64);
    // The frame needs a row as well as the unknown column, so that a write that was not refused
    // would have something to add.
    missing.append_int(1);
    auto other = DataFrame::from_columns({missing});
    bool refused = false;
    try {
      RelationalReader(*dest).write(*other, target);
    } catch (const InvalidInputError& e) {
      refused = e.message().contains(QLatin1String("missing"));
    }
    // The error must name the column the table lacks. The count after it shows that the refused
    // write left the 200,000 rows as they were.
    QVERIFY(refused);
    dest->target_table_name = target;
    QCOMPARE(read(*dest)->row_count(), 200000);
  }
};

// Starts the tests with a core application and no window system, so they run without a display. Qt
// needs an application object to load its SQL drivers. The moc file is included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRelationalReader)
#include "tst_relational_reader.moc"
