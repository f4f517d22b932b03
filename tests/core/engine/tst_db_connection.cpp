// A connection's small answers: a first value as an integer, a statement's or a table's columns without running
// anything.
#include <QtTest>

#include <QElapsedTimer>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

class TestDbConnection : public QObject {
  Q_OBJECT

 private slots:
  void first_value_as_an_integer_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("a count") << "SELECT count(*) FROM range(12345)" << qint64(12345);
    QTest::newRow("rows a table stores") << "CREATE TABLE counted AS SELECT * FROM range(77)" << qint64(77);
    QTest::newRow("the largest BIGINT") << "SELECT 9223372036854775807::BIGINT" << qint64(9223372036854775807LL);
    QTest::newRow("a negative BIGINT") << "SELECT (-5)::BIGINT" << qint64(-5);
    QTest::newRow("a missing BIGINT") << "SELECT NULL::BIGINT" << qint64(0);
    QTest::newRow("no rows") << "SELECT 1::BIGINT WHERE false" << qint64(0);
    QTest::newRow("the first of several rows") << "SELECT range::BIGINT FROM range(40, 50)" << qint64(40);
    QTest::newRow("an INTEGER") << "SELECT 42::INTEGER" << qint64(42);
    QTest::newRow("a HUGEINT") << "SELECT 123456789012::HUGEINT" << qint64(123456789012LL);
    QTest::newRow("a sum of integers") << "SELECT sum(range) FROM range(10)" << qint64(45);
  }
  void first_value_as_an_integer() {
    QFETCH(QString, sql);
    QFETCH(qint64, expected);
    auto& con = Engine::instance().thread_connection();
    con.execute(QStringLiteral("DROP TABLE IF EXISTS counted"));
    QCOMPARE(con.query_int(sql), expected);
  }

  // The columns come from the plan: a query that would take minutes answers at once, and one that cannot be planned
  // throws with the engine's reason.
  void a_statement_s_columns_without_running_it() {
    auto& con = Engine::instance().thread_connection();
    con.execute(QStringLiteral("CREATE OR REPLACE TABLE shaped (n BIGINT, d DECIMAL(38,10), t VARCHAR, ts TIMESTAMP)"));
    QElapsedTimer t;
    t.start();
    StatementColumns c = con.columns_of(
        QStringLiteral("SELECT s.*, count(*) OVER () AS k FROM shaped s, range(10000000000) a WHERE a.range % 7 = 3"));
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(c.column_count(), 5);
    const QStringList names{"n", "d", "t", "ts", "k"};
    const QList<duckdb_type> types{DUCKDB_TYPE_BIGINT, DUCKDB_TYPE_DECIMAL, DUCKDB_TYPE_VARCHAR, DUCKDB_TYPE_TIMESTAMP,
                                   DUCKDB_TYPE_BIGINT};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(c.column_name(i), names[i]);
      QCOMPARE(c.column_type(i), types[i]);
    }
    duckdb_logical_type d = c.column_logical_type(1);
    QCOMPARE(int(duckdb_decimal_width(d)), 38);
    QCOMPARE(int(duckdb_decimal_scale(d)), 10);
    duckdb_destroy_logical_type(&d);
    // Nothing ran: the table is as empty as it was.
    QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM shaped")), qint64(0));
    try {
      con.columns_of(QStringLiteral("SELECT * FROM no_such_table"));
      QFAIL("planned a statement over a missing table");
    } catch (const Error& e) {
      QVERIFY2(e.message().contains(QLatin1String("no_such_table")), qPrintable(e.message()));
    }
  }

  // A table adopted from its name has the columns and types the engine gives it, exact decimals marked.
  void an_adopted_table_s_shape() {
    auto& con = Engine::instance().thread_connection();
    con.execute(
        QStringLiteral("CREATE OR REPLACE TABLE adopted AS SELECT 1::BIGINT AS n, 2.5::DECIMAL(38,10) AS d, "
                       "'x' AS t, DATE '2020-01-02' AS day"));
    auto table = TableHandle::adopt(con, QStringLiteral("adopted"));
    QCOMPARE(table->column_names(), QStringList({"n", "d", "t", "day"}));
    QCOMPARE(table->row_count(), qint64(1));
    const auto& cols = table->columns();
    QCOMPARE(cols[1].decimal, QStringLiteral("DECIMAL(38,10)"));
    QVERIFY(cols[2].varchar);
    QVERIFY(cols[3].date_only);
    QVERIFY(cols[0].decimal.isEmpty());
  }

  // A stored table's columns read from the catalog are those a planned SELECT * gives, type for type; a view, a
  // table of another schema and a missing name are not read so (the caller plans a statement instead).
  void a_table_s_columns_from_the_catalog() {
    auto& con = Engine::instance().thread_connection();
    con.execute(QStringLiteral("CREATE OR REPLACE TYPE mood AS ENUM ('sad', 'ok')"));
    con.execute(QStringLiteral(
        "CREATE OR REPLACE TABLE \"odd \"\"name\"\"\" AS SELECT 1::BIGINT AS __tvx_label, 2.5::DECIMAL(38,10) AS \"a "
        "b\", "
        "'x' AS \"é\", TIMESTAMPTZ '2020-01-02 03:04:05+00' AS ts, [1, 2] AS l, {'k': 1.5::DECIMAL(9,3)} AS s, "
        "'ok'::mood AS m, 1.5::DOUBLE AS \"Mixed\""));
    std::optional<StatementColumns> stored = con.table_columns(QStringLiteral("odd \"name\""));
    QVERIFY(stored);
    StatementColumns planned = con.columns_of(QStringLiteral("SELECT * FROM \"odd \"\"name\"\"\""));
    QCOMPARE(stored->column_count(), 8);
    QCOMPARE(stored->column_count(), planned.column_count());
    for (int i = 0; i < planned.column_count(); ++i) {
      QCOMPARE(stored->column_name(i), planned.column_name(i));
      QCOMPARE(stored->column_type(i), planned.column_type(i));
      duckdb_logical_type a = stored->column_logical_type(i), b = planned.column_logical_type(i);
      char* at = duckdb_logical_type_get_alias(a);
      char* bt = duckdb_logical_type_get_alias(b);
      QCOMPARE(QString::fromUtf8(at ? at : ""), QString::fromUtf8(bt ? bt : ""));
      if (duckdb_get_type_id(a) == DUCKDB_TYPE_DECIMAL) {
        QCOMPARE(duckdb_decimal_width(a), duckdb_decimal_width(b));
        QCOMPARE(duckdb_decimal_scale(a), duckdb_decimal_scale(b));
      }
      duckdb_free(at);
      duckdb_free(bt);
      duckdb_destroy_logical_type(&a);
      duckdb_destroy_logical_type(&b);
    }
    QCOMPARE(stored->column_name(1), QStringLiteral("a b"));
    QCOMPARE(stored->column_name(2), QStringLiteral("é"));
    // the table the handle adopts reads the same
    auto table = TableHandle::adopt(con, QStringLiteral("odd \"name\""));
    QCOMPARE(table->column_names(), QStringList({"a b", "é", "ts", "l", "s", "m", "Mixed"}));
    QCOMPARE(table->columns()[0].decimal, QStringLiteral("DECIMAL(38,10)"));
    QCOMPARE(table->columns()[2].tz, QStringLiteral("UTC"));
    QCOMPARE(table->columns()[5].dtype, DType::CATEGORY);

    con.execute(QStringLiteral("CREATE OR REPLACE VIEW odd_view AS SELECT 1 AS x"));
    QVERIFY(!con.table_columns(QStringLiteral("odd_view")));
    QVERIFY(!con.table_columns(QStringLiteral("no_such_table")));
    con.execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS other"));
    con.execute(QStringLiteral("CREATE OR REPLACE TABLE other.elsewhere AS SELECT 1 AS x"));
    QVERIFY(!con.table_columns(QStringLiteral("elsewhere")));
    // a view and a table elsewhere still adopt through a planned statement
    QCOMPARE(TableHandle::adopt(con, QStringLiteral("odd_view"))->column_names(), QStringList({"x"}));
  }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_db_connection.moc"
