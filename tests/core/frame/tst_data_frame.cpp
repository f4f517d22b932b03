/*
 * Checks DataFrame and Column through their public calls, mostly by building a small frame with
 * known cells and comparing cells, labels and CSV text with figures worked out by hand. Several
 * tests register the same frame with the shared Engine, wrap the resulting table with from_table,
 * and require the engine-backed frame to answer as the in-memory one does. Later tests cover
 * describe() and the columns that hold decimals as scaled 64-bit or 128-bit integers, which must
 * match columns built from the same digits as text. The engine is one instance for the whole run,
 * reached through the calling thread's connection.
 */
#include <QtTest>
#include <algorithm>
#include <limits>
#include <thread>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using engine::Engine;

namespace {

// Nanoseconds in one second; the ts and td cells below are counts of nanoseconds.
constexpr qint64 NS = 1000000000LL;

// Every type of frame column, with nulls, NaN and unicode text.
DataFramePtr typed_frame(qint64 n) {
  // The text column's name holds an accent, a space and double quotes, so registering the frame or
  // writing its CSV header also exercises the quoting of names.
  Column i64(QStringLiteral("i64"), DType::INT64), i8(QStringLiteral("i8"), DType::INT8),
      u64(QStringLiteral("u64"), DType::UINT64), f64(QStringLiteral("f64"), DType::FLOAT64),
      f32(QStringLiteral("f32"), DType::FLOAT32), b(QStringLiteral("b"), DType::BOOL),
      s(QString::fromUtf8("téxt \"q\""), DType::OBJECT), ts(QStringLiteral("ts"), DType::DATETIME),
      td(QStringLiteral("td"), DType::TIMEDELTA);
  Column labels(QString(), DType::INT64);
  for (qint64 r = 0; r < n; ++r) {
    // Labels start at 1000 and step by 3, so they never equal the row position: row 1 is labelled
    // 1003. Code that mixes up label and position therefore shows in the tests.
    labels.append_int(1000 + r * 3);
    // Each column with missing cells has its own period, so nulls fall in different rows: i64 is
    // first null in row 3, f64 in row 1, b in row 2, s in row 4 and ts in row 8. The tests rely on
    // these positions.
    if (r % 7 == 3)
      i64.append_null();
    else
      i64.append_int(r * 1000003 - 5);
    // The remainder keeps the value within -100 to 99, inside the int8 range however many rows are
    // asked for.
    i8.append_int(static_cast<qint8>(r % 200 - 100));
    u64.append_uint(18446744073709551615ULL - static_cast<quint64>(r));
    // NaN is tested before null, so a row that meets both conditions gets NaN: row 27 has 27 % 11
    // = 5 and 27 % 13 = 1.
    if (r % 11 == 5)
      f64.append_double(std::nan(""));
    else if (r % 13 == 1)
      f64.append_null();
    else
      f64.append_double(r * 0.5 + 0.1);
    f32.append_double(r * 0.25);
    if (r % 5 == 2)
      b.append_null();
    else
      b.append_bool(r % 2 == 0);
    if (r % 9 == 4)
      s.append_null();
    else
      s.append_text(QString::fromUtf8("zeile %1 ✓ 東京").arg(r));
    if (r % 17 == 8)
      ts.append_null();
    else
      ts.append_int(1700000000LL * NS + r * 123456789LL);
    td.append_int(r * NS + 1000);
  }
  // This order fixes the column positions used as plain numbers in the tests: 0 is i64, 3 is f64,
  // 6 is the text, 7 is ts and 8 is td. A new column belongs at the end, and dtype_names() and the
  // column 9 check in out_of_range_throws() would need changing with it.
  std::vector<Column> cols{i64, i8, u64, f64, f32, b, s, ts, td};
  return DataFrame::from_columns(std::move(cols), RowIndex::stored(std::move(labels)));
}

// The texts of a column, "" for a missing value.
QStringList texts_of(const Column& c) {
  QStringList out;
  // A missing cell gives a null QString, which compares equal to "", so the lists here can be
  // compared with literals that write missing as "".
  for (qint64 r = 0; r < c.size(); ++r)
    out << (c.is_valid(r) ? QString::fromUtf8(c.text_view(r).data(), c.text_view(r).size()) : QString());
  return out;
}

// An exact decimal column of texts ("" = missing).
Column decimal_texts(const QString& name, const QStringList& texts) {
  Column c(name, DType::OBJECT);
  c.set_exact_decimal(true);
  for (const QString& t : texts) t.isEmpty() ? c.append_null() : c.append_text(t);
  return c;
}

}  // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row and reads its values
// with QFETCH.
class TestDataFrame : public QObject {
  Q_OBJECT
 private slots:
  void dtype_names() {
    auto f = typed_frame(3);
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "int8", "uint64", "float64", "float32", "bool", "object",
                                            "datetime64[ns]", "timedelta64[ns]"}));
    QCOMPARE(dtype_name(DType::DATETIME, "UTC"), QStringLiteral("datetime64[ns, UTC]"));
    QString tz;
    // The zone comes back through the second argument, apart from the type, so the name splits
    // into DATETIME and "UTC".
    QCOMPARE(dtype_from_name("datetime64[ns, UTC]", &tz), DType::DATETIME);
    QCOMPARE(tz, QStringLiteral("UTC"));
  }

  void cells_data() {
    QTest::addColumn<qint64>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("null");
    QTest::newRow("int") << qint64(0) << 0 << QVariant(qint64(-5)) << "-5" << false;
    // An empty QVariant is expected here, while row 0 of the same column still gives a qint64: a
    // null must not turn the integer column into floats.
    QTest::newRow("int null keeps type") << qint64(3) << 0 << QVariant() << "" << true;
    QTest::newRow("int8 negative") << qint64(1) << 1 << QVariant(qint64(-99)) << "-99" << false;
    QTest::newRow("uint64 max") << qint64(0) << 2 << QVariant(quint64(18446744073709551615ULL))
                                << "18446744073709551615" << false;
    QTest::newRow("float") << qint64(2) << 3 << QVariant(1.1) << "1.1" << false;
    // NaN and null both count as null but stay distinguishable: NaN reads back as a NaN double
    // with the text "nan", a null as an empty QVariant with empty text.
    QTest::newRow("NaN is null") << qint64(5) << 3 << QVariant(std::nan("")) << "nan" << true;
    QTest::newRow("float null") << qint64(1) << 3 << QVariant() << "" << true;
    QTest::newRow("float32") << qint64(2) << 4 << QVariant(0.5) << "0.5" << false;
    QTest::newRow("bool") << qint64(0) << 5 << QVariant(true) << "True" << false;
    QTest::newRow("bool null") << qint64(2) << 5 << QVariant() << "" << true;
    QTest::newRow("unicode") << qint64(1) << 6 << QVariant(QString::fromUtf8("zeile 1 ✓ 東京"))
                             << QString::fromUtf8("zeile 1 ✓ 東京") << false;
    QTest::newRow("text null") << qint64(4) << 6 << QVariant() << "" << true;
    QTest::newRow("ts ns") << qint64(1) << 7 << QVariant::fromValue(Timestamp{1700000000LL * NS + 123456789LL, {}})
                           << "2023-11-14 22:13:20.123456789" << false;
    QTest::newRow("ts NaT") << qint64(8) << 7 << QVariant() << "" << true;
    // Row 2 holds 2 seconds plus 1000 ns, which is one microsecond, hence the fraction .000001.
    QTest::newRow("timedelta") << qint64(2) << 8 << QVariant::fromValue(Timedelta{2 * NS + 1000})
                               << "0 days 00:00:02.000001" << false;
    // Negative rows count from the end: -1 in a frame of 10 rows is row 9, and 9 * 1000003 - 5 =
    // 9000022.
    QTest::newRow("negative position") << qint64(-1) << 0 << QVariant(qint64(9 * 1000003 - 5)) << "9000022" << false;
  }
  void cells() {
    QFETCH(qint64, row);
    QFETCH(int, col);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(bool, null);
    auto mem = typed_frame(10);
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    QVERIFY(eb->is_engine_backed());
    for (const auto& f : {mem, eb}) {
      const QVariant v = f->iat(row, col);
      // NaN never equals itself, so an expected NaN is checked with isnan. The type is tested
      // first because an empty QVariant would convert to 0.0.
      if (value.metaType().id() == QMetaType::Double && std::isnan(value.toDouble()))
        QVERIFY(std::isnan(v.toDouble()));
      else
        QCOMPARE(v, value);
      QCOMPARE(f->value_text(row, col), text);
      QCOMPARE(f->is_null(row, col), null);
    }
  }

  void engine_backed_matches_in_memory_across_blocks() {
    const qint64 n = 2 * 1024 + 77;  // spans block borders
    auto mem = typed_frame(n);
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    QCOMPARE(eb->row_count(), n);
    QCOMPARE(eb->columns(), mem->columns());
    QCOMPARE(eb->dtype_names(), mem->dtype_names());
    // The rows sit on both sides of the borders at 1024 and 2048, plus the two ends. Row -n is the
    // lowest valid negative position and names row 0.
    for (qint64 r : {qint64(0), qint64(1023), qint64(1024), qint64(2047), qint64(2048), n - 1, qint64(-1), -n}) {
      QCOMPARE(eb->row_label(r), mem->row_label(r));
      for (int c = 0; c < mem->column_count(); ++c) {
        QCOMPARE(eb->value_text(r, c), mem->value_text(r, c));
        QCOMPARE(eb->is_null(r, c), mem->is_null(r, c));
      }
    }
    QCOMPARE(eb->to_csv(), mem->to_csv());
    // A fetched column equals the in-memory one.
    for (qint64 r = 0; r < n; r += 97) QCOMPARE(eb->column(0).value(r), mem->column(0).value(r));
  }

  void out_of_range_throws() {
    auto f = typed_frame(3);
    // With 3 rows the valid positions run from -3 to 2, so 3 and -4 are the first ones outside.
    // The 9 columns make column 9 the first invalid one.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, f->iat(3, 0));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, f->iat(-4, 0));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, f->iat(0, 9));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, f->select_columns({"nope"}));
  }

  void head_tail_select_keep_labels() {
    auto mem = typed_frame(3000);
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    for (const auto& f : {mem, eb}) {
      auto h = f->head(2);
      QCOMPARE(h->row_count(), 2);
      QCOMPARE(h->row_label(1), QVariant(qint64(1003)));
      auto t = f->tail(2);
      // Row 2998 of 3000 is the first of the last two, so its label is 1000 + 8994 = 9994; tail()
      // must carry the labels over and not count again from the start.
      QCOMPARE(t->row_label(0), QVariant(qint64(1000 + 2998 * 3)));
      QCOMPARE(t->value_text(1, 0), f->value_text(-1, 0));
      auto s = f->select_columns({"ts", "i64"});
      QCOMPARE(s->columns(), (QStringList{"ts", "i64"}));
      // Selecting columns keeps the kind of frame: an engine-backed frame must stay engine-backed.
      QCOMPARE(s->is_engine_backed(), f->is_engine_backed());
      // Column 0 of the source has become column 1 here because the selection follows the order
      // asked for. Row 2500 lies beyond the second block border.
      QCOMPARE(s->value_text(2500, 1), f->value_text(2500, 0));
      QCOMPARE(s->row_label(2500), f->row_label(2500));
    }
  }

  void sort_by_is_stable_nulls_last() {
    auto f = DataFrame::read_csv_text("k,v\n2,a\n,b\n1,c\n2,d\n1,e\n");
    auto s = f->sort_by("k");
    QStringList order;
    for (qint64 r = 0; r < s->row_count(); ++r) order << s->value_text(r, 1);
    // Both rows with key 1 come first in their file order (c, e), then those with key 2 (a, d),
    // then b, whose key is missing.
    QCOMPARE(order, (QStringList{"c", "e", "a", "d", "b"}));
    // Labels travel with their rows: c was the third line of data, so the first sorted row is
    // labelled 2.
    QCOMPARE(s->row_label(0), QVariant(qint64(2)));
    auto d = f->sort_by("k", false);
    // Descending order turns the keys round but not the ties, so a still comes before d, and the
    // row with the missing key stays last.
    QCOMPARE(d->value_text(0, 1), QStringLiteral("a"));
    QCOMPARE(d->value_text(4, 1), QStringLiteral("b"));
  }

  void to_csv_rules() {
    // The second field holds the separator, the third line starts with an empty field, and the
    // last line ends in two, so quoting and missing values are both covered.
    auto f = DataFrame::read_csv_text("a,b,c\n1,\"x,y\",true\n,\"say \"\"hi\"\"\",false\n3,,\n");
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "object", "bool"}));
    QCOMPARE(f->to_csv(), QStringLiteral("a,b,c\n1,\"x,y\",True\n,\"say \"\"hi\"\"\",False\n3,,\n"));
    CsvOptions o;
    o.sep = QLatin1Char('\t');
    o.index = true;
    o.na_rep = QStringLiteral("NA");
    // With a tab as separator x,y needs no quotes, while the text holding quotes still does;
    // replace() puts the outer pair round it. The index column has an empty header, so the first
    // line starts with a tab.
    QCOMPARE(f->to_csv(o), QStringLiteral("\ta\tb\tc\n0\t1\tx,y\tTrue\n1\tNA\tsay \"\"hi\"\"\tFalse\n2\t3\tNA\tNA\n")
                               .replace(QLatin1String("say \"\"hi\"\""), QLatin1String("\"say \"\"hi\"\"\"")));
  }

  void write_csv_matches_to_csv() {
    auto mem = typed_frame(2500);
    // The process id in the name keeps test runs going on at the same time from writing to one
    // another's file.
    const QString path =
        QDir::temp().filePath(QStringLiteral("tvx_write_csv_%1.csv").arg(QCoreApplication::applicationPid()));
    mem->write_csv(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), mem->to_csv());
    file.close();
    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(Error, mem->write_csv(QStringLiteral("/nonexistent-folder/x.csv")));
  }

  void read_csv_text_types() {
    auto f = DataFrame::read_csv_text("n;x;d;t\n1;2.5;2024-01-02;ä\n2;;2024-01-03;\n", QLatin1Char(';'));
    // Types come from the values: the empty field in x leaves a float column with a null, and the
    // ISO dates in d give a datetime column.
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "float64", "datetime64[ns]", "object"}));
    QVERIFY(f->is_null(1, 1));
    // Midnight is expected as the date alone here, whereas describe() is expected to write
    // 00:00:00 after it.
    QCOMPARE(f->value_text(0, 2), QStringLiteral("2024-01-02"));
    QCOMPARE(f->value_text(0, 3), QString::fromUtf8("ä"));
    // Without a header the first line is data, so both lines count as rows.
    auto nh = DataFrame::read_csv_text("1,2\n3,4\n", QLatin1Char(','), false);
    QCOMPARE(nh->row_count(), 2);
    QCOMPARE(nh->column_count(), 2);
    QCOMPARE(DataFrame::read_csv_text("")->column_count(), 0);
    // A header named __tvx_pos is refused with InvalidInputError.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, DataFrame::read_csv_text("__tvx_pos,b\n1,2\n"));
  }

  void drop_all_na_columns_then_rows() {
    auto f = DataFrame::read_csv_text("a,b,c\n1,,\n,,\n3,,x\n");
    auto d = f->drop_all_na_columns_then_rows();
    // b has no value at all and goes first. The middle row is then empty in a and c and goes as
    // well, which leaves the rows labelled 0 and 2.
    QCOMPARE(d->columns(), (QStringList{"a", "c"}));
    QCOMPARE(d->row_count(), 2);
    QCOMPARE(d->row_label(1), QVariant(qint64(2)));
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *f))->drop_all_na_columns_then_rows();
    QCOMPARE(eb->to_csv(), d->to_csv());
  }

  void unique_count_ignores_nulls_and_nan() {
    auto f = typed_frame(30);
    QCOMPARE(f->unique_count("b"), 2);
    QVERIFY(!f->column_is_unique("b"));
    QVERIFY(f->column_is_unique("u64"));
    const qint64 fcount = f->unique_count("f64");
    qint64 expect = 0;
    // The present f64 values all differ, so the distinct count equals the number of cells that are
    // not null. Of 30 rows, 1, 5, 14, 16 and 27 are missing or NaN, which leaves 25.
    for (qint64 r = 0; r < 30; ++r) expect += f->is_null(r, 3) ? 0 : 1;
    QCOMPARE(fcount, expect);
  }

  // The eight figures of columns with nulls, no values at all, or a single row.
  void describe_figures_data() {
    QTest::addColumn<QList<double>>("values");  // NaN = null
    QTest::addColumn<QList<double>>("figures");
    const double nan = std::nan("");
    // The figures stand in the order count, mean, std, min, 25%, 50%, 75%, max. For 1, 3, 4 the
    // squared deviations sum to 14/3, and dividing by n - 1 = 2 gives a std of 1.5275. Quartiles
    // interpolate: the 25% point lies halfway between 1 and 3, so it is 2.
    QTest::newRow("nulls") << QList<double>{1, nan, 3, 4}
                           << QList<double>{3, 8.0 / 3, 1.5275252316519468, 1, 2, 3, 3.5, 4};
    QTest::newRow("all null") << QList<double>{nan, nan} << QList<double>{0, nan, nan, nan, nan, nan, nan, nan};
    // One value has no sample deviation, since n - 1 is 0, so std is missing while the other
    // figures are the value itself.
    QTest::newRow("one row") << QList<double>{5} << QList<double>{1, 5, nan, 5, 5, 5, 5, 5};
  }
  void describe_figures() {
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, figures);
    Column i("i", DType::INT64), f("f", DType::FLOAT64);
    for (double v : values) {
      // The same values go into an integer and a float column, which must give equal figures. NaN
      // has no integer form, so the integer column needs a real null.
      if (std::isnan(v))
        i.append_null();
      else
        i.append_int(static_cast<qint64>(v));
      f.append_double(v);  // NaN: missing
    }
    std::vector<Column> cols;
    cols.push_back(std::move(i));
    cols.push_back(std::move(f));
    auto d = DataFrame::from_columns(std::move(cols))->describe();
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 8; ++r) {
        const double got = d->column(c).double_at(r);
        if (std::isnan(figures[r]))
          QVERIFY2(std::isnan(got), qPrintable(d->row_label(r).toString()));
        else
          QCOMPARE(got, figures[r]);
      }
  }

  // A column holding infinities gets the figures of its finite values; one whose sums leave the double range
  // (1e308) keeps the figures it has and shows std as inf or empty; the other columns keep all of theirs.
  void describe_survives_values_out_of_range_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("finite");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("inf") << QList<double>{1, inf, 3} << QList<double>{1, 3};
    QTest::newRow("-inf") << QList<double>{-inf, 1, 3} << QList<double>{1, 3};
    // 1e308 + 1e308 exceeds the largest double, about 1.8e308. The empty second list marks this
    // row as the overflow case for the test below.
    QTest::newRow("1e308") << QList<double>{1e308, 1e308, -1e308, 1e308} << QList<double>{};
  }
  void describe_survives_values_out_of_range() {
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, finite);
    Column big("big", DType::FLOAT64), a("a", DType::INT64);
    for (qsizetype r = 0; r < values.size(); ++r) {
      big.append_double(values[r]);
      a.append_int(r + 1);
    }
    std::vector<Column> cols;
    cols.push_back(std::move(a));
    cols.push_back(std::move(big));
    auto d = DataFrame::from_columns(std::move(cols))->describe();
    QCOMPARE(d->columns(), (QStringList{"a", "big"}));
    const double n = static_cast<double>(values.size());
    QCOMPARE(d->column(0).double_at(0), n);
    // Column a holds 1 to n, so its mean is (n + 1) / 2: 2 for three rows and 2.5 for four. It
    // shows that the difficult column beside it does not spoil its figures.
    QCOMPARE(d->column(0).double_at(1), (n + 1) / 2);
    QVERIFY(std::isfinite(d->column(0).double_at(2)) && d->column(0).double_at(2) > 0);  // a's std
    if (!finite.isEmpty()) {
      QCOMPARE(d->column(1).double_at(0), 2.0);  // count, min, max, mean and std of 1 and 3
      QCOMPARE(d->column(1).double_at(3), 1.0);
      QCOMPARE(d->column(1).double_at(7), 3.0);
      QCOMPARE(d->column(1).double_at(1), 2.0);
      QCOMPARE(d->column(1).double_at(2), std::sqrt(2.0));
      return;
    }
    QCOMPARE(d->column(1).double_at(0), n);  // count
    // Count, min and max need no sum, so they must be exact even though the sums overflow. The
    // mean and the quartiles are not checked for this case.
    QCOMPARE(d->column(1).double_at(3), *std::min_element(values.begin(), values.end()));
    QCOMPARE(d->column(1).double_at(7), *std::max_element(values.begin(), values.end()));
    const double std_big = d->column(1).double_at(2);
    QVERIFY2(std::isnan(std_big) || std::isinf(std_big), qPrintable(QString::number(std_big)));
  }

  void describe_numeric_and_text() {
    auto f = DataFrame::read_csv_text("a,b,s,t\n1,2.0,x,2024-01-01\n2,,y,2024-01-03\n3,4.0,x,\n4,nan,,2024-01-02\n");
    auto d = f->describe();
    // As soon as a frame has number or time columns, the text column s is left out of the result.
    QCOMPARE(d->columns(), (QStringList{"a", "b", "t"}));
    // Column t mixes a count with dates, so its figures are held as text in an object column.
    QCOMPARE(d->dtype_names(), (QStringList{"float64", "float64", "object"}));
    QStringList rows;
    for (qint64 r = 0; r < d->row_count(); ++r) rows << d->row_label(r).toString();
    QCOMPARE(rows, (QStringList{"count", "mean", "std", "min", "25%", "50%", "75%", "max"}));
    QCOMPARE(d->value_text(0, 0), QStringLiteral("4.0"));
    QCOMPARE(d->value_text(1, 0), QStringLiteral("2.5"));
    // The 25% point of 1, 2, 3, 4 lies at position 0.75 from the first value, which gives 1.75.
    QCOMPARE(d->value_text(4, 0), QStringLiteral("1.75"));
    QCOMPARE(d->value_text(0, 1), QStringLiteral("2.0"));  // null and NaN left out
    QCOMPARE(d->value_text(0, 2), QStringLiteral("3"));
    QVERIFY(d->is_null(2, 2));
    QCOMPARE(d->value_text(5, 2), QStringLiteral("2024-01-02 00:00:00"));
    auto text = f->select_columns({"s"})->describe();
    QCOMPARE(text->columns(), (QStringList{"s"}));
    // A frame with only text gets four figures instead: how many values are present, how many
    // differ, the most frequent one and how often it occurs. Here x appears twice and y once.
    QCOMPARE(text->value_text(0, 0), QStringLiteral("3"));
    QCOMPARE(text->value_text(1, 0), QStringLiteral("2"));
    QCOMPARE(text->value_text(2, 0), QStringLiteral("x"));
    QCOMPARE(text->value_text(3, 0), QStringLiteral("2"));
  }

  void scaled_decimals_read_as_their_texts_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<qint64>>("values");
    QTest::addColumn<QStringList>("texts");  // "" = missing
    // The scale is the number of digits after the point, so -5 at scale 2 is -0.05. The 0 in the
    // third place is a missing value, because its text is empty; a 0 whose text is given is a real
    // zero.
    QTest::newRow("cents") << 2 << QList<qint64>{12345, -5, 0, 7, 100}
                           << QStringList{"123.45", "-0.05", "", "0.07", "1.00"};
    QTest::newRow("scale 0") << 0 << QList<qint64>{999999999999999999LL, -1, 0}
                             << QStringList{"999999999999999999", "-1", "0"};
    // The lowest 64-bit integer has no positive counterpart in 64 bits, so its sign cannot be
    // removed by plain negation.
    QTest::newRow("the integers' limits")
        << 4 << QList<qint64>{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}
        << QStringList{"922337203685477.5807", "-922337203685477.5808"};
    // At scale 20 an 18-digit value needs two zeros between the point and its digits, and a plain
    // zero still shows all 20 places.
    QTest::newRow("more digits after the point than the values have")
        << 20 << QList<qint64>{1, -999999999999999999LL, 0}
        << QStringList{"0.00000000000000000001", "-0.00999999999999999999", "0.00000000000000000000"};
    QTest::newRow("every value missing") << 10 << QList<qint64>{0, 0} << QStringList{"", ""};
    QTest::newRow("no rows") << 3 << QList<qint64>{} << QStringList{};
  }

  // A column held as scaled integers reads as the texts of the same digits, in any copy and from several threads
  // at once; building on it, or on a copy, leaves the others as they were. Stored in the engine, from any source
  // type, it holds what its texts would.
  void scaled_decimals_read_as_their_texts() {
    QFETCH(int, scale);
    QFETCH(QList<qint64>, values);
    QFETCH(QStringList, texts);
    std::vector<uint8_t> valid;
    // The mask is either left empty, meaning that no value is missing, or has one entry for each
    // value; other lengths are refused, as scaled_decimals_check_their_input() shows.
    if (texts.contains(QString()))
      for (const QString& t : texts) valid.push_back(t.isEmpty() ? 0 : 1);
    const Column c = Column::scaled_decimals("d", std::vector<int64_t>(values.begin(), values.end()), scale, valid);
    QVERIFY(c.exact_decimal());
    QCOMPARE(c.decimal_scale(), scale);
    QCOMPARE(c.size(), qint64(texts.size()));
    const Column copy = c;
    std::vector<QStringList> seen(4);
    {
      std::vector<std::thread> readers;
      // No text of the column has been read before this point, so the four threads share the first
      // reading. Each writes only its own list, and the comparing waits until they are joined.
      for (auto& s : seen) readers.emplace_back([&s, &copy] { s = texts_of(copy); });
      for (auto& t : readers) t.join();
    }
    for (const auto& s : seen) QCOMPARE(s, texts);
    QCOMPARE(texts_of(c), texts);
    const Column plain = decimal_texts("d", texts);
    QCOMPARE(QByteArray::fromStdString(c.text_bytes()), QByteArray::fromStdString(plain.text_bytes()));
    QCOMPARE(c.text_offsets(), plain.text_offsets());
    QCOMPARE(texts_of(c.slice(0, c.size())), texts);

    Column built = copy;
    built.append_text(std::string_view("5.5"));
    built.append_null();
    // A scale of -1 means the column is no longer held as scaled integers. Appending brings this
    // about, since a text such as 5.5 need not have the column's number of decimals.
    QCOMPARE(built.decimal_scale(), -1);
    QCOMPARE(texts_of(built), texts + QStringList({"5.5", ""}));
    QCOMPARE(texts_of(copy), texts);
    QCOMPARE(copy.decimal_scale(), scale);

    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    // The list runs from no source type to narrow ones that cannot hold some of the values:
    // 999999999999999999 does not fit DECIMAL(4,2). The test asks only that integers and texts end
    // up with the same type and the same stored values.
    for (const QString source :
         {"", "DECIMAL(38,20)", "DECIMAL(38,4)", "DECIMAL(18,2)", "DECIMAL(9,2)", "DECIMAL(4,2)"}) {
      const QHash<QString, QString> sources{{"d", source}};
      auto held = eng.stage_frame(con, *DataFrame::from_columns({c}), sources);
      auto from_texts = eng.stage_frame(con, *DataFrame::from_columns({plain}), sources);
      QCOMPARE(held->columns().front().decimal, from_texts->columns().front().decimal);
      // The whole column comes back as one text in label order, so a single comparison covers
      // values, nulls and row order.
      const QString q = QStringLiteral("SELECT list(d::VARCHAR ORDER BY __tvx_label)::VARCHAR FROM %1");
      QCOMPARE(con.query_value(q.arg(held->quoted_name())), con.query_value(q.arg(from_texts->quoted_name())));
    }
  }

  void scaled_wide_decimals_read_as_their_texts_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<QStringList>("values");  // the integers' digits
    QTest::addColumn<QStringList>("texts");   // "" = missing
    QTest::newRow("25 digits") << 10 << QStringList{"1234567890123451234567890", "-1", "0", "5000000000"}
                               << QStringList{"123456789012345.1234567890", "-0.0000000001", "", "0.5000000000"};
    // These are 2^64 - 1, 2^64, -2^64 and -2^63 - 1, where code that handles the upper and lower
    // 64 bits separately could lose a carry or a sign.
    QTest::newRow("on either side of 64 bits")
        << 0
        << QStringList{"18446744073709551615", "18446744073709551616", "-18446744073709551616", "-9223372036854775809"}
        << QStringList{"18446744073709551615", "18446744073709551616", "-18446744073709551616", "-9223372036854775809"};
    QTest::newRow("38 digits") << 38 << QStringList{"99999999999999999999999999999999999999", "-1"}
                               << QStringList{"0.99999999999999999999999999999999999999",
                                              "-0.00000000000000000000000000000000000001"};
    QTest::newRow("38 digits, scale 0") << 0 << QStringList{"-99999999999999999999999999999999999999", "0"}
                                        << QStringList{"-99999999999999999999999999999999999999", "0"};
    QTest::newRow("no rows") << 3 << QStringList{} << QStringList{};
  }

  // 128-bit scaled integers read as the texts of the same digits, in a slice and a copy built on; stored in the
  // engine from any source type, they hold what their texts would.
  void scaled_wide_decimals_read_as_their_texts() {
    QFETCH(int, scale);
    QFETCH(QStringList, values);
    QFETCH(QStringList, texts);
    std::vector<__int128> ints;
    std::vector<uint8_t> valid;
    // C++ has no 128-bit integer literals, so the numbers are given as digits and parsed with
    // scale 0.
    for (const QString& v : values) ints.push_back(engine::decimal_unscaled(v.toStdString(), 0));
    if (texts.contains(QString()))
      for (const QString& t : texts) valid.push_back(t.isEmpty() ? 0 : 1);
    const Column c = Column::scaled_wide_decimals("d", ints, scale, valid);
    QVERIFY(c.exact_decimal() && !c.scaled_values());
    // A column without rows gives a null pointer here, although its scale is still known.
    QCOMPARE(c.scaled_wide_values() != nullptr, !values.isEmpty());
    QCOMPARE(c.decimal_scale(), scale);
    QCOMPARE(texts_of(c), texts);
    QCOMPARE(texts_of(c.slice(0, c.size())), texts);
    const Column plain = decimal_texts("d", texts);
    QCOMPARE(QByteArray::fromStdString(c.text_bytes()), QByteArray::fromStdString(plain.text_bytes()));
    Column built = c;
    built.append_null();
    QCOMPARE(built.decimal_scale(), -1);
    QCOMPARE(texts_of(built), texts + QStringList{""});
    QCOMPARE(texts_of(c), texts);

    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    for (const QString source : {"", "DECIMAL(38,38)", "DECIMAL(38,10)", "DECIMAL(38,0)", "DECIMAL(18,2)"}) {
      const QHash<QString, QString> sources{{"d", source}};
      auto held = eng.stage_frame(con, *DataFrame::from_columns({c}), sources);
      auto from_texts = eng.stage_frame(con, *DataFrame::from_columns({plain}), sources);
      QCOMPARE(held->columns().front().decimal, from_texts->columns().front().decimal);
      const QString q = QStringLiteral("SELECT list(d::VARCHAR ORDER BY __tvx_label)::VARCHAR FROM %1");
      QCOMPARE(con.query_value(q.arg(held->quoted_name())), con.query_value(q.arg(from_texts->quoted_name())));
    }
    // 39 is one above the highest scale accepted, 38, which the data above uses.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, Column::scaled_wide_decimals("d", {1, 2}, 39, {}));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, Column::scaled_wide_decimals("d", {1, 2}, 2, {1}));
  }

  void scaled_decimals_check_their_input() {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, Column::scaled_decimals("d", {1, 2}, 39, {}));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, Column::scaled_decimals("d", {1, 2}, -1, {}));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, Column::scaled_decimals("d", {1, 2}, 2, {1}));
    const Column c = Column::scaled_decimals("d", std::vector<int64_t>(1000, 5), 2, {});
    // 1000 values of 8 bytes make the 8000 checked below. The size is taken before any text is
    // read, because the reading that follows builds texts the column keeps, and its memory grows.
    const qint64 before = c.memory_bytes();
    QVERIFY(before >= 8000);
    QCOMPARE(c.text(3), QStringLiteral("0.05"));
    QVERIFY(c.memory_bytes() > before);
  }

  void from_columns_validates() {
    Column a("a", DType::INT64), b("a", DType::INT64);
    a.append_int(1);
    b.append_int(2);
    // Both columns are named a and have equal length, so only the repeated name can cause the
    // error; in the next check the names differ and the lengths are 1 and 0.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, DataFrame::from_columns({a, b}));
    Column c("c", DType::INT64);
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, DataFrame::from_columns({a, c}));
    QVERIFY(DataFrame::empty_frame()->empty());
  }
};

// Supplies a main() that runs the test class without a GUI. The moc output included after it is
// needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDataFrame)
#include "tst_data_frame.moc"
