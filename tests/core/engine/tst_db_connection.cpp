// A connection's small answers: a first value as an integer, a statement's columns without running it.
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
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_db_connection.moc"
