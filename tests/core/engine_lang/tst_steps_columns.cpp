/*
 * Checks the column steps and two helpers against literal expected values. StepQueries turns a
 * StepTable and step arguments into a query, runner_ executes it, and the StepResult gives
 * columns, types, labels and cell texts to compare. Many bad arguments are refused while the query
 * is being built, so those checks never reach run. The slots share one database, filled in
 * initTestCase, and steps produce results without altering t, which is what lets later slots reuse
 * it.
 */
#include <QtTest>

#include "common/lang_fixture.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Column steps on the language fixture "t" (see lang_fixture.cpp): ids 0..6, labels = ids.
class TestStepsColumns : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void decimal_types_data();
  void decimal_types();
  void delete_columns();
  void one_hot();
  void one_hot_limits();
  void categorical_map();
  void run_formula();
  void decode_sql_code();

 private:
  // Must stay declared ahead of runner_, which is initialised from it: members are set up in
  // declaration order.
  DuckTestDb db_;
  StepRunner runner_{db_};
  StepTable t_;
};

void TestStepsColumns::initTestCase() {
  create_lang_fixture(db_);
  t_ = runner_.table("t");
}

void TestStepsColumns::decimal_types_data() {
  QTest::addColumn<QString>("sql_type");
  QTest::addColumn<int>("width");  // 0 and scale -1: not an exact decimal
  QTest::addColumn<int>("scale");
  QTest::newRow("the engine's text") << "DECIMAL(18,2)" << 18 << 2;
  QTest::newRow("widest") << "DECIMAL(38,10)" << 38 << 10;
  QTest::newRow("no places") << "DECIMAL(5,0)" << 5 << 0;
  QTest::newRow("any case, spaces") << "  decimal ( 21 , 1 ) " << 21 << 1;
  // An exact decimal needs both numbers spelled out; with either one absent the type counts as not
  // exact, so the width falls to 0 and the scale to -1.
  QTest::newRow("no scale") << "DECIMAL(18)" << 0 << -1;
  QTest::newRow("no width") << "DECIMAL(,2)" << 0 << -1;
  QTest::newRow("a word after") << "DECIMAL(18,2) NOT NULL" << 0 << -1;
  QTest::newRow("unclosed") << "DECIMAL(18,2" << 0 << -1;
  QTest::newRow("a longer name") << "DECIMALS(18,2)" << 0 << -1;
  QTest::newRow("negative scale") << "DECIMAL(18,-2)" << 0 << -1;
  QTest::newRow("a double") << "DOUBLE" << 0 << -1;
  QTest::newRow("empty") << "" << 0 << -1;
}

void TestStepsColumns::decimal_types() {
  QFETCH(QString, sql_type);
  QFETCH(int, width);
  QFETCH(int, scale);
  const ColumnMeta c{QStringLiteral("amount"), sql_type};
  QCOMPARE(c.exact_width(), width);
  QCOMPARE(c.exact_scale(), scale);
}

void TestStepsColumns::delete_columns() {
  const StepResult r = runner_.run(StepQueries::delete_columns(t_, {"name", "a]b"}));
  QCOMPARE(r.columns, QStringList({"id", "price", "qty", "flag", "day", "a", "My col"}));
  QCOMPARE(r.labels, QStringList({"0", "1", "2", "3", "4", "5", "6"}));
  try {
    StepQueries::delete_columns(t_, {"id", "nope"});
    QFAIL("expected an error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("Column 'nope' does not exist"));
  }
  // Naming every column is refused, so the step cannot leave a table without data columns.
  QStringList all;
  for (const auto& c : t_.columns) all << c.name;
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::delete_columns(t_, all));
}

void TestStepsColumns::one_hot() {
  const StepResult r = runner_.run(StepQueries::one_hot(t_, "name", "n", runner_.probe()));
  // The fixture has nine data columns, so mid(9) is just what the step appended. The new columns
  // come in value order, and a value full of quotes and SQL ends up as an ordinary column name.
  QCOMPARE(r.columns.mid(9), QStringList({"n_", "n_O'Brien", "n_Pa", "n_Paris", "n_Rome", "n_x'); DROP TABLE t; --"}));
  QCOMPARE(r.column("n_Paris", "|"), QString("1|0|0|0|0|0|0"));
  QCOMPARE(r.column("n_", "|"), QString("0|0|0|1|0|0|0"));  // empty text is a value; null is none
  QCOMPARE(r.types.last(), QString("UTINYINT"));
  QCOMPARE(r.column("name", "|").split("|").size(), 7);  // the source column stays
  // no prefix: names are the value texts, clashes get ".1", an empty text gets a name
  const StepResult s = runner_.run(StepQueries::one_hot(t_, "My col", "", runner_.probe()));
  QCOMPARE(s.columns.mid(9), QStringList({"(blank)", "x", "y", "z"}));
  const StepResult b = runner_.run(StepQueries::one_hot(t_, "flag", "flag", runner_.probe()));
  QCOMPARE(b.columns.mid(9), QStringList({"flag_False", "flag_True"}));
  const StepResult a = runner_.run(StepQueries::one_hot(t_, "a", "", runner_.probe()));
  QCOMPARE(a.columns.mid(9), QStringList({"1", "2", "3", "4", "5", "6"}));
}

void TestStepsColumns::one_hot_limits() {
  QCOMPARE(
      db_.exec("CREATE TABLE many AS SELECT range AS __tvx_label, range AS __tvx_pos, range AS v FROM range(1001)"),
      QString());
  // range(1001) gives 1001 different values, one new column each, which is past what the step
  // accepts.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::one_hot(runner_.table("many"), "v", "v", runner_.probe()));
  QCOMPARE(
      db_.exec("CREATE TABLE clash AS SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, 'a' AS v, 1 AS V_A"),
      QString());
  const StepResult r = runner_.run(StepQueries::one_hot(runner_.table("clash"), "v", "v", runner_.probe()));
  // Names are compared without regard to case, as the engine does for columns: v_a collides with
  // the existing V_A and takes the suffix.
  QCOMPARE(r.columns, QStringList({"v", "V_A", "v_a.1"}));
  // a value that looks like a hidden column's name does not become one
  QCOMPARE(db_.exec("CREATE TABLE hidden AS SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, '__tvx_pos' AS v"),
           QString());
  const StepResult h = runner_.run(StepQueries::one_hot(runner_.table("hidden"), "v", "", runner_.probe()));
  // One leading underscore is dropped, which keeps the real position column unambiguous.
  QCOMPARE(h.columns, QStringList({"v", "_tvx_pos"}));
}

void TestStepsColumns::categorical_map() {
  const StepResult r = runner_.run(StepQueries::categorical_map(t_, "qty", "category"));
  // Codes are ranks among the distinct sorted values, counted from 0, with -1 for null. The
  // quantities 12, 13, null, 0, -7, 5, 1 sort as -7, 0, 1, 5, 12, 13, so 12 becomes 4 and -7
  // becomes 0.
  QCOMPARE(r.column("qty_category", "|"), QString("4|5|-1|1|0|3|2"));
  QCOMPARE(r.types.last(), QString("BIGINT"));
  const StepResult s = runner_.run(StepQueries::categorical_map(t_, "price", "c"));  // NaN is missing
  QCOMPARE(s.column("price_c", "|"), QString("2|3|-1|-1|0|4|1"));
}

void TestStepsColumns::run_formula() {
  StepResult r = runner_.run(StepQueries::run_formula(t_, "double", "col[qty] * 2"));
  QCOMPARE(r.columns.last(), QString("double"));
  QCOMPARE(r.column("double", "|"), QString("24|26|NULL|0|-14|10|2"));
  r = runner_.run(StepQueries::run_formula(t_, "qty", "CUMSUM(col[qty])"));  // replaces in place
  QCOMPARE(r.columns.size(), t_.columns.size());
  // A null row stays null and does not reset the running sum: 12, 12+13=25, null, 25+0, 25-7=18,
  // 23, 24.
  QCOMPARE(r.column("qty", "|"), QString("12|25|NULL|25|18|23|24"));
  // The formula escapes its inner quote with a backslash; the text must come back as plain data,
  // and the row count below shows that t still exists.
  r = runner_.run(StepQueries::run_formula(t_, "note", "'x\\'); DROP TABLE t; --'"));
  QCOMPARE(r.column("note", "|").split("|").first(), QString("x'); DROP TABLE t; --"));
  QCOMPARE(db_.column_text("SELECT count(*) FROM t"), QString("7"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::run_formula(t_, "", "1"));
  QVERIFY_THROWS_EXCEPTION(FormulaError, StepQueries::run_formula(t_, "x", ""));
}

void TestStepsColumns::decode_sql_code() {
  QCOMPARE(StepQueries::decode_sql_code(QString::fromLatin1(QByteArray("SELECT * FROM t").toBase64())),
           QString("SELECT * FROM t"));
  // Spaces and the asterisk lie outside the Base64 alphabet, so plain SQL is an error instead of
  // being decoded into garbage.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::decode_sql_code("SELECT * FROM t"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::decode_sql_code(""));
}

QTEST_GUILESS_MAIN(TestStepsColumns)
#include "tst_steps_columns.moc"
