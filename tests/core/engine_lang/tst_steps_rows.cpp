/*
 * Checks the row steps by building each query with StepQueries, executing it through runner_ and
 * comparing labels, cells and types. A row's label is its identity and survives sorting and
 * filtering, while its position gives the current order, so the expectations are mostly lists of
 * labels. Group by and time sampling number their result rows afresh. The result of a run stays
 * readable as table out, which some slots query directly before running anything else.
 * initTestCase builds the shared tables t, g, ts and r; slots that need special data add tables of
 * their own.
 */
#include <QtTest>

#include "common/lang_fixture.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/time_frequency.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Row steps (sort, filter, group by, time sample, missing values, join) on small fixtures.
class TestStepsRows : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void sort_large_is_stable_data();
  void sort_large_is_stable();
  void run_filter();
  void group_by_errors();
  void time_sample_errors();
  void time_sample_every_code();
  void time_frequency_texts_data();
  void time_frequency_texts();
  void helper_named_columns();
  void quick_pivot_codes();
  void value_widths_of_statistics_texts_data();
  void value_widths_of_statistics_texts();
  void empty_tables();
  void join_orders_repeated_right_keys_data();
  void join_orders_repeated_right_keys();

 private:
  DuckTestDb db_;
  StepRunner runner_{db_};
  // Filled in initTestCase from the language fixture and only read by the slots.
  StepTable t_;
};

void TestStepsRows::initTestCase() {
  create_lang_fixture(db_);
  t_ = runner_.table("t");
  // exec hands back the error text, so comparing with an empty string both checks for success and
  // prints the engine's message on failure. Table g has a null key, a null and a NaN among its
  // values, and a null flag.
  QCOMPARE(
      db_.exec(R"(CREATE TABLE g AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, * EXCLUDE (i) FROM (VALUES
      (0, 'a', 1, 1.0::DOUBLE, true), (1, 'b', 2, 'NaN', false), (2, 'a', 3, 3.0, true),
      (3, NULL, 4, 4.0, false), (4, 'b', NULL, 5.0, true), (5, 'a', 5, NULL, NULL)
    ) v(i, k, v, f, b))"),
      QString());
  // Integer literals in VALUES are typed INTEGER; the rebuild widens v to BIGINT, the type the sum
  // checks rely on.
  QCOMPARE(db_.exec("CREATE OR REPLACE TABLE g AS SELECT __tvx_label, __tvx_pos, k, v::BIGINT AS v, f, b FROM g"),
           QString());
  // The dates leave whole days empty (2, 4 and 5 January) and one row has no date at all, so gaps
  // and null dates are both covered. The values are powers of two, so a sum tells exactly which
  // rows went into it. d_text repeats the dates as text.
  QCOMPARE(
      db_.exec(R"(CREATE TABLE ts AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, * EXCLUDE (i) FROM (VALUES
      (0, TIMESTAMP '2024-01-01 10:00:00', 1, '2024-01-01 10:00:00'),
      (1, TIMESTAMP '2024-01-01 11:30:00', 2, '2024-01-01 11:30:00'),
      (2, TIMESTAMP '2024-01-03 09:00:00', 4, '2024-01-03 09:00:00'),
      (3, NULL, 8, NULL),
      (4, TIMESTAMP '2024-01-06 12:00:00', 16, '2024-01-06 12:00:00')
    ) v(i, d, v, d_text))"),
      QString());
  QCOMPARE(db_.exec("CREATE OR REPLACE TABLE ts AS SELECT __tvx_label, __tvx_pos, d, v::BIGINT AS v, d_text FROM ts"),
           QString());
  // Of the right keys only 0 and 5 occur among the ids 0 to 6 of t; 9 and the null key stay
  // unmatched, which is what an outer join has to bring out.
  QCOMPARE(
      db_.exec(R"(CREATE TABLE r AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, * EXCLUDE (i) FROM (VALUES
      (0, 0, 'X', 100), (1, 5, 'Y', 500), (2, 9, 'Z', 900), (3, NULL, 'N', 0)
    ) v(i, id, city, qty))"),
      QString());
  QCOMPARE(
      db_.exec("CREATE OR REPLACE TABLE r AS SELECT __tvx_label, __tvx_pos, id::BIGINT AS id, city, qty::BIGINT AS qty "
               "FROM r"),
      QString());
}

// Enough rows for the engine's parallel sort to reorder ties unless the step keeps them in position order.
void TestStepsRows::sort_large_is_stable_data() {
  QTest::addColumn<QStringList>("columns");
  QTest::addColumn<QVariantList>("ascending");
  QTest::addColumn<bool>("count_known");
  QTest::newRow("text descending, nulls") << QStringList{"t"} << QVariantList{false} << true;
  QTest::newRow("int ascending, nulls") << QStringList{"k"} << QVariantList{true} << true;
  QTest::newRow("float descending, NaN and nulls") << QStringList{"f"} << QVariantList{false} << true;
  QTest::newRow("text and int") << QStringList{"t", "k"} << QVariantList{false, true} << true;
  QTest::newRow("row count unknown") << QStringList{"t", "k"} << QVariantList{true, false} << false;
}

void TestStepsRows::sort_large_is_stable() {
  QFETCH(QStringList, columns);
  QFETCH(QVariantList, ascending);
  QFETCH(bool, count_known);
  // With so few distinct keys nearly every row is part of a tie, while the null and NaN cases
  // recur at intervals of 11, 13, 17 and 19 rows.
  const qint64 n = 100000;
  // labels run against positions, so an order by label would not pass for a stable one
  QCOMPARE(db_.exec(QStringLiteral("CREATE OR REPLACE TABLE ties AS SELECT (%1 - i)::BIGINT AS __tvx_label, "
                                   "i::BIGINT AS __tvx_pos, CASE WHEN i % 11 = 0 THEN NULL ELSE 'v' || (i * 7919) % 5 "
                                   "END AS t, CASE WHEN i % 13 = 0 THEN NULL ELSE (i * 31337) % 4 END::BIGINT AS k, "
                                   "CASE WHEN i % 17 = 0 THEN NULL WHEN i % 19 = 0 THEN 'NaN'::DOUBLE "
                                   "ELSE ((i * 104729) % 3)::DOUBLE END AS f FROM range(%1) r(i)")
                        .arg(n)),
           QString());
  StepTable ties = runner_.table("ties");
  QCOMPARE(ties.row_count, n);
  // -1 stands for an unknown row count; the order must come out the same without that knowledge.
  if (!count_known) ties.row_count = -1;
  const StepResult r = runner_.run(StepQueries::sort(ties, columns, ascending));
  QCOMPARE(r.labels.size(), int(n));
  // every tie in its original order: within equal keys (nulls and NaN alike) positions rise
  QStringList same;
  // True when a row has the same key as the row before it. The engine treats NaN as equal to NaN,
  // but null needs its own test, since null = null is null. A NaN beside a null is not seen as a
  // tie here; the comparison of the full order further down covers that pair.
  for (const auto& c : columns)
    same << QStringLiteral("coalesce(%1 = p_%1, false) OR (%1 IS NULL AND p_%1 IS NULL)").arg(c);
  QStringList lags;
  for (const auto& c : columns) lags << QStringLiteral("lag(%1) OVER (ORDER BY __tvx_pos) AS p_%1").arg(c);
  // Counts the ties that are out of order. Labels fall as original positions rise, so within equal
  // keys the label must keep falling: positions 0 and 11 both have a null t and carry labels
  // 100000 and 99989. A label greater than its predecessor's means that two tied rows were
  // swapped.
  const QString o = "SELECT count(*) FROM (SELECT *, lag(__tvx_label) OVER (ORDER BY __tvx_pos) AS p_label, " +
                    lags.join(", ") + " FROM out) WHERE __tvx_label > p_label AND (" + same.join(") AND (") + ")";
  QCOMPARE(db_.rows(o).value(0).value(0), QString("0"));
  // and the keys in order: the same rows as a sort by the keys and the original position
  QStringList order;
  // NaN is turned into null so that both go last together in either direction, ordered among
  // themselves by position. TRY_CAST lets the same expression serve text columns: 'v3' casts to
  // null, isnan of null is null, and the CASE falls through to the value itself.
  for (int i = 0; i < columns.size(); ++i)
    order << QStringLiteral("CASE WHEN isnan(TRY_CAST(%1 AS DOUBLE)) THEN NULL ELSE %1 END %2 NULLS LAST")
                 .arg(columns[i], ascending[i].toBool() ? "ASC" : "DESC");
  // The expected order comes from one aggregate over the source table, with the position as the
  // last sort key, so it does not depend on the query being tested.
  const auto expected =
      db_.rows("SELECT string_agg(__tvx_label::VARCHAR, ',' ORDER BY " + order.join(", ") + ", __tvx_pos) FROM ties");
  QCOMPARE(r.labels.join(","), expected.value(0).value(0));
}

void TestStepsRows::run_filter() {
  StepResult r = runner_.run(StepQueries::run_filter(t_, "col[qty] > 0 and col[name] != 'Rome'"));
  // Labels 0, 1, 5 and 6 have quantities 12, 13, 5 and 1 and pass the first condition; label 1 is
  // then lost to the second one.
  QCOMPARE(r.labels.join(","), QString("0,5,6"));
  // labels survive a sort followed by a filter (positions renumbered each time)
  runner_.run(StepQueries::sort(t_, {"qty"}, {false}));
  // The sorted result is copied into a table of its own, so that the filter reads it as input and
  // not the output of its own run.
  QCOMPARE(db_.exec("CREATE TABLE sorted AS SELECT * FROM out"), QString());
  r = runner_.run(StepQueries::run_filter(runner_.table("sorted"), "col[qty] < 13"));
  // Sorted downwards the labels are 1, 0, 5, 6, 3, 4, 2. The filter drops label 1, whose quantity
  // is 13, and label 2, whose quantity is null, and keeps the order of the rest.
  QCOMPARE(r.labels.join(","), QString("0,5,6,3,4"));
  r = runner_.run(StepQueries::run_filter(t_, "col[qty] > 1000"));
  // No match is a valid result: zero rows, but the full set of columns.
  QCOMPARE(r.rows.size(), 0);
  QCOMPARE(r.columns.size(), t_.columns.size());
  try {
    StepQueries::run_filter(t_, "  ");
    QFAIL("expected an error");
  } catch (const FilterError& e) {
    QCOMPARE(e.message(), QString("Empty filter expression"));
  }
}

void TestStepsRows::group_by_errors() {
  const StepTable g = runner_.table("g");
  // Refused in turn: no keys, no aggregations, a key that is also aggregated, an aggregation code
  // that does not exist (the code is mean, not average), and a key column that does not exist.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::group_by(g, {}, {{"v", {"sum"}}}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::group_by(g, {"k"}, {}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::group_by(g, {"k"}, {{"k", {"mean"}}}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::group_by(g, {"k"}, {{"v", {"average"}}}));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::group_by(g, {"nope"}, {{"v", {"sum"}}}));
  // an integer sum that does not fit BIGINT becomes an exact DECIMAL(38,0) rather than failing
  QCOMPARE(db_.exec("CREATE TABLE big AS SELECT range AS __tvx_label, range AS __tvx_pos, range % 2 AS k, "
                    "9000000000000000000 AS v FROM range(4)"),
           QString());
  // Two rows of 9000000000000000000 fall into each group. Their sum, 18000000000000000000, is
  // above the BIGINT maximum of 9223372036854775807, so the sum column has to be widened while the
  // key and the count remain BIGINT.
  const StepResult wide =
      runner_.run(StepQueries::group_by(runner_.table("big"), {"k"}, {{"v", {"sum", "count"}}}, runner_.probe()));
  QCOMPARE(wide.types, QStringList({"BIGINT", "DECIMAL(38,0)", "BIGINT"}));
  QCOMPARE(wide.column("v_sum", "|"), QString("18000000000000000000|18000000000000000000"));
  // The values of g are small, so the same step with the same probe keeps the sum at BIGINT:
  // widening depends on the data, not just on the column type.
  const StepResult narrow = runner_.run(StepQueries::group_by(g, {"k"}, {{"v", {"sum"}}}, runner_.probe()));
  QCOMPARE(narrow.types.last(), QString("BIGINT"));
  // text columns take min, max and count
  const StepResult r = runner_.run(StepQueries::group_by(g, {"b"}, {{"k", {"min", "max", "count"}}}));
  // Both flags have 'b' as their greatest k. Row 5 has a null flag and forms no group, hence two
  // values and not three.
  QCOMPARE(r.column("k_max", "|"), QString("b|b"));
  // the engine's own mad is the median deviation, which the mad case of group_by.test tells apart
  QCOMPARE(db_.column_text("SELECT mad(v) FROM g WHERE k = 'a'"), QString("2.0"));
}

// Data columns named like the queries' helper columns keep their values.
void TestStepsRows::helper_named_columns() {
  QCOMPARE(db_.exec(R"(CREATE TABLE helpers AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, * EXCLUDE (i)
      FROM (VALUES (0, TIMESTAMP '2024-01-01 10:00:00', 'b', 1::BIGINT), (1, TIMESTAMP '2024-01-01 11:00:00', 'a', 2),
      (2, TIMESTAMP '2024-01-03 09:00:00', 'b', 4)) v(i, d, __ord, __t))"),
           QString());
  const StepTable h = runner_.table("helpers");
  const StepResult g = runner_.run(StepQueries::group_by(h, {"__ord"}, {{"__t", {"sum"}}}));
  QCOMPARE(g.columns, QStringList({"__ord", "__t_sum"}));
  // The key __ord must be read as data: its groups are 'a' with 2 and 'b' with 1 + 4 = 5. Mixing
  // it up with a helper column of the query would change the groups or their order.
  QCOMPARE(g.column("__ord", "|"), QString("a|b"));
  QCOMPARE(g.column("__t_sum", "|"), QString("2|5"));
  const StepResult t = runner_.run(StepQueries::time_sample(h, "d", "__t", "sum", "D", runner_.probe()));
  QCOMPARE(t.columns, QStringList({"d", "__t"}));
  // The first of January sums to 1 + 2 = 3, the second has no rows and still gets a bucket with 0,
  // and the third holds 4.
  QCOMPARE(t.column("__t", "|"), QString("3|0|4"));
}

void TestStepsRows::time_sample_errors() {
  const StepTable ts = runner_.table("ts");
  // Refused in turn: an unknown unit, a multiple of zero, swapped columns (an integer column as
  // the date and a timestamp to be summed), and an aggregation code that does not exist.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::time_sample(ts, "d", "v", "sum", "X", runner_.probe()));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::time_sample(ts, "d", "v", "sum", "0D", runner_.probe()));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::time_sample(ts, "v", "d", "sum", "D", runner_.probe()));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::time_sample(ts, "d", "v", "avg", "D", runner_.probe()));
  try {
    StepQueries::time_sample(ts, "d", "v", "sum", "fortnight", runner_.probe());
    QFAIL("expected an error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("Unknown time frequency 'fortnight'"));
  }
  // a nanosecond grid over days is refused rather than filling memory
  try {
    // The dates span 5 days and 2 hours, about 439 trillion nanoseconds. The query is built
    // without looking at that span; the error surfaces as a std::runtime_error when the engine
    // runs it, hence the wider catch type.
    runner_.run(StepQueries::time_sample(ts, "d", "v", "sum", "N", runner_.probe()));
    QFAIL("expected an error");
  } catch (const std::runtime_error& e) {
    QVERIFY2(QString(e.what()).contains("more than 10,000,000 time buckets"), e.what());
  }
  QCOMPARE(TimeFrequency::parse("15min").multiple(), 15);
  QCOMPARE(TimeFrequency::parse("2H").unit(), QString("H"));
  // Aliases are resolved while parsing, so code that uses unit() sees BYS and never BAS.
  QCOMPARE(TimeFrequency::parse("BAS").unit(), QString("BYS"));
}

void TestStepsRows::time_frequency_texts_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("unit");  // empty: refused
  QTest::addColumn<qint64>("multiple");
  QTest::newRow("a day") << "D"
                         << "D" << qint64(1);
  QTest::newRow("fifteen minutes") << "15min"
                                   << "T" << qint64(15);
  QTest::newRow("spaces around and between") << " 2 H "
                                             << "H" << qint64(2);
  QTest::newRow("an alias") << "BAS"
                            << "BYS" << qint64(1);
  QTest::newRow("leading zeros") << "007D"
                                 << "D" << qint64(7);
  // This is the largest qint64. The row "too large" is one more and has to be refused, not wrapped
  // round to a negative multiple.
  QTest::newRow("the largest multiple") << "9223372036854775807N"
                                        << "N" << qint64(9223372036854775807LL);
  QTest::newRow("zero") << "0D"
                        << "" << qint64(0);
  QTest::newRow("negative") << "-1D"
                            << "" << qint64(0);
  // The number may only stand before the unit.
  QTest::newRow("multiple after the unit") << "D2"
                                           << "" << qint64(0);
  QTest::newRow("a fraction") << "1.5H"
                              << "" << qint64(0);
  QTest::newRow("too large") << "9223372036854775808D"
                             << "" << qint64(0);
  QTest::newRow("units are case sensitive") << "3d"
                                            << "" << qint64(0);
  QTest::newRow("two units") << "D H"
                             << "" << qint64(0);
  QTest::newRow("only a number") << "5"
                                 << "" << qint64(0);
  QTest::newRow("empty") << ""
                         << "" << qint64(0);
  QTest::newRow("letters beyond ASCII") << QString::fromUtf8("D\u00e9") << "" << qint64(0);
}

void TestStepsRows::time_frequency_texts() {
  QFETCH(QString, code);
  QFETCH(QString, unit);
  QFETCH(qint64, multiple);
  if (unit.isEmpty()) {
    try {
      TimeFrequency::parse(code);
      QFAIL("expected an error");
    } catch (const InvalidInputError& e) {
      // The message quotes the text exactly as it was given.
      QCOMPARE(e.message(), QStringLiteral("Unknown time frequency '%1'").arg(code));
    }
    // Without this return the parse below would throw again for a refused text, this time outside
    // a try block.
    return;
  }
  const TimeFrequency f = TimeFrequency::parse(code);
  QCOMPARE(f.unit(), unit);
  QCOMPARE(f.multiple(), multiple);
}

void TestStepsRows::time_sample_every_code() {
  // every frequency (with and without a multiple): labels strictly increase and
  // every non-null date lands in exactly one bucket
  const QStringList freqs = {"N",   "U",  "us",  "L", "ms", "T",  "min", "H", "BH", "D",  "B",  "W",  "M",   "MS", "BM",
                             "BMS", "SM", "SMS", "Q", "QS", "BQ", "BQS", "Y", "A",  "AS", "YS", "BA", "BAS", "BYS"};
  const StepTable ts = runner_.table("ts");
  for (const QString& base : freqs) {
    // Even the coarsest of these grids is too fine: at 3ms the span of 439,200 seconds still needs
    // about 146 million buckets, against a limit of 10 million. A one-minute grid needs only about
    // 7,300.
    const bool tiny = base == "N" || base == "U" || base == "us" || base == "L" || base == "ms";
    for (const QString& freq : {base, "3" + base}) {
      // every aggregation on a few codes, a count and a two-stage one on the rest
      const bool all_aggs = base == "D" || base == "M" || base == "BH";
      for (const QString& agg : all_aggs ? Aggregation::codes() : QStringList{"count", "mad"}) {
        const QString what = freq + "/" + agg;
        if (tiny) {  // sub-minute grids over six days exceed the bucket limit, which must fail cleanly
          QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                   runner_.run(StepQueries::time_sample(ts, "d", "v", agg, freq, runner_.probe())));
          continue;
        }
        const StepResult r = runner_.run(StepQueries::time_sample(ts, "d", "v", agg, freq, runner_.probe()));
        QVERIFY2(!r.rows.isEmpty(), qPrintable(what));
        // Strictly less rules out a bucket that appears twice as well as one out of order.
        for (int i = 1; i < r.rows.size(); ++i) QVERIFY2(r.rows[i - 1][0] < r.rows[i][0], qPrintable(what));
        // The buckets are new rows, so their labels count up from 0 and have no link to the labels
        // of the source rows.
        for (int i = 0; i < r.labels.size(); ++i) QVERIFY2(r.labels[i] == QString::number(i), qPrintable(what));
        if (agg == "count") {
          qint64 total = 0;
          for (const auto& row : r.rows) total += row[1].toLongLong();
          // Four of the five rows have a date. A smaller total means that a date fell between
          // buckets, a larger one that it was counted in two; the row without a date belongs to
          // none.
          QVERIFY2(total == 4, qPrintable(what));
        }
      }
    }
  }
}

// The engine's statistics of a decimal column as text: the digits of the larger whole part plus the scale bound
// every value; a text of another layout gives no bound (0).
void TestStepsRows::value_widths_of_statistics_texts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("scale");
  QTest::addColumn<int>("width");
  // Both whole parts have 14 digits, and 14 + 4 places gives 18.
  QTest::newRow("a decimal's")
      << "[Min: -69184463773101.1933, Max: 99999999999999.9999][Has Null: true, Has No Null: true]" << 4 << 18;
  // The minus sign is not a digit: 123456 has six, plus one place makes 7.
  QTest::newRow("the minimum wider") << "[Min: -123456.5, Max: 12.5][Has Null: false]" << 1 << 7;
  // Zeros in front do not count, so 00042 has two digits, and 2 + 10 gives 12. A whole part of
  // zero counts as no digits at all, which is why the row "only zeros" gives just its scale of 3.
  QTest::newRow("leading zeros") << "[Min: 0.0000000001, Max: 00042.5]" << 10 << 12;
  QTest::newRow("only zeros") << "[Min: 0, Max: 0.000]" << 3 << 3;
  QTest::newRow("no fraction") << "[Min: -7, Max: 1234]" << 0 << 4;
  // Zero digits plus a scale of zero would give 0, which already means "no bound", so the width is
  // at least 1.
  QTest::newRow("no places at all") << "[Min: 0, Max: 0]" << 0 << 1;
  QTest::newRow("28 whole digits")
      << "[Min: -0.0000000050, Max: 9999999999999999999999999998.9999999999][Has Null: true]" << 10 << 38;
  QTest::newRow("no bound") << "[Has Null: true, Has No Null: false]" << 2 << 0;
  QTest::newRow("empty") << "" << 2 << 0;
  // One unreadable side discards the whole bound, even though the other side is a proper number.
  QTest::newRow("a missing minimum") << "[Min: , Max: 5.0]" << 1 << 0;
  QTest::newRow("a word for a number") << "[Min: -inf, Max: 5.0]" << 1 << 0;
  QTest::newRow("unclosed") << "[Min: 1.0, Max: 5.0" << 1 << 0;
  QTest::newRow("another layout") << "Min: 1.0, Max: 5.0]" << 1 << 0;
}

void TestStepsRows::value_widths_of_statistics_texts() {
  QFETCH(QString, text);
  QFETCH(int, scale);
  QFETCH(int, width);
  QCOMPARE(Aggregation::width_from_stats_text(text, scale), width);
}

void TestStepsRows::quick_pivot_codes() {
  QCOMPARE(Aggregation::from_quick_pivot("Average"), QString("mean"));
  // Quick pivot works with descriptive texts, not codes: letter case does not matter and words may
  // follow the name, but the result is a code that the aggregations accept. An unknown text is
  // quoted in the error as it was given.
  QCOMPARE(Aggregation::from_quick_pivot("sum of values"), QString("sum"));
  QCOMPARE(Aggregation::from_quick_pivot("STD"), QString("std"));
  try {
    Aggregation::from_quick_pivot("Mode");
    QFAIL("expected an error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("Unknown Aggregation function for quick pivot: Mode"));
  }
}

void TestStepsRows::empty_tables() {
  // WHERE false keeps all the columns and their types, the hidden label and position included, but
  // no rows.
  QCOMPARE(db_.exec("CREATE TABLE e AS SELECT * FROM t WHERE false"), QString());
  const StepTable e = runner_.table("e");
  const ProbeFn p = runner_.probe();
  const QList<CompiledSql> steps = {StepQueries::run_filter(e, "col[qty] > 1"),
                                    StepQueries::sort(e, {"qty", "name"}, {true, false}),
                                    StepQueries::group_by(e, {"name"}, {{"qty", {"sum", "mad"}}}, p),
                                    StepQueries::time_sample(e, "day", "qty", "sum", "D", p),
                                    StepQueries::one_hot(e, "name", "n", p),
                                    StepQueries::split_column(e, "name", ",", -1, p),
                                    StepQueries::categorical_map(e, "name", "c"),
                                    StepQueries::handle_missing(e, "average", {"qty"}, {}, p),
                                    StepQueries::change_column_type(e, "name", "Date Time", p),
                                    StepQueries::run_formula(e, "z", "CUMSUM(col[qty])"),
                                    StepQueries::join(e, runner_.table("r"), "id", "id", "outer", "_right", true)};
  // Each query has to run without an error on no rows and give no rows back. The outer join is the
  // exception, because the unmatched rows of r still come out. The run stands first in the
  // condition, so that query is executed too.
  for (const CompiledSql& q : steps)
    QVERIFY2(runner_.run(q).rows.isEmpty() || q.sql.contains("FULL OUTER"), qPrintable(q.sql));
  // There is no average over zero rows, and that must not change the type of qty, the fourth
  // column.
  QCOMPARE(runner_.run(StepQueries::handle_missing(e, "average", {"qty"}, {}, p)).types[3], QString("BIGINT"));
}

// A left row meets its right rows in their order; the second sort key is left out only when the right keys
// are all different (nulls never match, so they may repeat). The keys are probed only where the left side is
// much the larger or a size is unknown; the rows come out alike either way.
void TestStepsRows::join_orders_repeated_right_keys_data() {
  QTest::addColumn<QString>("right_rows");
  QTest::addColumn<bool>("right_size_known");
  QTest::addColumn<bool>("by_left_only");
  QTest::addColumn<QString>("cities");
  // The right size is withheld here, which makes the step probe the keys. Ids 0 and 5 occur once
  // each and the two nulls match nothing, so ordering by the left position alone is enough.
  QTest::newRow("unique keys, repeated nulls")
      << "(0, 0, 'X'), (1, NULL, 'N'), (2, 5, 'Y'), (3, NULL, 'M')" << false << true << "X,Y";
  // Four right rows against seven on the left are not worth a probe, so the second sort key stays
  // although the keys happen to be unique.
  QTest::newRow("unique keys, right side not much smaller: not probed")
      << "(0, 0, 'X'), (1, NULL, 'N'), (2, 5, 'Y'), (3, NULL, 'M')" << true << false << "X,Y";
  // Id 5 matches three right rows. They must appear in their stored order Y2, Y1, Y3, which
  // differs from alphabetical order, so sorting by city would be noticed.
  QTest::newRow("a repeated key") << "(0, 5, 'Y2'), (1, 0, 'X'), (2, 5, 'Y1'), (3, 5, 'Y3')" << false << false
                                  << "X,Y2,Y1,Y3";
  QTest::newRow("a repeated key, not probed")
      << "(0, 5, 'Y2'), (1, 0, 'X'), (2, 5, 'Y1'), (3, 5, 'Y3')" << true << false << "X,Y2,Y1,Y3";
}
void TestStepsRows::join_orders_repeated_right_keys() {
  QFETCH(QString, right_rows);
  QFETCH(bool, right_size_known);
  QFETCH(bool, by_left_only);
  QFETCH(QString, cities);
  // Every data row rebuilds rk in the same database, hence OR REPLACE.
  QCOMPARE(db_.exec("CREATE OR REPLACE TABLE rk AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
                    "id::BIGINT AS id, city FROM (VALUES " +
                    right_rows + ") v(i, id, city)"),
           QString());
  StepTable right = runner_.table("rk");
  if (!right_size_known) right.row_count = -1;
  const CompiledSql q = StepQueries::join(t_, right, "id", "id", "inner", "_right", false, runner_.probe());
  // When the query text ends right after the left position, there is no second sort key. The text
  // has to be checked because the rows alone cannot show whether the key was left out; the
  // comparison after it makes sure that leaving it out did not change the result.
  QCOMPARE(q.sql.endsWith(QLatin1String("ORDER BY l.\"__tvx_pos\" ASC NULLS LAST")), by_left_only);
  QCOMPARE(runner_.run(q).column("city"), cities);
}

QTEST_GUILESS_MAIN(TestStepsRows)
#include "tst_steps_rows.moc"
