/*
 * Checks pivot tables and describe() on frames small enough to work out by hand. Helpers turn C++
 * lists into columns, and the frames come either from such columns or, for exact decimals, from a
 * table created in the engine. Each pivot test builds a PivotSpec, runs it and compares names,
 * types or cell text; the paired data functions supply the cases. Missing values run through the
 * whole file, both as null and as NaN, since grouping, aggregation and describe() have to leave
 * them out.
 */
#include <QtTest>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/derived/pivot_table.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using tavrixcore::engine::PivotTable;

namespace {

// A missing value in the form of a number, as opposed to a null cell; the float columns below mix
// both.
const double NaN = std::nan("");

// A null QString, as from QString(), becomes a missing cell, while an empty but non-null string
// stays as text.
Column text_col(const QString& name, const QStringList& values) {
  Column c(name, DType::OBJECT);
  for (const QString& v : values) v.isNull() ? c.append_null() : c.append_text(v);
  return c;
}

// std::nullopt becomes a null cell, while NaN is appended as a value, so that both forms of
// missing reach the code under test.
Column float_col(const QString& name, const QList<std::optional<double>>& values) {
  Column c(name, DType::FLOAT64);
  for (const auto& v : values) v ? c.append_double(*v) : c.append_null();
  return c;
}

Column int_col(const QString& name, const QList<std::optional<qint64>>& values) {
  Column c(name, DType::INT64);
  for (const auto& v : values) v ? c.append_int(*v) : c.append_null();
  return c;
}

// city, kind, v (with NaN and null), n (int with null), w (all missing)
DataFramePtr fixture() {
  // Read across, the rows of city, kind, v, n are: P a 1 1; P b 2 2; R a NaN 3; R a 4 null; null a
  // 5 5; P null 6 6. The expected results below follow from these.
  std::vector<Column> cols;
  cols.push_back(text_col("city", {"P", "P", "R", "R", QString(), "P"}));
  cols.push_back(text_col("kind", {"a", "b", "a", "a", "a", QString()}));
  cols.push_back(float_col("v", {1.0, 2.0, NaN, 4.0, 5.0, 6.0}));
  cols.push_back(int_col("n", {1, 2, 3, std::nullopt, 5, 6}));
  cols.push_back(float_col("w", {NaN, std::nullopt, NaN, NaN, NaN, NaN}));
  return DataFrame::from_columns(std::move(cols));
}

// An engine-backed frame: city, kind and an exact DECIMAL(38,10) amount of `amounts`.
DataFramePtr decimal_fixture(const QStringList& amounts) {
  QStringList rows;
  // Amounts take these in turn: P/a, P/b, R/a, P/a. With four amounts, city P holds the first,
  // second and fourth, and R the third.
  const QStringList cities{"P", "P", "R", "P"}, kinds{"a", "b", "a", "a"};
  for (int i = 0; i < amounts.size(); ++i)
    rows << QStringLiteral("(%1, '%2', '%3', CAST('%4' AS DECIMAL(38,10)))")
                .arg(i)
                .arg(cities[i % cities.size()], kinds[i % kinds.size()], amounts[i]);
  // The amounts reach the engine as quoted text inside a CAST, so none of their digits pass
  // through a double. The index i serves as both the row label and the position.
  auto& eng = tavrixcore::engine::Engine::instance();
  return DataFrame::from_table(eng.create_table_as(
      eng.thread_connection(), eng.new_table_name(QStringLiteral("dec")),
      QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, city, kind, amount FROM (VALUES %1) "
                     "t(i, city, kind, amount)")
          .arg(rows.join(QStringLiteral(", ")))));
}

// Writes missing cells as "null", which tells them apart from empty text in the comparisons.
QStringList cells(const DataFramePtr& f, int col) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << (f->is_null(r, col) ? QString("null") : f->value_text(r, col));
  return out;
}

}  // namespace

// QtTest runs each slot ending in _data first, then the slot of the same name once for each row it
// added.
class TestDerived : public QObject {
  Q_OBJECT
 private slots:
  void pivot_results_data();
  void pivot_results();
  void pivot_errors_data();
  void pivot_errors();
  void pivot_on_engine_backed_frame();
  void pivot_exact_decimals_data();
  void pivot_exact_decimals();
  void pivot_wide_integer_sums_data();
  void pivot_wide_integer_sums();
  void describe_skips_nan_and_nulls();
};

void TestDerived::pivot_results_data() {
  QTest::addColumn<QString>("values");
  QTest::addColumn<QStringList>("index");
  QTest::addColumn<QString>("columns");
  QTest::addColumn<QString>("agg");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QStringList>("dtypes");
  // One inner list per result column, read from top to bottom, with the index columns first.
  QTest::addColumn<QList<QStringList>>("expected");
  // Null city and null kind rows dropped; R/a holds NaN and 4 -> 4; R/b has no rows -> null.
  QTest::newRow("mean with column key") << "v" << QStringList{"city"} << "kind"
                                        << "mean" << QStringList{"city", "a", "b"}
                                        << QStringList{"object", "float64", "float64"}
                                        << QList<QStringList>{{"P", "R"}, {"1.0", "4.0"}, {"2.0", "null"}};
  // P is 1 + 2 + 6 = 9: a null kind matters only when kind is a key. R is 3, its null being
  // skipped. The row without a city is dropped.
  QTest::newRow("int sum stays int") << "n" << QStringList{"city"} << ""
                                     << "sum" << QStringList{"city", "n"} << QStringList{"object", "int64"}
                                     << QList<QStringList>{{"P", "R"}, {"9", "3"}};
  // P holds 1, 2 and 6: the mean is 3, the squared deviations are 4 + 1 + 9 = 14, and 14 / 2 = 7,
  // hence the root of 7. R has just the value 4, and a sample deviation needs two.
  QTest::newRow("sample std, one value gives null")
      << "v" << QStringList{"city"} << ""
      << "std" << QStringList{"city", "v"} << QStringList{"object", "float64"}
      << QList<QStringList>{{"P", "R"}, {QString::number(std::sqrt(7.0), 'g', 17), "null"}};
  // "Average of values" must work as "mean" does. The rows come out ordered by kind and then city.
  QTest::newRow("quick pivot text and two index keys")
      << "v" << QStringList{"kind", "city"} << ""
      << "Average of values" << QStringList{"kind", "city", "v"} << QStringList{"object", "object", "float64"}
      << QList<QStringList>{{"a", "a", "b"}, {"P", "R", "P"}, {"1.0", "4.0", "2.0"}};
  // R has no row of kind b, and that gap must not turn the integer column into a float one.
  QTest::newRow("int sum with column key, a missing combination")
      << "n" << QStringList{"city"} << "kind"
      << "sum" << QStringList{"city", "a", "b"} << QStringList{"object", "int64", "int64"}
      << QList<QStringList>{{"P", "R"}, {"1", "3"}, {"2", "null"}};
  // The largest of no values is null for both cities, so the column goes and just the index is
  // left.
  QTest::newRow("all-null result column dropped")
      << "w" << QStringList{"city"} << ""
      << "max" << QStringList{"city"} << QStringList{"object"} << QList<QStringList>{{"P", "R"}};
  // Key 3 meets only a NaN value, so its column is all null and dropped.
  QTest::newRow("int column keys sorted numerically")
      << "v" << QStringList{"city"} << "n"
      << "min" << QStringList{"city", "1", "2", "6"} << QStringList{"object", "float64", "float64", "float64"}
      << QList<QStringList>{{"P", "R"}, {"1.0", "null"}, {"2.0", "null"}, {"6.0", "null"}};
}

void TestDerived::pivot_results() {
  QFETCH(QString, values);
  QFETCH(QStringList, index);
  QFETCH(QString, columns);
  QFETCH(QString, agg);
  QFETCH(QStringList, names);
  QFETCH(QStringList, dtypes);
  QFETCH(QList<QStringList>, expected);
  // An empty string in the data means no column key, which the spec expresses as nullopt.
  PivotSpec spec{values, index, columns.isEmpty() ? std::nullopt : std::optional<QString>(columns), agg};
  auto p = PivotTable::pivot_table(*fixture(), spec);
  QCOMPARE(p->columns(), names);
  QCOMPARE(p->dtype_names(), dtypes);
  // The result has row labels of its own, starting at 0.
  QCOMPARE(p->row_label(0), QVariant(qint64(0)));
  for (int c = 0; c < expected.size(); ++c) {
    const QStringList got = cells(p, c);
    // The deviation is compared as a number with a tolerance, since its last printed digits may
    // differ; the text given in the data for that column is not used.
    if (agg == "std" && c == 1) {
      QVERIFY(std::abs(p->iat(0, 1).toDouble() - std::sqrt(7.0)) < 1e-12);
      QCOMPARE(got[1], QString("null"));
    } else {
      QCOMPARE(got, expected[c]);
    }
  }
}

void TestDerived::pivot_errors_data() {
  QTest::addColumn<QString>("values");
  QTest::addColumn<QStringList>("index");
  QTest::addColumn<QString>("columns");
  QTest::addColumn<QString>("agg");
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown column") << "nope" << QStringList{"city"} << ""
                                  << "sum"
                                  << "'nope' does not exist";
  QTest::newRow("mean of text") << "kind" << QStringList{"city"} << ""
                                << "mean"
                                << "needs a numeric column";
  // An aggregation name must be one that is known, so arbitrary text is refused rather than passed
  // on to the engine.
  QTest::newRow("unknown aggregation") << "v" << QStringList{"city"} << ""
                                       << "drop table"
                                       << "Unknown";
  QTest::newRow("no index") << "v" << QStringList{} << ""
                            << "sum"
                            << "at least one index";
  QTest::newRow("values is index") << "v" << QStringList{"v"} << ""
                                   << "sum"
                                   << "must differ";
  // The quote and the SQL after it are looked up as one column name, which the frame does not
  // have.
  QTest::newRow("quoted name stays a name") << "v\" FROM x; --" << QStringList{"city"} << ""
                                            << "sum"
                                            << "does not exist";
}

void TestDerived::pivot_errors() {
  QFETCH(QString, values);
  QFETCH(QStringList, index);
  QFETCH(QString, columns);
  QFETCH(QString, agg);
  QFETCH(QString, message);
  PivotSpec spec{values, index, columns.isEmpty() ? std::nullopt : std::optional<QString>(columns), agg};
  // The test passes only through the catch: a pivot that returns runs into QFAIL, and an exception
  // of another type is not caught here.
  try {
    PivotTable::pivot_table(*fixture(), spec);
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QVERIFY2(e.message().contains(message), qPrintable(e.message()));
  }
}

void TestDerived::pivot_on_engine_backed_frame() {
  // Odd column names and a text key that looks like SQL stay data.
  std::vector<Column> cols;
  // The name and the key hold quotes, brackets and a semicolon, which would break or change a
  // query if they were put into it without quoting.
  cols.push_back(text_col("a \"b\" [c]", {"x'; DROP TABLE t; --", "y", "x'; DROP TABLE t; --"}));
  cols.push_back(int_col("val", {1, 2, 3}));
  auto f = DataFrame::from_columns(std::move(cols));
  // Selecting and sorting first means that the pivot runs on a derived frame rather than on the
  // one built from columns.
  auto sorted = f->select_columns(f->columns())->sort_by("val", false);
  auto p = PivotTable::pivot_table(*sorted, PivotSpec{"val", {"a \"b\" [c]"}, std::nullopt, "prod"});
  QCOMPARE(cells(p, 0), QStringList({"x'; DROP TABLE t; --", "y"}));
  // The repeated key has values 1 and 3, so its product is 3; "y" has just 2.
  QCOMPARE(cells(p, 1), QStringList({"3", "2"}));
}

// An exact decimal's sum keeps every digit; its mean is the engine's average of the exact values (a double). A sum
// that might leave 38 digits is taken in doubles rather than stopping the engine.
void TestDerived::pivot_exact_decimals_data() {
  QTest::addColumn<QStringList>("amounts");
  QTest::addColumn<QString>("aggfunc");
  QTest::addColumn<bool>("by_kind");
  QTest::addColumn<QStringList>("p_cells");  // the first row's value cells (city P)
  // City P gets the first, second and fourth of these; -1.5 belongs to R and must not show up in
  // the checked row.
  const QStringList amounts{"12345678901234567.1234567891", "0.0000000009", "-1.5", "1"};
  // 12345678901234567.1234567891 + 0.0000000009 + 1, printed with all ten decimals, trailing zeros
  // included.
  QTest::newRow("sum") << amounts << "sum" << false << QStringList{"12345678901234568.1234567900"};
  // Kind a adds the first amount and the 1; kind b has just 0.0000000009, which a sum in doubles
  // next to the large amount would lose.
  QTest::newRow("sum by kind") << amounts << "Sum of values" << true
                               << QStringList{"12345678901234568.1234567891", "0.0000000009"};
  // The exact sum divided by 3 is about 4115226300411522.71. Doubles of this size lie 0.5 apart,
  // so the nearest one ends in .5.
  QTest::newRow("mean") << amounts << "mean" << false << QStringList{"4115226300411522.5"};
  QTest::newRow("max stays exact") << amounts << "max" << false << QStringList{"12345678901234567.1234567891"};
  // a zero makes the product 0, whatever the signs of the others
  QTest::newRow("product over a zero") << QStringList{"0", "-2.5", "3", "1"} << "prod" << false << QStringList{"0.0"};
  const QStringList huge{"9999999999999999999999999999.1234567891", "9999999999999999999999999999.1234567891", "1",
                         "1"};
  // P adds both large values and a 1, which makes 29 whole digits; with ten decimals that is 39,
  // one more than fits. The result is the double 2e+28, not an error.
  QTest::newRow("sum beyond 38 digits") << huge << "sum" << false << QStringList{"2e+28"};
}

void TestDerived::pivot_exact_decimals() {
  QFETCH(QStringList, amounts);
  QFETCH(QString, aggfunc);
  QFETCH(bool, by_kind);
  QFETCH(QStringList, p_cells);
  PivotSpec spec{"amount", {"city"}, by_kind ? std::optional<QString>("kind") : std::nullopt, aggfunc};
  auto p = PivotTable::pivot_table(*decimal_fixture(amounts), spec);
  // One column for city plus one per expected value, so a lost or extra column fails here.
  QCOMPARE(p->column_count(), p_cells.size() + 1);
  QStringList got;
  // Starts after the city column, in row 0, which is city P.
  for (int c = 1; c < p->column_count(); ++c) got << p->value_text(0, c);
  QCOMPARE(got, p_cells);
}

// An integer sum past 64 bits keeps every digit (the engine's wide integer as an exact decimal), as in the steps
// that sum; a sum within 64 bits stays an integer.
void TestDerived::pivot_wide_integer_sums_data() {
  QTest::addColumn<bool>("by_kind");
  QTest::addColumn<QStringList>("p_cells");  // the first row's value cells (city P)
  // 9223372036854775807 is the largest 64-bit signed integer. Twice that plus 5 gives the expected
  // sum, which would not fit even an unsigned 64-bit integer.
  QTest::newRow("sum") << false << QStringList{"18446744073709551619"};
  // Kind a is the largest integer plus 5 and passes the limit; kind b is the largest integer alone
  // and just fits.
  QTest::newRow("sum by kind") << true << QStringList{"9223372036854775812", "9223372036854775807"};
}

void TestDerived::pivot_wide_integer_sums() {
  QFETCH(bool, by_kind);
  QFETCH(QStringList, p_cells);
  std::vector<Column> cols;
  cols.push_back(text_col("city", {"P", "P", "R", "P"}));
  cols.push_back(text_col("kind", {"a", "b", "a", "a"}));
  cols.push_back(int_col("n", {9223372036854775807, 9223372036854775807, 3, 5}));
  const auto df = DataFrame::from_columns(std::move(cols));
  auto p = PivotTable::pivot_table(
      *df, PivotSpec{"n", {"city"}, by_kind ? std::optional<QString>("kind") : std::nullopt, "sum"});
  QStringList got;
  for (int c = 1; c < p->column_count(); ++c) got << p->value_text(0, c);
  QCOMPARE(got, p_cells);
  // R's small sum must still read as a plain "3", without decimals, although it shares a column
  // with a sum past 64 bits.
  QCOMPARE(p->value_text(1, 1), QStringLiteral("3"));
}

void TestDerived::describe_skips_nan_and_nulls() {
  auto d = fixture()->describe();
  // With numeric columns present, the text columns city and kind are left out.
  QCOMPARE(d->columns(), QStringList({"v", "n", "w"}));
  QCOMPARE(d->row_label(0), QVariant("count"));
  QCOMPARE(d->iat(0, 0).toDouble(), 5.0);         // NaN not counted
  QCOMPARE(d->iat(1, 0).toDouble(), 18.0 / 5.0);  // mean of 1,2,4,5,6
  // Row 5 is the middle of 1, 2, 4, 5, 6.
  QCOMPARE(d->iat(5, 0).toDouble(), 4.0);         // median
  QCOMPARE(d->iat(0, 1).toDouble(), 5.0);         // null not counted
  // n without its null is 1, 2, 3, 5, 6, which adds up to 17.
  QCOMPARE(d->iat(1, 1).toDouble(), 17.0 / 5.0);
  // Row 3 is the smallest value and row 7, checked next, the largest.
  QCOMPARE(d->iat(3, 1).toDouble(), 1.0);
  QCOMPARE(d->iat(7, 1).toDouble(), 6.0);
  QCOMPARE(d->iat(0, 2).toDouble(), 0.0);  // all missing
  // The count of an all-missing column is a real 0, but its mean has nothing to work on and is
  // null.
  QVERIFY(d->is_null(1, 2));
  auto t = fixture()->select_columns({"city"})->describe();
  // A frame of text alone gets other rows: 5 cells that are not null, 2 distinct values, the most
  // frequent one, P, and its 3 occurrences.
  QCOMPARE(cells(t, 0), QStringList({"5", "2", "P", "3"}));
}

QTEST_GUILESS_MAIN(TestDerived)
#include "tst_derived.moc"
