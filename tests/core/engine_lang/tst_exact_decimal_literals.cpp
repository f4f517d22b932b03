#include <QtTest>

#include "common/lang_fixture.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Number literals beside exact DECIMAL columns: DuckDB must compute in DECIMAL, not in DOUBLE.
class TestExactDecimalLiterals : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void formulas_stay_exact_data();
  void formulas_stay_exact();
  void filters_compare_exactly_data();
  void filters_compare_exactly();
  void wide_results_fall_back_to_double();
  void other_columns_keep_their_sql_data();
  void other_columns_keep_their_sql();

 private:
  DuckTestDb db_;
  ColumnMetaList columns_;
};

void TestExactDecimalLiterals::initTestCase() {
  QCOMPARE(db_.exec(R"(CREATE TABLE t AS SELECT * FROM (VALUES
      (0, 0, 98765432109876543.21::DECIMAL(20,2), 12345678901234567.1234::DECIMAL(38,10), 5::BIGINT, 0.5::DOUBLE),
      (1, 1, 98765432109876543.00, 12345678901234567.1235, 6, 1.5),
      (2, 2, 1.10, 12345678901234567.1233, 7, 2.5),
      (3, 3, NULL, NULL, NULL, NULL)) v(__tvx_pos, id, fee, amount, n, x))"),
           QString());
  columns_ = lang_fixture_columns(db_);
  QCOMPARE(columns_.size(), 5);
  QCOMPARE(columns_[1].sql_type, QString("DECIMAL(20,2)"));
}

void TestExactDecimalLiterals::formulas_stay_exact_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("expected");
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
  QTest::newRow("times") << "col[fee] * 1.5"
                         << "148148148164814814.815|148148148164814814.500|1.650|NULL";
  QTest::newRow("exponent form") << "col[fee] + 1e-2"
                                 << "98765432109876543.22|98765432109876543.01|1.11|NULL";
  // already exact in DuckDB; now bound as a DECIMAL so that the sum stays known as exact
  QTest::newRow("whole number") << "col[fee] + 2"
                                << "98765432109876545.21|98765432109876545.00|3.10|NULL";
  QTest::newRow("chain") << "col[fee] + 0.01 + 0.001"
                         << "98765432109876543.221|98765432109876543.011|1.111|NULL";
  QTest::newRow("negated column") << "-col[fee] + 0.01"
                                  << "-98765432109876543.20|-98765432109876542.99|-1.09|NULL";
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
  QTest::newRow("not equal") << "col[amount] != 12345678901234567.1234"
                             << "1,2,3";
  QTest::newRow("at most") << "col[amount] <= 12345678901234567.1234"
                           << "0,2";
  QTest::newRow("list") << "col[amount] == [12345678901234567.1233, 12345678901234567.1235]"
                        << "1,2";
  QTest::newRow("not in list") << "col[amount] != [12345678901234567.1233, BLANK]"
                               << "0,1";
  QTest::newRow("quoted") << "col[amount] > '12345678901234567.1234'"
                          << "1";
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
    const CompiledSql e = FormulaCompiler::compile(f, columns_);
    QCOMPARE(db_.rows("SELECT typeof(" + e.sql + ") FROM t LIMIT 1", e.params).value(0).value(0), QString("DOUBLE"));
    QCOMPARE(db_.rows("SELECT " + e.sql + " FROM t", e.params).size(), 4);
  }
  const CompiledSql w = FilterCompiler::compile("col[amount] > 12345678901234567890123456789.5", columns_);
  QCOMPARE(db_.column_text("SELECT id FROM t WHERE " + w.sql, w.params), QString());
}

void TestExactDecimalLiterals::other_columns_keep_their_sql_data() {
  QTest::addColumn<bool>("filter");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("sql");
  const QString x = R"(NULLIF(CAST("x" AS DOUBLE), CAST('NaN' AS DOUBLE)))";
  QTest::newRow("integer plus fraction") << false << "col[n] + 0.5"
                                         << "(\"n\" + CAST($1 AS DOUBLE))";
  QTest::newRow("integer plus integer") << false << "col[n] + 2"
                                        << "(\"n\" + CAST($1 AS BIGINT))";
  QTest::newRow("float times fraction") << false << "col[x] * 1.5" << QString("(%1 * CAST($1 AS DOUBLE))").arg(x);
  QTest::newRow("float compared") << true << "col[x] > 0.5" << QString("(%1 > CAST($1 AS DOUBLE))").arg(x);
  QTest::newRow("integer compared with fraction") << true << "col[n] > 5.5"
                                                  << "(CAST(\"n\" AS DOUBLE) > CAST(CAST($1 AS DOUBLE) AS DOUBLE))";
  QTest::newRow("integer compared") << true << "col[n] >= 6"
                                    << "(\"n\" >= CAST($1 AS BIGINT))";
  QTest::newRow("float list") << true << "col[x] == [0.5, 2.5]"
                              << QString("(((%1 = CAST($1 AS DOUBLE)) OR (%1 = CAST($2 AS DOUBLE))))").arg(x);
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
