/*
 * Checks the tvx_decimal functions, SQL functions that bring a DECIMAL of more than 18 digits to
 * another width at the same scale, against the engine's own CAST. The first tests run both over
 * one table in a shared test database and compare types, counts and digits, or see that both
 * refuse. The later tests look at when the functions come into being: they start from a database
 * that holds none, show it a text or run a statement that names some, and then list or use what it
 * holds. They stay off the shared database, because a registered function remains where it was
 * registered.
 */
#include <QtTest>
#include <thread>

#include "common/duck_test_db.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/lang/exact_number.h"

using namespace tavrixcore::engine::lang;
using tavrixcore::engine::Database;
using tavrixcore::engine::DbConnection;

// The engine's narrowing of a 128-bit DECIMAL to a narrower type of its scale: each value as the cast to that type
// gives it, and the cast's refusal of a value of more digits, over several of the engine's vectors (2,048 rows).
class TestExactDecimalNarrowing : public QObject {
  Q_OBJECT
 private slots:
  void narrows_as_the_cast_data();
  void narrows_as_the_cast();
  void narrows_a_constant();
  void refuses_other_decimals_data();
  void refuses_other_decimals();
  // Registered the first time a statement names one, on the database the statement runs on.
  void the_engine_starts_without_them();
  void provides_what_a_statement_names_data();
  void provides_what_a_statement_names();
  void seen_by_every_connection();
  void threads_name_them_at_once();

 private:
  // Shared by the narrowing and refusal tests. Each data row of the cast comparison replaces table
  // n, so it never sees the values of the row before.
  DuckTestDb db_;
};

// QtTest calls this first and then runs the test once for each row. The flag fits follows from
// width and scale: DECIMAL(26,10) leaves 26 - 10 = 16 whole digits, so 9999999999999999 fits and
// 10000000000000000 does not.
void TestExactDecimalNarrowing::narrows_as_the_cast_data() {
  QTest::addColumn<QString>("values");  // a query of one column x
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("scale");
  QTest::addColumn<bool>("fits");
  const auto of = [](const QString& values, const QString& type) {
    return QStringLiteral("SELECT CAST(x AS %1) AS x FROM (VALUES %2) v(x)").arg(type, values);
  };
  QTest::newRow("amount of 16 whole digits")
      << of("(1234567890123456.1234567890), (-0.0000000001), (NULL), (0)", "DECIMAL(38,10)") << 26 << 10 << true;
  QTest::newRow("largest of the width, either sign")
      << of("(9999999999999999.9999999999), (-9999999999999999.9999999999)", "DECIMAL(38,10)") << 26 << 10 << true;
  QTest::newRow("one digit more") << of("(1.5), (10000000000000000.0000000000)", "DECIMAL(38,10)") << 26 << 10 << false;
  QTest::newRow("one digit more, negative")
      << of("(-10000000000000000.0000000000), (NULL)", "DECIMAL(38,10)") << 26 << 10 << false;
  QTest::newRow("the narrowest 128-bit width")
      << of("(9999999999999999999), (-42)", "DECIMAL(38,0)") << 19 << 0 << true;
  QTest::newRow("past the narrowest 128-bit width")
      << of("(10000000000000000000)", "DECIMAL(38,0)") << 19 << 0 << false;
  // The source has 30 digits instead of 38 and the target is the wider of the two. A function is
  // named after its target alone, so it has to accept sources of different widths.
  QTest::newRow("from 30 digits to 37") << of("(12345678901234567890.1234567890)", "DECIMAL(30,10)") << 37 << 10
                                        << true;
  // every third value missing, across vectors
  QTest::newRow("10,000 values with NULLs")
      << "SELECT CASE WHEN i % 3 = 0 THEN NULL ELSE CAST((i - 5000) * 1000000000000.0000000001 AS DECIMAL(38,10)) END "
         "AS x FROM range(10000) t(i)"
      << 26 << 10 << true;
  // Rows 4096 to 6143 make up the third vector of 2,048, and i = 4500 lies inside it. 1e17 has 18
  // whole digits where 16 fit, so the statement must fail although the two vectors before it
  // convert.
  QTest::newRow("one value too wide in the third vector")
      << "SELECT CAST(CASE WHEN i = 4500 THEN 1e17 ELSE i END AS DECIMAL(38,10)) AS x FROM range(10000) t(i)" << 26
      << 10 << false;
}

void TestExactDecimalNarrowing::narrows_as_the_cast() {
  QFETCH(QString, values);
  QFETCH(int, width);
  QFETCH(int, scale);
  QFETCH(bool, fits);
  // exec returns the error text, empty on success. A failed CREATE stops the row here; otherwise
  // the table of the previous row would be tested in its place.
  QCOMPARE(db_.exec(QStringLiteral("CREATE OR REPLACE TABLE n AS ") + values), QString());
  const QString type = QStringLiteral("DECIMAL(%1,%2)").arg(width).arg(scale);
  const QString narrowed = QStringLiteral("%1(x)").arg(narrowing_function(width, scale));
  const QString cast = QStringLiteral("CAST(x AS %1)").arg(type);
  // Each %1 takes the whole expression, so the cast and the function go through the same query.
  // string_agg skips NULLs, so count tells how many values there are, and hashing each result
  // together with its rowid ties it to its row: a NULL that moved to another row changes the sum.
  const QString digest = QStringLiteral(
      "SELECT any_value(typeof(%1)), count(%1), CAST(sum(hash(%1, rowid)) AS VARCHAR), "
      "string_agg(CAST(%1 AS VARCHAR), '|' ORDER BY rowid) FROM n");
  if (!fits) {
    // The cast has to fail too, or the refusal checked next would not be the cast's behaviour.
    QVERIFY(!db_.exec(digest.arg(cast)).isEmpty());
    const QString error = db_.exec(digest.arg(narrowed));
    QVERIFY2(error.contains(QStringLiteral("a value has more than %1 digits for %2").arg(width).arg(type)),
             qPrintable(error));
    return;
  }
  const QList<QStringList> by_cast = db_.rows(digest.arg(cast));
  // A result without rows gives an empty string here, which is not the type, so two empty results
  // cannot pass as equal in the next comparison.
  QCOMPARE(by_cast.value(0).value(0), type);
  QCOMPARE(db_.rows(digest.arg(narrowed)), by_cast);
}

// One value given to every row of several vectors (the engine's constant vector), and NULL.
void TestExactDecimalNarrowing::narrows_a_constant() {
  const QString f = narrowing_function(26, 10);
  // 5,000 rows of 1.5 sum to 7500, printed with the ten decimals of the scale. count skips NULLs,
  // so its 0 shows that a NULL argument stays NULL.
  QCOMPARE(db_.rows(QStringLiteral("SELECT CAST(sum(%1(CAST(1.5 AS DECIMAL(38,10)))) AS VARCHAR), "
                                   "any_value(typeof(%1(CAST(1.5 AS DECIMAL(38,10))))), "
                                   "count(%1(CAST(NULL AS DECIMAL(38,10)))) FROM range(5000)")
                        .arg(f)),
           (QList<QStringList>{{"7500.0000000000", "DECIMAL(26,10)", "0"}}));
}

void TestExactDecimalNarrowing::refuses_other_decimals_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("function");
  QTest::addColumn<QString>("error");
  // 1.5 at scale 4 is stored as 15000, which read at scale 10 would be 0.0000015. The argument's
  // scale must therefore match the function's, as well as its storage size.
  const QString not_it = QStringLiteral("not a DECIMAL of more than 18 digits and the function's scale");
  // the values' digits read at another scale would be other numbers
  QTest::newRow("another scale") << "CAST(1.5 AS DECIMAL(38,4))" << narrowing_function(26, 10) << not_it;
  QTest::newRow("a 64-bit decimal") << "CAST(1.5 AS DECIMAL(18,10))" << narrowing_function(26, 10) << not_it;
  QTest::newRow("a double") << "CAST(1.5 AS DOUBLE)" << narrowing_function(26, 10) << not_it;
  // A HUGEINT also takes 128 bits and has no decimals, yet it is refused: the type has to be a
  // DECIMAL.
  QTest::newRow("a whole number") << "CAST(15 AS HUGEINT)" << narrowing_function(19, 0) << not_it;
  // the widths that are 128-bit and narrower than the widest
  QTest::newRow("no 38-digit narrowing") << "CAST(1.5 AS DECIMAL(38,10))"
                                         << "tvx_decimal_38_10"
                                         << "tvx_decimal_38_10 does not exist";
  QTest::newRow("no 64-bit narrowing") << "CAST(1.5 AS DECIMAL(38,10))"
                                       << "tvx_decimal_18_10"
                                       << "tvx_decimal_18_10 does not exist";
}

void TestExactDecimalNarrowing::refuses_other_decimals() {
  QFETCH(QString, value);
  QFETCH(QString, function);
  QFETCH(QString, error);
  const QString got = db_.exec(QStringLiteral("SELECT %1(%2)").arg(function, value));
  QVERIFY2(got.contains(error), qPrintable(got));
}

namespace {

// A null path opens a database in memory, so each call gives an empty one that shares nothing with
// the others.
std::shared_ptr<Database> fresh_database() {
  duckdb_database raw = nullptr;
  if (duckdb_open(nullptr, &raw) != DuckDBSuccess) throw std::runtime_error("no database");
  return std::make_shared<Database>(raw, QString());
}

// The narrowing functions the database holds, by name.
QString held(DbConnection& con) {
  // Without any match string_agg gives NULL, which coalesce turns into an empty string. DISTINCT
  // and the order make the list comparable with a fixed text. The query itself contains
  // tvx_decimal% but no width or scale, so asking registers nothing.
  return con
      .query_value(QStringLiteral("SELECT coalesce(string_agg(DISTINCT function_name, ',' ORDER BY function_name), '') "
                                  "FROM duckdb_functions() WHERE function_name LIKE 'tvx_decimal%'"))
      .toString();
}

}  // namespace

void TestExactDecimalNarrowing::the_engine_starts_without_them() {
  auto& con = tavrixcore::engine::Engine::instance().thread_connection();
  // Holds only while nothing earlier in this process has named such a function on the engine's
  // database.
  QCOMPARE(held(con), QString());
  QCOMPARE(
      con.query_value(
             QStringLiteral("SELECT CAST(%1(CAST(-2.5 AS DECIMAL(38,4))) AS VARCHAR)").arg(narrowing_function(20, 4)))
          .toString(),
      QStringLiteral("-2.5000"));
  QCOMPARE(held(con), QStringLiteral("tvx_decimal_20_4"));
}

void TestExactDecimalNarrowing::provides_what_a_statement_names_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("held");  // after the statement's text was seen
  QTest::newRow("none named") << "SELECT 1"
                              << "";
  QTest::newRow("one") << "SELECT tvx_decimal_26_10(x) FROM t"
                       << "tvx_decimal_26_10";
  // Widths run from 19 to 37 and scales from 0 up to the width. The second name ends with the
  // text, so reading its digits must stop there.
  QTest::newRow("the extremes, at the text's edges") << "tvx_decimal_19_0(tvx_decimal_37_37"
                                                     << "tvx_decimal_19_0,tvx_decimal_37_37";
  QTest::newRow("one twice") << "SELECT tvx_decimal_30_2(a), tvx_decimal_30_2(b)"
                             << "tvx_decimal_30_2";
  QTest::newRow("written in capitals") << "SELECT TVX_Decimal_30_2(x)"
                                       << "tvx_decimal_30_2";
  // tvx_decimal_26_100 starts with the valid name tvx_decimal_26_10, so the digits must be read to
  // their end before a name is judged. A scale of 27 exceeds its width of 26.
  QTest::newRow("widths and scales none has")
      << "tvx_decimal_38_10 tvx_decimal_18_10 tvx_decimal_26_27 tvx_decimal_260_1 tvx_decimal_26_100 "
         "tvx_decimal_26 tvx_decimal_26_ tvx_decimal__1 tvx_decimal_"
      << "";
}

// The text alone decides: the statement need not be one the engine can run.
void TestExactDecimalNarrowing::provides_what_a_statement_names() {
  QFETCH(QString, sql);
  QFETCH(QString, held);
  // A new database for each row, as a function registered for one row would show up in the list of
  // the next.
  auto db = fresh_database();
  DbConnection con(db);
  // The fetched variable held hides the function of that name, hence the leading colons.
  QCOMPARE(::held(con), QString());
  db->provide_functions_for(sql.toUtf8());
  QCOMPARE(::held(con), held);
}

// Named by one connection, on another thread, it serves the others: also one whose transaction began before, and
// one that rolls back keeps it.
void TestExactDecimalNarrowing::seen_by_every_connection() {
  auto db = fresh_database();
  DbConnection first(db), second(db);
  first.execute(QStringLiteral("CREATE TABLE n AS SELECT CAST(1234.5 AS DECIMAL(38,3)) AS x"));
  // Begins after the table exists, so this transaction can see n, but before any narrowing
  // function is registered.
  second.execute(QStringLiteral("BEGIN TRANSACTION"));
  const QString narrowed = QStringLiteral("SELECT CAST(%1(x) AS VARCHAR) FROM n").arg(narrowing_function(22, 3));
  // The join makes the order certain: the transaction that first named the function has ended
  // before the other two connections use it.
  std::thread([&] {
    DbConnection other(db);
    other.execute(QStringLiteral("BEGIN TRANSACTION"));
    QCOMPARE(other.query_value(narrowed).toString(), QStringLiteral("1234.500"));
    other.execute(QStringLiteral("ROLLBACK"));
  }).join();
  QCOMPARE(first.query_value(narrowed).toString(), QStringLiteral("1234.500"));
  QCOMPARE(second.query_value(narrowed).toString(), QStringLiteral("1234.500"));
  second.execute(QStringLiteral("COMMIT"));
  // No statement has named width 23 so far, so asking for a statement's columns must register the
  // function just as running one does.
  QCOMPARE(first.columns_of(QStringLiteral("SELECT %1(x) AS y FROM n").arg(narrowing_function(23, 3))).column_count(),
           1);
}

// Threads naming the same functions at once each get them once: a second registration of one would fail.
void TestExactDecimalNarrowing::threads_name_them_at_once() {
  auto db = fresh_database();
  DbConnection(db).execute(
      QStringLiteral("CREATE TABLE n AS SELECT CAST(i AS DECIMAL(38,2)) AS x FROM range(5000) t(i)"));
  // Sized before the threads start, so the vector never moves and each thread writes its own
  // element without a lock.
  std::vector<QString> got(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      try {
        DbConnection con(db);
        // All eight threads name width 24, the even ones also 25 and the odd ones 26. The numbers
        // 0 to 4999 sum to 12,497,500, and both sums together give 24,995,000.00 in either case.
        got[t] = con.query_value(QStringLiteral("SELECT CAST(sum(%1(x)) + sum(%2(x)) AS VARCHAR) FROM n")
                                     .arg(narrowing_function(24, 2), narrowing_function(25 + int(t % 2), 2)))
                     .toString();
      } catch (const tavrixcore::Error& e) {
        // An exception that left the thread's function would end the process. Stored as the
        // result, its message shows up in the comparison after the join.
        got[t] = e.message();
      }
    });
  for (std::thread& t : threads) t.join();
  for (const QString& g : got) QCOMPARE(g, QStringLiteral("24995000.00"));
  DbConnection con(db);
  QCOMPARE(held(con), QStringLiteral("tvx_decimal_24_2,tvx_decimal_25_2,tvx_decimal_26_2"));
}

QTEST_GUILESS_MAIN(TestExactDecimalNarrowing)
#include "tst_exact_decimal_narrowing.moc"
