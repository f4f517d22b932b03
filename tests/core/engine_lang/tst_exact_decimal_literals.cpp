/*
 * Compares the SQL compiled for formulas, filters and steps over DECIMAL columns with exact
 * expected digits, and where possible with what live PostgreSQL and MariaDB servers compute. The
 * first slot builds two shared DuckDB tables, t and s, and copies s to each server that runs;
 * later slots compile against the column lists read there, or create tables of their own in the
 * same database. A result is either exact and carries no note, or it is a DOUBLE, and where notes
 * are checked they name the operation responsible. Numbers travel as text, so that the test itself
 * rounds nothing.
 */
#include <QtTest>

#include <QRegularExpression>
#include <QSqlRecord>
#include <memory>

#include "common/lang_fixture.h"
#include "common/step_runner.h"
#include "core/common/db_servers.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/step_queries.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Number literals beside exact DECIMAL columns: DuckDB must compute in DECIMAL, not in DOUBLE. Functions and chains
// over exact decimals give the databases' own results, digit for digit (PostgreSQL and MariaDB compute the same
// formulas over the same values), or say in the note that they computed in doubles.
class TestExactDecimalLiterals : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs initTestCase once before the other slots and cleanupTestCase once after them, so
  // tables and servers are set up a single time for the whole run.
  void initTestCase();
  void cleanupTestCase();
  void servers_compute_the_same_data();
  void servers_compute_the_same();
  void doubles_are_noted_data();
  void doubles_are_noted();
  void filled_mean_is_the_servers();
  void wide_group_sum_is_noted();
  void group_sums_past_38_digits_data();
  void group_sums_past_38_digits();
  void wide_products_keep_every_digit_data();
  void wide_products_keep_every_digit();
  void products_take_their_values_widths_data();
  void products_take_their_values_widths();
  void value_widths_from_statistics();
  void formulas_stay_exact_data();
  void formulas_stay_exact();
  void filters_compare_exactly_data();
  void filters_compare_exactly();
  void wide_results_fall_back_to_double();
  void other_columns_keep_their_sql_data();
  void other_columns_keep_their_sql();

 private:
  // Each row's value of `sql` over the issue's table on a server, as text; empty when the server is not there.
  QStringList server_values(bool pg, const QString& sql);

  // One database serves every slot and data row, so a test that creates a table needs a name not
  // used before, such as m0, gp3 or pw_ followed by its data tag.
  DuckTestDb db_;
  // Describes table t, while s_columns_ describes table s. A formula has to be run on the table
  // whose list it was compiled with.
  ColumnMetaList columns_;
  ColumnMetaList s_columns_;
  // Either server may fail to start. The objects still exist then, and running() tells whether
  // there is something to compare with.
  std::unique_ptr<tavrix_test::PostgresServer> pg_;
  std::unique_ptr<tavrix_test::MariaDbServer> my_;
};

namespace {

// The issue's values: x numeric(18,4) (its widest value included), w numeric(38,10) with 28 whole digits, k beside x.
const QList<QStringList> S_ROWS = {
    {"0", "-69184463773101.1933", "1234567890123456789012345678.1234567890", "5.0000"},
    {"1", "73335.7650", "-0.0000000001", "73335.7650"},
    {"2", "12345678901234.5678", "9999999999999999999999999998.9999999999", "-1.0000"},
    {"3", "99999999999999.9999", "NULL", "1.0000"},
    {"4", "-0.0050", "0.5000000000", "NULL"},
    {"5", "NULL", "1.0000000000", "2.0000"},
    {"6", "-73335.7650", "-0.0000000050", "73335.7651"},
};

// The values stay text from the list to the SQL, in the order id, x, w, k, so a number of 38
// digits reaches each database unrounded. Row 4 becomes "(4, -0.0050, 0.5000000000, NULL)".
QString insert_s_rows(const QString& table) {
  QStringList values;
  for (const QStringList& r : S_ROWS) values << QStringLiteral("(%1)").arg(r.join(", "));
  return QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, values.join(", "));
}

// A number's text without the zeros that end its fraction (the servers' numerics keep the scale of each value).
QString canonical(QString t) {
  // Zeros are cut only from a text with a decimal point, so "100" stays "100" while "-0.0050"
  // becomes "-0.005". Texts such as "true" or "NULL" do not match and pass through.
  static const QRegularExpression fraction(QStringLiteral("^-?\\d+\\.\\d*$"));
  if (fraction.match(t).hasMatch()) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    // "5.0000" has become "5." by now, and the bare point goes too.
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  // A tiny negative value rounded to zero may be written with or without its sign; both forms have
  // to compare equal.
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  return t;
}

}  // namespace

// The fees and amounts are chosen to collide in doubles. Near 98765432109876543 neighbouring
// doubles lie 16 apart, near 12345678901234567 they lie 2 apart, so the fees of rows 0 and 1 would
// be one number, and so would the amounts ending in .1233, .1234 and .1235.
void TestExactDecimalLiterals::initTestCase() {
  QCOMPARE(db_.exec(R"(CREATE TABLE t AS SELECT * FROM (VALUES
      (0, 0, 98765432109876543.21::DECIMAL(20,2), 12345678901234567.1234::DECIMAL(38,10), 5::BIGINT, 0.5::DOUBLE),
      (1, 1, 98765432109876543.00, 12345678901234567.1235, 6, 1.5),
      (2, 2, 1.10, 12345678901234567.1233, 7, 2.5),
      (3, 3, NULL, NULL, NULL, NULL)) v(__tvx_pos, id, fee, amount, n, x))"),
           QString());
  columns_ = lang_fixture_columns(db_);
  // The position column is not counted: id, fee, amount, n and x remain.
  QCOMPARE(columns_.size(), 5);
  // The type is checked because the later rows of the VALUES list have no cast, and the tests
  // depend on the column keeping 20 digits with 2 after the point.
  QCOMPARE(columns_[1].sql_type, QString("DECIMAL(20,2)"));

  QCOMPARE(db_.exec("CREATE TABLE s (__tvx_label BIGINT, __tvx_pos BIGINT, id BIGINT, x DECIMAL(18,4), "
                    "w DECIMAL(38,10), k DECIMAL(18,4))"),
           QString());
  QStringList values;
  // The row number is written twice for label and position, and then once more as the id that
  // opens the joined row: "(0, 0, 0, -69184463773101.1933, ...".
  for (const QStringList& r : S_ROWS) values << QStringLiteral("(%1, %1, %2)").arg(r[0], r.join(", "));
  QCOMPARE(db_.exec("INSERT INTO s VALUES " + values.join(", ")), QString());
  s_columns_ = lang_fixture_columns(db_, "s");
  QCOMPARE(s_columns_.size(), 4);

  // A server that does not start gives a warning and no failure, so the DuckDB checks also run on
  // a machine without it. Once a server runs, a refused CREATE or INSERT does fail the setup.
  pg_ = std::make_unique<tavrix_test::PostgresServer>();
  if (pg_->running()) {
    QVERIFY2(pg_->exec_sql(pg_->database,
                           "CREATE TABLE s (id integer, x numeric(18,4), w numeric(38,10), "
                           "k numeric(18,4))"),
             qPrintable(pg_->problem));
    QVERIFY2(pg_->exec_sql(pg_->database, insert_s_rows("s")), qPrintable(pg_->problem));
  } else {
    qWarning("%s", qPrintable(pg_->problem));
  }
  my_ = std::make_unique<tavrix_test::MariaDbServer>();
  if (my_->running()) {
    QVERIFY2(my_->root_sql("CREATE TABLE shop.s (id INT, x DECIMAL(18,4), w DECIMAL(38,10), k DECIMAL(18,4))"),
             qPrintable(my_->problem));
    QVERIFY2(my_->root_sql(insert_s_rows("shop.s")), qPrintable(my_->problem));
  } else {
    qWarning("%s", qPrintable(my_->problem));
  }
}

void TestExactDecimalLiterals::cleanupTestCase() {
  pg_.reset();
  my_.reset();
}

// Connects anew for each call and evaluates the expression once per row of s, ordered by id, so
// the list lines up with DuckDB's rows ordered by position.
QStringList TestExactDecimalLiterals::server_values(bool pg, const QString& sql) {
  tavrix_test::DbServer* server = pg ? static_cast<tavrix_test::DbServer*>(pg_.get()) : my_.get();
  QStringList out;
  if (!server || !server->running()) return out;
  const QString name = QStringLiteral("exact_values");
  {
    // The inner block ends the lives of the connection and the query before removeDatabase() is
    // called below; Qt requires that no copy of a connection is in use when its name is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"), name);
    db.setHostName(server->host);
    db.setPort(server->port);
    db.setDatabaseName(server->database);
    db.setUserName(server->user);
    db.setPassword(server->password);
    if (!db.open()) {
      // A failed connection or a refused query is returned as an entry of the list. An empty list
      // would read as "server not there" and hide the problem, whereas this text makes the
      // comparison fail and shows the reason.
      out << "cannot connect: " + db.lastError().text();
    } else {
      QSqlQuery q(db);
      // the value as the server writes it as text
      const QString text = pg ? QStringLiteral("CAST((%1) AS text)") : QStringLiteral("CAST((%1) AS CHAR)");
      // Two substitutions are nested: the expression goes into the cast, and the cast into the
      // SELECT. Casting on the server also keeps the Qt driver from handing a numeric over as a
      // double.
      if (!q.exec(QStringLiteral("SELECT %1 FROM s ORDER BY id").arg(text.arg(sql))))
        out << "refused: " + q.lastError().text();
      while (q.next()) out << (q.isNull(0) ? QStringLiteral("NULL") : canonical(q.value(0).toString()));
    }
  }
  QSqlDatabase::removeDatabase(name);
  return out;
}

// Each formula over the issue's values against the same arithmetic on both servers: every digit the same.
void TestExactDecimalLiterals::servers_compute_the_same_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("pg");
  QTest::addColumn<QString>("my");  // empty: the same as pg
  // The exact DuckDB type of the result, or "*" where the test leaves the type open.
  QTest::addColumn<QString>("type");
  // rounding, halves away from zero
  QTest::newRow("ROUND to 2") << "ROUND(col[x], 2)"
                              << "round(x, 2)" << QString() << "DECIMAL(17,2)";
  // Rounding can carry into a new whole digit: 99999999999999.9999 has 14 of them and becomes
  // 100000000000000, which has 15. The same extra digit gives 15 + 2 = 17 for two decimals.
  QTest::newRow("ROUND to 0") << "ROUND(col[x])"
                              << "round(x)" << QString() << "DECIMAL(15,0)";
  QTest::newRow("ROUND to hundreds") << "ROUND(col[x], -2)"
                                     << "round(x, -2)" << QString() << "DECIMAL(15,0)";
  // Rounding to more digits than the column has cannot carry, so the 14 whole digits stay and 6
  // decimals make a width of 20.
  QTest::newRow("ROUND to more digits") << "ROUND(col[x], 6)"
                                        << "round(x, 6)" << QString() << "DECIMAL(20,6)";
  QTest::newRow("ROUND of a sum") << "ROUND(col[x] + col[k], 3)"
                                  << "round(x + k, 3)" << QString() << "*";
  // 28 whole digits, one for the carry and 4 decimals make 33.
  QTest::newRow("ROUND of the wide column") << "ROUND(col[w], 4)"
                                            << "round(w, 4)" << QString() << "DECIMAL(33,4)";
  // chains stay exact; a sum at the widest value widens
  QTest::newRow("times then plus") << "col[x] * 2 + 0.01"
                                   << "x * 2 + 0.01" << QString() << "DECIMAL(20,4)";
  // 99999999999999.9999 + 0.01 is 100000000000000.0099, which has 19 digits; in the column's own
  // DECIMAL(18,4) it would overflow.
  QTest::newRow("plus at the widest value") << "col[x] + 0.01"
                                            << "x + 0.01" << QString() << "DECIMAL(19,4)";
  QTest::newRow("four operations") << "(col[x] - 0.5) * 3 + col[k] - 0.0001"
                                   << "(x - 0.5) * 3 + k - 0.0001" << QString() << "*";
  // At 38 digits there is no room left to widen, so the type stays. The largest value still fits
  // after the addition: 9999999999999999999999999999.0099999999 has 28 whole digits.
  QTest::newRow("wide column plus") << "col[w] + 0.01"
                                    << "w + 0.01" << QString() << "DECIMAL(38,10)";
  QTest::newRow("negated then plus") << "-col[x] + 0.01"
                                     << "-x + 0.01" << QString() << "*";
  QTest::newRow("integer times exact") << "col[id] * col[x]"
                                       << "id * x" << QString() << "DECIMAL(38,4)";
  // A function with several arguments folds from left to right into x * 3 * 0.5.
  QTest::newRow("function fold") << "MULTIPLY(col[x], 3, 0.5)"
                                 << "x * 3 * 0.5" << QString() << "*";
  // functions of a number
  QTest::newRow("ABS") << "ABS(col[x])"
                       << "abs(x)" << QString() << "DECIMAL(18,4)";
  QTest::newRow("FLOOR") << "FLOOR(col[x])"
                         << "floor(x)" << QString() << "DECIMAL(15,0)";
  // CEIL needs the 15th digit for the value 99999999999999.9999, and FLOOR would need it for the
  // same value with a minus sign.
  QTest::newRow("CEIL") << "CEIL(col[x])"
                        << "ceil(x)" << QString() << "DECIMAL(15,0)";
  QTest::newRow("TRUNC") << "TRUNC(col[x])"
                         << "trunc(x)"
                         << "truncate(x, 0)"
                         << "DECIMAL(15,0)";
  // PostgreSQL's greatest() skips nulls and would turn a missing x into -100. The CASE keeps it
  // missing, as CLIP does.
  QTest::newRow("CLIP") << "CLIP(col[x], -100, 100000.5)"
                        << "CASE WHEN x IS NOT NULL THEN least(greatest(x, -100), 100000.5) END" << QString() << "*";
  // choices keep the exact type of both branches
  QTest::newRow("IF") << "IF(col[x] > 0, col[x] + 0.01, 0.5)"
                      << "CASE WHEN x > 0 THEN x + 0.01 ELSE 0.5 END" << QString() << "*";
  QTest::newRow("IFBLANK") << "IFBLANK(col[x], 0.01)"
                           << "coalesce(x, 0.01)" << QString() << "*";
  QTest::newRow("IFBLANK of the other column") << "IFBLANK(col[w], col[x])"
                                               << "coalesce(w, x)" << QString() << "*";
  // row statistics
  QTest::newRow("ROW_SUM") << "ROW_SUM(col[x], col[k], 0.0001)"
                           << "coalesce(x, 0) + coalesce(k, 0) + 0.0001" << QString() << "*";
  // The two servers differ on nulls: PostgreSQL's greatest() ignores them, MariaDB's returns null
  // as soon as one argument is null. The longer text for MariaDB gives row 5, where x is missing,
  // the value of k, which is 2.
  QTest::newRow("ROW_MAX") << "ROW_MAX(col[x], col[k])"
                           << "greatest(x, k)"
                           << "CASE WHEN x IS NULL THEN k WHEN k IS NULL THEN x ELSE greatest(x, k) END"
                           << "*";
  QTest::newRow("ROW_MIN") << "ROW_MIN(col[x], 0.5)"
                           << "least(x, 0.5)"
                           << "CASE WHEN x IS NULL THEN 0.5 ELSE least(x, 0.5) END"
                           << "*";
  // column functions that keep the values
  QTest::newRow("LAG then plus") << "LAG(col[x]) + 0.01"
                                 << "lag(x) OVER (ORDER BY id) + 0.01" << QString() << "*";
  // A maximum is one of the column's own values, so it needs no wider type, whereas a sum may.
  QTest::newRow("COL_MAX") << "COL_MAX(col[w])"
                           << "max(w) OVER ()" << QString() << "DECIMAL(38,10)";
  QTest::newRow("COL_SUM") << "COL_SUM(col[x]) - col[x]"
                           << "sum(x) OVER () - x" << QString() << "*";
  // The window sum alone would repeat the running total in row 5. The CASE leaves that row
  // missing, as CUMSUM does, and the total goes on in row 6.
  QTest::newRow("CUMSUM") << "CUMSUM(col[x])"
                          << "CASE WHEN x IS NOT NULL THEN sum(x) OVER (ORDER BY id ROWS BETWEEN UNBOUNDED "
                             "PRECEDING AND CURRENT ROW) END"
                          << QString() << "*";
  QTest::newRow("text of a product") << "TEXT(col[x] * 2)"
                                     << "x * 2" << QString() << "VARCHAR";
  // comparisons: exact, and missing with a missing side
  QTest::newRow("greater with a missing side") << "col[x] > col[k]"
                                               << "x > k" << QString() << "BOOLEAN";
  // Row 1 holds 73335.7650, exactly the literal, so it decides between "at least" and "greater".
  QTest::newRow("at least a literal") << "col[x] >= 73335.765"
                                      << "x >= 73335.765" << QString() << "BOOLEAN";
  QTest::newRow("less than the wide column") << "LESS(col[w], col[x])"
                                             << "w < x" << QString() << "BOOLEAN";
}

void TestExactDecimalLiterals::servers_compute_the_same() {
  QFETCH(QString, formula);
  QFETCH(QString, pg);
  QFETCH(QString, my);
  QFETCH(QString, type);
  const CompiledSql e = FormulaCompiler::compile(formula, s_columns_);
  // An empty note list is how the compiler says that nothing was computed in doubles, so each
  // formula here has to claim exactness as well as show it.
  QVERIFY2(e.notes.isEmpty(), qPrintable(e.notes.join(' ')));
  QStringList got;
  for (const auto& row : db_.rows("SELECT CAST(" + e.sql + " AS VARCHAR) FROM s ORDER BY __tvx_pos", e.params))
    got << (row[0] == "NULL" ? row[0] : canonical(row[0]));
  // Checked before the server test below, so the declared types are verified even where neither
  // server runs.
  if (type != "*") QCOMPARE(db_.rows("SELECT typeof(" + e.sql + ") FROM s LIMIT 1", e.params).value(0).value(0), type);
  // One running server is enough to go on; the test is skipped only when both are absent.
  if (!pg_->running() && !my_->running()) QSKIP(qPrintable(pg_->problem + "; " + my_->problem));
  // The rows are joined into one text, so a failure prints the whole column from both sides.
  if (pg_->running()) QCOMPARE(got.join(" | "), server_values(true, pg).join(" | "));
  if (!my_->running()) return;
  QStringList mariadb = server_values(false, my.isEmpty() ? pg : my);
  if (type == "BOOLEAN")  // MariaDB's conditions are 1 and 0
    for (QString& v : mariadb) v = v == "1" ? "true" : v == "0" ? "false" : v;
  QCOMPARE(got.join(" | "), mariadb.join(" | "));
}

// Where a result cannot be exact, it is a double and the step's note names the place.
void TestExactDecimalLiterals::doubles_are_noted_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("note");
  // The number in a note is the operator's offset in the formula, counted from 0: in "col[w] * 2"
  // the star stands at 7. DECIMAL(38,10) times a one-digit number could need 39 digits.
  QTest::newRow("product past 38 digits") << "col[w] * 2"
                                          << "'*' at 7 (its exact result could need more than 38 digits)";
  // The note still names the product: the addition has a double as its left side and is not the
  // cause.
  QTest::newRow("chain after such a product") << "col[w] * 2 + 0.01"
                                              << "'*' at 7 (its exact result could need more than 38 digits)";
  QTest::newRow("division") << "col[x] / 3"
                            << "'/' at 7";
  QTest::newRow("power") << "col[x] ** 2"
                         << "'**' at 7";
  QTest::newRow("square root") << "SQRT(col[x])"
                               << "SQRT at 0";
  QTest::newRow("row mean") << "ROW_MEAN(col[x], col[k])"
                            << "ROW_MEAN at 0";
  QTest::newRow("column mean") << "COL_MEAN(col[x])"
                               << "COL_MEAN at 0";
  // Two values of this column already pass the limit: 1234567890123456789012345678 and
  // 9999999999999999999999999998 add up to 29 whole digits, and 10 decimals make 39.
  QTest::newRow("column sum past 38 digits") << "COL_SUM(col[w])"
                                             << "COL_SUM at 0";
  // A DECIMAL column has one scale for its rows, but here each row asks for its own number of
  // digits.
  QTest::newRow("rounding to digits of a column") << "ROUND(col[x], col[id])"
                                                  << "ROUND at 0";
  // Both branches share one result type. The division makes the second a double, so the exact
  // first branch is converted with it.
  QTest::newRow("choice with a double") << "IF(col[x] > 0, col[x], col[x] / 2)"
                                        << "IF at 0";
}

void TestExactDecimalLiterals::doubles_are_noted() {
  QFETCH(QString, formula);
  QFETCH(QString, note);
  const CompiledSql e = FormulaCompiler::compile(formula, s_columns_);
  // One note is expected even where several places could be named; the places are listed after the
  // common opening checked here.
  QCOMPARE(e.notes.size(), 1);
  QVERIFY2(e.notes[0].startsWith("Exact decimals computed in doubles (about 16 significant digits): "),
           qPrintable(e.notes[0]));
  QVERIFY2(e.notes[0].contains(note), qPrintable(e.notes[0]));
  // a double, never an exact type holding a double's digits, and every row computed (no overflow)
  const QString type = db_.rows("SELECT typeof(" + e.sql + ") FROM s LIMIT 1", e.params).value(0).value(0);
  QVERIFY2(type == "DOUBLE", qPrintable(type));
  QCOMPARE(db_.rows("SELECT " + e.sql + " FROM s", e.params).size(), S_ROWS.size());
}

// "Replace missing values with column average" on an exact column: the exact mean in the column's scale, as the
// servers' round(avg(d), 2) gives it, halves away from zero.
void TestExactDecimalLiterals::filled_mean_is_the_servers() {
  // The exact means are 57876057414716869.90, -0.025 and 0.07 / 4 = 0.0175. Doubles near the first
  // lie 8 apart and cannot hold it; the second is a half and goes away from zero to -0.03; the
  // third rounds to 0.02.
  const QList<QStringList> tables = {{"57876057414716869.80", "NULL", "57876057414716870.00"},
                                     {"-0.02", "NULL", "-0.03"},
                                     {"0.01", "NULL", "0.02", "0.02", "0.02"}};
  for (int i = 0; i < tables.size(); ++i) {
    const QString name = QStringLiteral("m%1").arg(i);
    QStringList values;
    for (int r = 0; r < tables[i].size(); ++r) values << QStringLiteral("(%1, %1, %2)").arg(r).arg(tables[i][r]);
    QCOMPARE(
        db_.exec(QStringLiteral("CREATE TABLE %1 (__tvx_label BIGINT, __tvx_pos BIGINT, d DECIMAL(20,2))").arg(name)),
        QString());
    QCOMPARE(db_.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(name, values.join(", "))), QString());
    StepRunner runner(db_);
    const CompiledSql q = StepQueries::handle_missing(runner.table(name), "average", {"d"}, QVariant(), runner.probe());
    QVERIFY(q.notes.isEmpty());
    const StepResult r = runner.run(q);
    QCOMPARE(r.types, QStringList{"DECIMAL(20,2)"});
    // In each of the tables the second row is the one with the missing value.
    const QString filled = r.rows[1][0];
    // the servers' own arithmetic of the same values
    QStringList rows;
    // The servers have no table with these values, so the rows are spelled out as SELECTs joined
    // by UNION ALL. The cast gives them the column's type, as avg() over bare literals might work
    // with another scale.
    for (const QString& v : tables[i]) rows << QStringLiteral("SELECT CAST(%1 AS DECIMAL(20,2)) AS d").arg(v);
    const QString avg = QStringLiteral("(SELECT round(avg(d), 2) FROM (%1) v)").arg(rows.join(" UNION ALL "));
    for (bool pg : {true, false}) {
      const QStringList want = server_values(pg, avg);
      // An empty list means that this server is not running. Otherwise the expression was
      // evaluated once per row of s with the same result each time, so the first entry is enough.
      if (want.isEmpty()) continue;
      QCOMPARE(canonical(filled), want.value(0));
    }
  }
  QCOMPARE(db_.rows("SELECT d FROM m1 WHERE d IS NULL").size(), 1);  // the input stays as it was
}

// A sum of 41 digits: doubles, and the step says so; the double is the servers' exact sum to 15 digits.
void TestExactDecimalLiterals::wide_group_sum_is_noted() {
  QCOMPARE(db_.exec("CREATE TABLE g (__tvx_label BIGINT, __tvx_pos BIGINT, k VARCHAR, w DECIMAL(38,10))"), QString());
  QCOMPARE(db_.exec("INSERT INTO g VALUES (0, 0, 'a', 9999999999999999999999999999.1234567891), "
                    "(1, 1, 'a', 9999999999999999999999999999.1234567891), (2, 2, 'b', 1.5)"),
           QString());
  StepRunner runner(db_);
  const CompiledSql q = StepQueries::group_by(runner.table("g"), {"k"}, {{"w", {"sum"}}}, runner.probe());
  QCOMPARE(q.notes.size(), 1);
  QVERIFY2(q.notes[0].contains("'w_sum'") && q.notes[0].contains("doubles"), qPrintable(q.notes[0]));
  const StepResult r = runner.run(q);
  QCOMPARE(r.types, (QStringList{"VARCHAR", "DOUBLE"}));
  // QCOMPARE on doubles allows a small relative difference, about one part in 10 to the 12th, so
  // it accepts the nearest double to this sum.
  QCOMPARE(r.rows[0][1].toDouble(), 19999999999999999999999999998.2469135782);
  // The sum of group b would fit easily, yet it is a double too, because a result column has one
  // type for all of its groups.
  QCOMPARE(r.rows[1][1], QString("1.5"));
}

// Group By sums of DECIMAL(38,10) values of 28 whole digits: exact where every group's sum fits 38 digits, though
// the whole table's would not; in doubles, and said, where one group's might not.
void TestExactDecimalLiterals::group_sums_past_38_digits_data() {
  QTest::addColumn<QStringList>("values");  // "key value" pairs
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("sums");
  QTest::newRow("each group within, the table past")
      << QStringList{"a 5000000000000000000000000000.0000000001", "a -0.5", "b 5000000000000000000000000000.25"}
      << "DECIMAL(38,10)"
      << "4999999999999999999999999999.5000000001,5000000000000000000000000000.2500000000";
  // The first group sums to 1.5 and would fit, but the second comes near 2e28, which has 29 whole
  // digits, so the column as a whole becomes DOUBLE.
  QTest::newRow("the second group past") << QStringList{"a 1.5", "b 9999999999999999999999999999.1234567891",
                                                        "b 9999999999999999999999999999.1234567891"}
                                         << "DOUBLE"
                                         << "1.5,2e+28";
  // The limit counts in both directions: -1.8e28 needs as many digits as 1.8e28.
  QTest::newRow("both groups past") << QStringList{"a 9000000000000000000000000000", "a 9000000000000000000000000000",
                                                   "b -9000000000000000000000000000", "b -9000000000000000000000000000"}
                                    << "DOUBLE"
                                    << "1.8e+28,-1.8e+28";
  QStringList ten;
  for (int i = 0; i < 10; ++i)
    ten << "a 2000000000000000000000000000"
        << "b -1";
  // Each single value of 2e27 fits well. It is the number of rows that matters here: ten of them
  // make 2e28.
  QTest::newRow("ten values past in a group") << ten << "DOUBLE"
                                              << "2e+28,-10";
  // Two rows of at most 1e27 stay below 2e27, so the largest value times the row count already
  // shows that the sum fits in 28 whole digits.
  QTest::newRow("each group below by its largest value")
      << QStringList{"a 1000000000000000000000000000", "a 1.5", "b 2"} << "DECIMAL(38,10)"
      << "1000000000000000000000000001.5000000000,2.0000000000";
  // The sum is 0, but the column is still DOUBLE: the decision goes by the size of the values
  // without their signs, since a running total can pass the limit before the values cancel.
  QTest::newRow("past by magnitudes that cancel")
      << QStringList{"a 9999999999999999999999999999", "a -9999999999999999999999999999", "b 2"} << "DOUBLE"
      << "0,2";
}

void TestExactDecimalLiterals::group_sums_past_38_digits() {
  QFETCH(QStringList, values);
  QFETCH(QString, type);
  QFETCH(QString, sums);
  // The counter is static because the function runs anew for each data row while the database
  // stays; the tables become gp0, gp1 and so on.
  static int n = 0;
  const QString name = QStringLiteral("gp%1").arg(n++);
  QCOMPARE(
      db_.exec(QStringLiteral("CREATE TABLE %1 (__tvx_label BIGINT, __tvx_pos BIGINT, k VARCHAR, w DECIMAL(38,10))")
                   .arg(name)),
      QString());
  QStringList rows;
  // The first blank splits each entry into key and value, so "a -0.5" in third place would become
  // "(2, 2, 'a', -0.5)".
  for (int i = 0; i < values.size(); ++i)
    rows << QStringLiteral("(%1, %1, '%2', %3)").arg(i).arg(values[i].section(' ', 0, 0), values[i].section(' ', 1));
  QCOMPARE(db_.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(name, rows.join(", "))), QString());
  StepRunner runner(db_);
  const CompiledSql q = StepQueries::group_by(runner.table(name), {"k"}, {{"w", {"sum"}}}, runner.probe());
  const StepResult r = runner.run(q);
  QCOMPARE(r.types, (QStringList{"VARCHAR", type}));
  QStringList got;
  // Doubles are rewritten with 15 significant digits, so the expected text does not depend on how
  // the step's result prints them. Exact sums are compared as they come, with their closing zeros.
  for (const QStringList& row : r.rows)
    got << (type == "DOUBLE" ? QString::number(row[1].toDouble(), 'g', 15) : row[1]);
  QCOMPARE(got.join(','), sums);
  if (type == "DOUBLE") {
    QCOMPARE(q.notes.size(), 1);
    QVERIFY2(q.notes[0].contains("'w_sum'") && q.notes[0].contains("more than 38 digits"), qPrintable(q.notes[0]));
  } else {
    QVERIFY2(q.notes.isEmpty(), qPrintable(q.notes.join('\n')));
  }
}

// A product of a DECIMAL(38,10) column of 25 whole digits stays exact, in the width its values need: every digit.
void TestExactDecimalLiterals::wide_products_keep_every_digit_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("expected");
  // 25 whole digits and 10 decimals make 35, and the one digit of the factor brings the product to
  // 36. By the declared 38 digits of the column it would not fit.
  QTest::newRow("times 2") << "col[w] * 2"
                           << "DECIMAL(36,10)"
                           << "2469135780246913578024690.2469135780|-19999999999999999999999999.9999999998|"
                              "0.0000000002|NULL";
  QTest::newRow("2 times") << "2 * col[w]"
                           << "DECIMAL(36,10)"
                           << "2469135780246913578024690.2469135780|-19999999999999999999999999.9999999998|"
                              "0.0000000002|NULL";
  // The literal adds a decimal place: 0.0000000001 * 0.5 is 0.00000000005, so the scale grows to
  // 11 within the same width of 36.
  QTest::newRow("times a fraction") << "col[w] * 0.5"
                                    << "DECIMAL(36,11)"
                                    << "617283945061728394506172.56172839450|-4999999999999999999999999.99999999995|"
                                       "0.00000000005|NULL";
  // Each factor of 2 adds one digit to the bound, hence 35 + 1 + 1 = 37.
  QTest::newRow("twice times 2") << "col[w] * 2 * 2"
                                 << "DECIMAL(37,10)"
                                 << "4938271560493827156049380.4938271560|-39999999999999999999999999.9999999996|"
                                    "0.0000000004|NULL";
}

void TestExactDecimalLiterals::wide_products_keep_every_digit() {
  QFETCH(QString, formula);
  QFETCH(QString, type);
  QFETCH(QString, expected);
  // The data rows share this table. Whichever runs first creates it, so a single row can also be
  // run alone.
  if (db_.rows("SELECT 1 FROM duckdb_tables() WHERE table_name = 'p25'").isEmpty()) {
    QCOMPARE(db_.exec("CREATE TABLE p25 (__tvx_label BIGINT, __tvx_pos BIGINT, w DECIMAL(38,10))"), QString());
    QCOMPARE(db_.exec("INSERT INTO p25 VALUES (0, 0, 1234567890123456789012345.1234567890), "
                      "(1, 1, -9999999999999999999999999.9999999999), (2, 2, 0.0000000001), (3, 3, NULL)"),
             QString());
  }
  StepRunner runner(db_);
  // Unlike FormulaCompiler::compile, which gets the column list alone, the step also gets a probe
  // and can ask how wide the values really are.
  const CompiledSql q = StepQueries::run_formula(runner.table("p25"), "r", formula, runner.probe());
  QVERIFY2(q.notes.isEmpty(), qPrintable(q.notes.join('\n')));
  const StepResult r = runner.run(q);
  // The formula's column is added behind the existing ones, so its type is the last in the list.
  QCOMPARE(r.types.last(), type);
  QCOMPARE(r.column("r", "|"), expected);
}

// A product is typed by its operands' values, digit for digit: where the product's own type is already the result's
// (not pinned), no value of the result is cast and none is checked against 38 digits.
void TestExactDecimalLiterals::products_take_their_values_widths_data() {
  QTest::addColumn<QString>("types");  // the columns v and u
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("type");
  // True where the product's own type differs from the result's, so that the outer CAST really
  // converts; false where that CAST names the type the product already has.
  QTest::addColumn<bool>("pinned");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QStringList>("narrowed");  // the columns given their values' width without a cast of each value
  const QString wide = "v DECIMAL(38,10), u DECIMAL(38,2)";
  // The widest value has 16 whole digits and 10 decimals, 26 in all, and the factor 2 adds one,
  // which gives DECIMAL(27,10).
  QTest::newRow("amount times 2") << wide
                                  << QStringList{"1234567890123456.1234567890, 1", "-9999999999999999.9999999999, 1",
                                                 "0.0000000001, 1", "NULL, 1"}
                                  << "col[v] * 2"
                                  << "DECIMAL(27,10)" << false
                                  << "2469135780246912.2469135780|-19999999999999999.9999999998|0.0000000002|NULL"
                                  << QStringList{"v"};
  // 99.9999999999 has 12 digits, and with the factor 3 that makes 13, although the column is
  // declared with 38.
  QTest::newRow("small values of a wide type")
      << wide << QStringList{"12.5000000001, 1", "-99.9999999999, 1"} << "3 * col[v]"
      << "DECIMAL(13,10)" << false << "37.5000000003|-299.9999999997" << QStringList();
  // The widths and the scales add up: 26 digits for v and 5 for 999.99 make 31, with 10 + 2 = 12
  // decimals. A missing value on either side leaves the product missing.
  QTest::newRow("two wide columns")
      << wide
      << QStringList{"1234567890123456.1234567890, 999.99", "-9999999999999999.9999999999, -0.01",
                     "0.0000000001, 999.99", "NULL, 2", "2, NULL"}
      << "col[v] * col[u]"
      << "DECIMAL(31,12)" << false
      << "1234555544444554888.895554432110|99999999999999.999999999999|0.000000099999|NULL|NULL" << QStringList{"v"};
  // The declared widths already bound this product: 18 + 12 = 30 digits with 4 + 2 = 6 decimals.
  QTest::newRow("narrow columns past 18 digits")
      << "v DECIMAL(18,4), u DECIMAL(12,2)" << QStringList{"99999999999999.9999, 9999999999.99", "-0.0001, 0.01"}
      << "col[v] * col[u]"
      << "DECIMAL(30,6)" << true << "999999999998999999000000.000001|-0.000001" << QStringList();
  // Two columns of 9 digits give 18, and 9999999.99 squared is 99999999800000.0001, which fills
  // that width exactly.
  QTest::newRow("narrow product within 18 digits")
      << "v DECIMAL(9,2), u DECIMAL(9,2)" << QStringList{"9999999.99, 9999999.99", "-0.01, 0.01"} << "col[v] * col[u]"
      << "DECIMAL(18,4)" << false << "99999999800000.0001|-0.0001" << QStringList();
  // the sum's operands take the sum's width: the column narrowed as it is, the product widened
  QTest::newRow("a product plus the column")
      << wide
      << QStringList{"1234567890123456.1234567890, 1", "-9999999999999999.9999999999, 1", "0.0000000001, 1", "NULL, 1"}
      << "col[v] * 2 + col[v]"
      << "DECIMAL(28,10)" << true << "3703703670370368.3703703670|-29999999999999999.9999999997|0.0000000003|NULL"
      << QStringList{"v"};
}

void TestExactDecimalLiterals::products_take_their_values_widths() {
  QFETCH(QString, types);
  QFETCH(QStringList, rows);
  QFETCH(QString, formula);
  QFETCH(QString, type);
  QFETCH(bool, pinned);
  QFETCH(QString, expected);
  QFETCH(QStringList, narrowed);
  // The data tag makes the name unique, and its blanks become underscores: "amount times 2" gives
  // pw_amount_times_2, which can stand in SQL without quotes.
  const QString name = QStringLiteral("pw_%1").arg(QTest::currentDataTag()).replace(' ', '_');
  QCOMPARE(db_.exec(QStringLiteral("CREATE TABLE %1 (__tvx_label BIGINT, __tvx_pos BIGINT, %2)").arg(name, types)),
           QString());
  QStringList values;
  for (int i = 0; i < rows.size(); ++i) values << QStringLiteral("(%1, %1, %2)").arg(i).arg(rows[i]);
  QCOMPARE(db_.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(name, values.join(", "))), QString());
  StepRunner runner(db_);
  const CompiledSql q = StepQueries::run_formula(runner.table(name), "r", formula, runner.probe());
  QVERIFY2(q.notes.isEmpty(), qPrintable(q.notes.join('\n')));
  const StepResult r = runner.run(q);
  QCOMPARE(r.types.last(), type);
  QCOMPARE(r.column("r", "|"), expected);
  // The formula's SQL is the last item of the step's list: CAST(product AS type).
  const QString head = QStringLiteral("SELECT \"__tvx_label\", \"__tvx_pos\", \"v\", \"u\", CAST(");
  const QString tail = QStringLiteral(" AS %1) AS \"r\" FROM \"%2\"").arg(type, name);
  // The exact opening and ending are required before the text between them is cut out. If the
  // step's SELECT list changes its shape, the test stops here instead of examining the wrong
  // piece.
  QVERIFY2(q.sql.startsWith(head) && q.sql.endsWith(tail), qPrintable(q.sql));
  const QString product = q.sql.mid(head.size(), q.sql.size() - head.size() - tail.size());
  // DuckDB is asked for the type of the bare product, without the outer CAST. The step's
  // parameters go along because the product still refers to them.
  const QString own =
      db_.rows(QStringLiteral("SELECT typeof(%1) FROM %2 LIMIT 1").arg(product, name), q.params).value(0).value(0);
  if (pinned)
    QVERIFY2(own != type, qPrintable(own));
  else
    QCOMPARE(own, type);
  // A column typed by its values' width is relabelled, never cast value by value (the cast costs as much as the
  // product itself on 38-digit decimals).
  for (const QString& c : narrowed) {
    // Two checks belong together: no CAST may be applied directly to the column, and a tvx_decimal
    // function, whose name ends in two numbers, has to wrap it. Without the second, a column left
    // at its full width would pass.
    QVERIFY2(!q.sql.contains(QStringLiteral("CAST(\"%1\"").arg(c)), qPrintable(q.sql));
    QVERIFY2(q.sql.contains(QRegularExpression(QStringLiteral("tvx_decimal_\\d+_\\d+\\(\"%1\"\\)").arg(c))),
             qPrintable(q.sql));
  }
}

// The engine's statistics bound a column's values without a scan: its sums need no value read where they fit.
void TestExactDecimalLiterals::value_widths_from_statistics() {
  // Adapts the test database to the reader that Aggregation expects: one value as text, and an
  // empty string both for no row and for NULL.
  const Aggregation::ReadOne read = [this](const QString& sql) {
    const auto rows = db_.rows(sql);
    return rows.isEmpty() || rows[0][0] == "NULL" ? QString() : rows[0][0];
  };
  QCOMPARE(Aggregation::width_from_stats(read, "s", "x", 4), 18);     // 99999999999999.9999: 14 whole digits
  // 28 whole digits and 10 decimals make the full 38.
  QCOMPARE(Aggregation::width_from_stats(read, "s", "w", 10), 38);    // 28 whole digits
  QCOMPARE(Aggregation::width_from_stats(read, "s", "x * 2", 4), 0);  // an expression has no bound
  // A result of 0 stands for "no bound known". A subquery and a table that does not exist give it
  // too, rather than a failure.
  QCOMPARE(Aggregation::width_from_stats(read, "(SELECT * FROM s WHERE id > 90)", "k", 4), 0);
  QCOMPARE(Aggregation::width_from_stats(read, "no_such_table", "k", 4), 0);
  // DECIMAL(18,4) always fits; DECIMAL(38,10) of 28 whole digits fits no sum, of 2 whole digits every one of 5 rows
  QVERIFY(Aggregation::exact_sum_fits(read, "s", "x", 18, 4, -1));
  // The last argument is the number of rows: s has 7. A single value already fills 38 digits, so
  // nothing is left for a sum.
  QVERIFY(!Aggregation::exact_sum_fits(read, "s", "w", 38, 10, 7));
  // Declared as wide as column w but filled with small values, 0 to 5 in steps of 1.25. Their sum
  // is 12.5, so the answer has to come from the values and not from the declared type.
  QCOMPARE(db_.exec("CREATE TABLE narrow AS SELECT CAST(i * 1.25 AS DECIMAL(38,10)) AS d FROM range(5) t(i)"),
           QString());
  QVERIFY(Aggregation::exact_sum_fits(read, "narrow", "d", 38, 10, 5));
}

void TestExactDecimalLiterals::formulas_stay_exact_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("expected");
  // Each expected text lists the four rows in order. The fourth has no fee and stays NULL.
  QTest::newRow("plus a fraction") << "col[fee] + 0.01"
                                   << "98765432109876543.22|98765432109876543.01|1.11|NULL";
  QTest::newRow("literal first") << "0.01 + col[fee]"
                                 << "98765432109876543.22|98765432109876543.01|1.11|NULL";
  QTest::newRow("minus") << "col[fee] - 0.01"
                         << "98765432109876543.20|98765432109876542.99|1.09|NULL";
  QTest::newRow("negative literal") << "col[fee] + -0.01"
                                    << "98765432109876543.20|98765432109876542.99|1.09|NULL";
  QTest::newRow("literal minus column") << "0.5 - col[fee]"
                                        << "-98765432109876542.71|-98765432109876542.50|-0.60|NULL";
  // The product keeps the decimals of both sides, 2 + 1 = 3, and the closing zeros belong to the
  // expectation: 1.10 * 1.5 is "1.650".
  QTest::newRow("times") << "col[fee] * 1.5"
                         << "148148148164814814.815|148148148164814814.500|1.650|NULL";
  // Written with an exponent, the literal still has to be taken as the exact 0.01.
  QTest::newRow("exponent form") << "col[fee] + 1e-2"
                                 << "98765432109876543.22|98765432109876543.01|1.11|NULL";
  // already exact in DuckDB; now bound as a DECIMAL so that the sum stays known as exact
  QTest::newRow("whole number") << "col[fee] + 2"
                                << "98765432109876545.21|98765432109876545.00|3.10|NULL";
  // The second literal has three decimals and sets the scale of the sum, while the first addition
  // must still count as exact when it is reached.
  QTest::newRow("chain") << "col[fee] + 0.01 + 0.001"
                         << "98765432109876543.221|98765432109876543.011|1.111|NULL";
  QTest::newRow("negated column") << "-col[fee] + 0.01"
                                  << "-98765432109876543.20|-98765432109876542.99|-1.09|NULL";
  // The sum takes the larger scale, 10: in row 0, .21 + .1234 - .0001 gives .3333.
  QTest::newRow("two columns") << "col[fee] + col[amount] - 0.0001"
                               << "111111111011111110.3333000000|111111111011111110.1234000000|"
                                  "12345678901234568.2232000000|NULL";
  QTest::newRow("wide column") << "col[amount] + 0.0001"
                               << "12345678901234567.1235000000|12345678901234567.1236000000|"
                                  "12345678901234567.1234000000|NULL";
  QTest::newRow("function fold") << "ADD(col[fee], 0.01)"
                                 << "98765432109876543.22|98765432109876543.01|1.11|NULL";
}

void TestExactDecimalLiterals::formulas_stay_exact() {
  QFETCH(QString, formula);
  QFETCH(QString, expected);
  // Compiled from the column list without a probe, so exactness here rests on declared types and
  // literals.
  const CompiledSql e = FormulaCompiler::compile(formula, columns_);
  QStringList out;
  for (const auto& row : db_.rows("SELECT " + e.sql + " FROM t ORDER BY __tvx_pos", e.params)) out << row[0];
  QCOMPARE(out.join("|"), expected);
}

void TestExactDecimalLiterals::filters_compare_exactly_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("expected");
  QTest::newRow("greater") << "col[amount] > 12345678901234567.1234"
                           << "1";
  QTest::newRow("literal first") << "12345678901234567.1234 < col[amount]"
                                 << "1";
  QTest::newRow("equal") << "col[amount] == 12345678901234567.1234"
                         << "0";
  // A missing amount counts as different from the number, so row 3 passes here, although it meets
  // none of the ordering comparisons.
  QTest::newRow("not equal") << "col[amount] != 12345678901234567.1234"
                             << "1,2,3";
  QTest::newRow("at most") << "col[amount] <= 12345678901234567.1234"
                           << "0,2";
  QTest::newRow("list") << "col[amount] == [12345678901234567.1233, 12345678901234567.1235]"
                        << "1,2";
  // BLANK in the list stands for a missing value, so row 3 is now excluded, along with row 2.
  QTest::newRow("not in list") << "col[amount] != [12345678901234567.1233, BLANK]"
                               << "0,1";
  // A quoted number beside a DECIMAL column is compared as a number, with the same digits kept.
  QTest::newRow("quoted") << "col[amount] > '12345678901234567.1234'"
                          << "1";
  // The fees of rows 0 and 1 differ by 0.21. In doubles they would be equal, and neither this row
  // nor the next could tell them apart.
  QTest::newRow("whole number") << "col[fee] > 98765432109876543"
                                << "0";
  QTest::newRow("whole number equal") << "col[fee] == 98765432109876543"
                                      << "1";
  QTest::newRow("quoted whole number") << "col[fee] == '98765432109876543'"
                                       << "1";
  QTest::newRow("sum compared") << "col[fee] + 0.01 == 98765432109876543.22"
                                << "0";
}

void TestExactDecimalLiterals::filters_compare_exactly() {
  QFETCH(QString, filter);
  QFETCH(QString, expected);
  const CompiledSql where = FilterCompiler::compile(filter, columns_);
  QCOMPARE(db_.column_text("SELECT id FROM t WHERE " + where.sql + " ORDER BY __tvx_pos", where.params), expected);
}

void TestExactDecimalLiterals::wide_results_fall_back_to_double() {
  // DECIMAL(38,10) times DECIMAL(2,1) passes 38 digits: DuckDB would fail on large values
  for (const QString f :
       {"col[amount] * 1.5", "col[amount] * 1.5 + 0.25", "col[amount] + 12345678901234567890123456789.5"}) {
    // The third formula fails on its literal: 29 whole digits beside the column's 10 decimals need
    // 39. In the second, the product is already a double, so the addition follows it.
    const CompiledSql e = FormulaCompiler::compile(f, columns_);
    QCOMPARE(db_.rows("SELECT typeof(" + e.sql + ") FROM t LIMIT 1", e.params).value(0).value(0), QString("DOUBLE"));
    // Reading every row matters, as an overflow would show up only when the large values are
    // computed.
    QCOMPARE(db_.rows("SELECT " + e.sql + " FROM t", e.params).size(), 4);
  }
  const CompiledSql w = FilterCompiler::compile("col[amount] > 12345678901234567890123456789.5", columns_);
  // The literal is near 1.2e28 and the amounts stay near 1.2e16, so no id is expected; the
  // comparison just has to run.
  QCOMPARE(db_.column_text("SELECT id FROM t WHERE " + w.sql, w.params), QString());
}

void TestExactDecimalLiterals::other_columns_keep_their_sql_data() {
  QTest::addColumn<bool>("filter");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("sql");
  // a float's NaN is a value: read as it is, a comparison with NaN false
  const QString x = R"(CAST("x" AS DOUBLE))";
  // DuckDB ranks NaN above every other number, so "greater than 0.5" would be true for it. This
  // added condition makes the comparison false.
  const QString no_nan = QStringLiteral("NOT (isnan(%1))").arg(x);
  // The SQL text itself is compared, so a change in brackets, casts or parameter numbers fails
  // here even if the result stays the same. Literals appear as $1, $2 and are bound as parameters.
  QTest::newRow("integer plus fraction") << false << "col[n] + 0.5"
                                         << "(\"n\" + CAST($1 AS DOUBLE))";
  QTest::newRow("integer plus integer") << false << "col[n] + 2"
                                        << "(\"n\" + CAST($1 AS BIGINT))";
  QTest::newRow("float times fraction") << false << "col[x] * 1.5" << QString("(%1 * CAST($1 AS DOUBLE))").arg(x);
  QTest::newRow("float compared") << true << "col[x] > 0.5"
                                  << QString("((%1 > CAST($1 AS DOUBLE)) AND %2)").arg(x, no_nan);
  // An integer column beside a fraction is compared in doubles, while a whole number beside it
  // keeps the BIGINT comparison of the next row.
  QTest::newRow("integer compared with fraction") << true << "col[n] > 5.5"
                                                  << "(CAST(\"n\" AS DOUBLE) > CAST(CAST($1 AS DOUBLE) AS DOUBLE))";
  QTest::newRow("integer compared") << true << "col[n] >= 6"
                                    << "(\"n\" >= CAST($1 AS BIGINT))";
  // A list becomes one equality per item joined by OR, each with its own parameter and its own NaN
  // condition.
  QTest::newRow("float list")
      << true << "col[x] == [0.5, 2.5]"
      << QString("((((%1 = CAST($1 AS DOUBLE)) AND %2) OR ((%1 = CAST($2 AS DOUBLE)) AND %2)))").arg(x, no_nan);
}

void TestExactDecimalLiterals::other_columns_keep_their_sql() {
  QFETCH(bool, filter);
  QFETCH(QString, text);
  QFETCH(QString, sql);
  const CompiledSql c = filter ? FilterCompiler::compile(text, columns_) : FormulaCompiler::compile(text, columns_);
  QCOMPARE(c.sql, sql);
}

QTEST_GUILESS_MAIN(TestExactDecimalLiterals)
#include "tst_exact_decimal_literals.moc"
