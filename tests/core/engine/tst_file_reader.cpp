/*
 * Runs the file reader over CSV, JSON, Parquet and XLSX input and compares types, cell texts, row
 * labels, totals and warnings with expected values. Inputs are written into one temporary
 * directory, copied out of the engine as Parquet, or taken from fixtures; the local read helper
 * then stages a file as an engine table and wraps it as a frame. Tables of cases come from the
 * slots ending in _data, which Qt Test runs before the slot of the same name. Later steps such as
 * sorts, formulas and exports start from the table handle or frame that a read gave.
 */
#include <QtTest>

#include <QRandomGenerator>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

using tavrix_test::reader_tables::added_column_by_position_rows;
using tavrix_test::reader_tables::boolean_spellings_rows;
using tavrix_test::reader_tables::csv_decimals_rows;
using tavrix_test::reader_tables::json_dump_null_rows;
using tavrix_test::reader_tables::json_nested_types_rows;
using tavrix_test::reader_tables::json_record_keys_rows;
using tavrix_test::reader_tables::json_values_rows;
using tavrix_test::reader_tables::late_file;
using tavrix_test::reader_tables::number_columns_rows;
using tavrix_test::reader_tables::ragged_rows_rows;
using tavrix_test::reader_tables::TableRows;
using tavrix_test::reader_tables::values_beyond_the_sniffed_rows_rows;

namespace {

// Replaces a file of the same name, so slots may reuse names as long as they read right after
// writing. The QFile goes out of scope on return, which flushes and closes it before a reader
// opens the path. A file that cannot be opened ends the whole run, as no later check would mean
// anything.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + QLatin1Char('/') + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
  f.write(bytes);
  return path;
}

// Gives the table a new name for each call, so frames from several reads can live side by side in
// one test. The total and the warning are copied out after the read returns; when it throws, the
// caller's variables keep what they held.
DataFramePtr read(const QString& path, const SampleSpec& spec = {}, std::optional<qint64>* total = nullptr,
                  QString* warning = nullptr) {
  auto& eng = Engine::instance();
  auto out = FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), spec);
  if (total) *total = out.total_rows;
  if (warning) *warning = out.warning;
  return DataFrame::from_table(out.table);
}

QString fixture(const char* name) {
  return tavrix_test::reader_tables::engine_fixtures_dir() + QLatin1Char('/') + QLatin1String(name);
}

// Lists the source position that each row carries, in the order the frame now shows. After a sort
// or a sample this differs from the row index: the last two rows of six give "4", "5", not "0",
// "1".
QStringList labels(const DataFramePtr& f) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->row_label(r).toString();
  return out;
}

// A null comes back as an empty text here, so this list cannot tell a null from an empty string.
// Tests that need the difference ask is_null or is_valid as well.
QStringList column_texts(const DataFramePtr& f, int col) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, col);
  return out;
}

}  // namespace

// Slots run in the order they are declared and share the directory, and some write the same file
// name, such as s.csv and late.csv. A new slot must therefore write its own input and not count on
// one left by another.
class TestFileReader : public QObject {
  Q_OBJECT
  QString dir_;
  // Path of a file of 300,000 rows, written once and read by the sampling and ordering tests.
  QString big_csv_;

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir(QStringLiteral("readers"));
    QByteArray big = "id,val\n";
    // The id equals the row's zero-based position, which lets later tests check a label or a
    // position against the data itself. The second column repeats after 97 rows.
    for (int i = 0; i < 300000; ++i) big += QByteArray::number(i) + ',' + QByteArray::number(i % 97) + '\n';
    big_csv_ = write_file(dir_, QStringLiteral("big.csv"), big);
  }

  void csv_types_and_labels() {
    // The second row leaves x empty and quotes a text holding both a comma and a doubled quote:
    // "q,""r" must come back as q,"r. The empty x is a null in a float column and does not turn
    // the column into text.
    const QString p =
        write_file(dir_, "a.csv", "n,x,s,d,b\n1,2.5,ä,2024-01-02,true\n2,,\"q,\"\"r\",2024-01-03,false\n");
    std::optional<qint64> total;
    auto f = read(p, {}, &total);
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "float64", "object", "datetime64[ns]", "bool"}));
    QCOMPARE(column_texts(f, 2), (QStringList{QString::fromUtf8("ä"), "q,\"r"}));
    QCOMPARE(labels(f), (QStringList{"0", "1"}));
    QCOMPARE(total, std::optional<qint64>(2));
  }

  // A load followed by a CSV export writes back the text it read: only true/false columns are booleans (written
  // "True"/"False"); yes/no, y/n, on/off and t/f stay the file's text, 1/0 integers.
  void boolean_spellings_round_trip_data() {
    TableRows rows;
    boolean_spellings_rows(rows);
  }
  void boolean_spellings_round_trip() {
    QFETCH(QByteArray, file);
    QFETCH(QString, dtype);
    QFETCH(QByteArray, exported);
    // The row's name becomes a file name, with an underscore for whatever is not a letter or
    // digit. Two names that differ in punctuation alone would share a file.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_");
    QString warning;
    auto f = read(write_file(dir_, tag + ".csv", file), {}, nullptr, &warning);
    QCOMPARE(f->dtype_names().value(1), dtype);
    QFETCH(QString, note);
    // The expected note holds a %1 for the file name. An empty note is compared as it is, since
    // QString::arg complains about a text without a place marker.
    QCOMPARE(warning, note.isEmpty() ? note : note.arg(tag + ".csv"));
    const QString out = dir_ + QLatin1Char('/') + tag + ".out.csv";
    // The export goes to a second file, so the bytes compared below come from the writer and
    // cannot be the input left in place.
    Exporter::write_csv(*f, out);
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), exported);
  }

  void tsv_and_latin1() {
    auto t = read(write_file(dir_, "b.tsv", "a\tb\n1\tx y\n"));
    QCOMPARE(t->columns(), (QStringList{"a", "b"}));
    QCOMPARE(t->value_text(0, 1), QStringLiteral("x y"));
    // The bytes e9 and f6 are é and ö in Latin-1 but do not form valid UTF-8 here, so the reader
    // has to fall back from UTF-8. Each hex escape ends at the next character that is no hex
    // digit, here the comma and the l.
    auto l = read(write_file(dir_, "latin.csv", "name,city\nJos\xe9,K\xf6ln\n"));
    QCOMPARE(l->value_text(0, 0), QString::fromUtf8("José"));
    QCOMPARE(l->value_text(0, 1), QString::fromUtf8("Köln"));
  }

  void json_array_and_ndjson() {
    // A nested object becomes one text cell of compact JSON, {"x": [1, 2]} turning into
    // {"x":[1,2]}. A null in its place is a null cell and not the text "null", which is why
    // is_null is asked.
    auto a = read(write_file(dir_, "a.json", R"([{"a": 1, "n": {"x": [1, 2]}}, {"a": 2, "n": null}])"));
    QCOMPARE(a->columns(), (QStringList{"a", "n"}));
    QCOMPARE(a->dtype_name(1), QStringLiteral("object"));
    QCOMPARE(a->value_text(0, 1), QStringLiteral(R"({"x":[1,2]})"));
    QVERIFY(a->is_null(1, 1));
    auto n = read(write_file(dir_, "b.ndjson", "{\"k\": \"x\"}\n{\"k\": \"y\"}\n"));
    QCOMPARE(column_texts(n, 0), (QStringList{"x", "y"}));
  }

  // JSON values as the file holds them: integers exact to 64 bits (unsigned too), decimals exact to 38 digits,
  // text with a word beyond; a byte-order mark read past; a top object of arrays read by its columns. Rows are
  // the cells joined by "|", as the grid shows them and as a CSV export writes them.
  void json_values_as_the_file_holds_data() {
    TableRows rows;
    json_values_rows(rows);
  }
  void json_values_as_the_file_holds() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, dtypes);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_");
    QString warning;
    // The extension follows the content: a closing brace, a line break and an opening brace mean
    // one record a line, so the file is named .ndjson; other input is named .json.
    auto f = read(write_file(dir_, tag + (json.contains("}\n{") ? ".ndjson" : ".json"), json), {}, nullptr, &warning);
    QCOMPARE(f->dtype_names(), dtypes);
    QStringList got;
    for (qint64 r = 0; r < f->row_count(); ++r) {
      QStringList cells;
      for (int c = 0; c < f->column_count(); ++c) cells << f->value_text(r, c);
      got << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(got, rows);
    if (note.isEmpty())
      QVERIFY2(warning.isEmpty(), qPrintable(warning));
    else
      QVERIFY2(warning.contains(note), qPrintable(warning));
    const QString out = dir_ + QLatin1Char('/') + tag + ".out.csv";
    Exporter::write_csv(*f, out);
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    // The export ends with a line break, so splitting leaves an empty last piece, which is
    // dropped. For "a\n1\n" the pieces are "a", "1" and "", and the header goes next through
    // mid(1), leaving "1".
    QStringList lines = QString::fromUtf8(back.readAll()).split(QLatin1Char('\n'));
    lines.removeLast();
    // One list of expected rows serves both the grid and the file by swapping the bars for commas.
    // This holds for cells that need no CSV quoting and contain no bar; a case with such a cell
    // would need its own expected text.
    QCOMPARE(lines.mid(1).join(QLatin1Char('\n')),
             QString(rows.join(QLatin1Char('\n'))).replace(QLatin1Char('|'), QLatin1Char(',')));
  }

  // Every key any record holds is a column, wherever it is first met, in the type the values of every record decide:
  // the engine reads the file once, told every key.
  void json_record_keys_data() {
    TableRows rows;
    json_record_keys_rows(rows);
  }
  void json_record_keys() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(qint64, reads);
    tavrix_test::check_read(write_file(dir_, "f.json", json), columns, types, rows, note, reads, {}, "%read_json%");
  }

  // A dump's "\N" in JSON strings: missing, named with each key holding it and its records.
  void json_dump_nulls_data() {
    TableRows rows;
    json_dump_null_rows(rows);
  }
  // QFETCH looks up columns by name in the rows of the running test, so the shared body picks up
  // this slot's table although it belongs to another test. The table must therefore have the same
  // column names and types as the one for json_record_keys.
  void json_dump_nulls() { json_record_keys(); }

  // Arrays and objects whose keys and kinds agree at every place: read once, in the type every record's values build.
  void json_nested_types_data() {
    TableRows rows;
    json_nested_types_rows(rows);
  }
  void json_nested_types() { json_record_keys(); }

  // A Parquet file's NaN and infinities are values, apart from its missing ones, in the frame and in every export.
  void parquet_nan_is_a_value() {
    const QString p = dir_ + "/nan.parquet";
    auto& con = Engine::instance().thread_connection();
    // The engine writes the Parquet file itself, so the values and their types are fixed by this
    // SQL. The path goes in through quote_literal because COPY takes it as a quoted SQL text.
    con.execute(QStringLiteral("COPY (SELECT * FROM (VALUES (1, 'nan'::DOUBLE), (2, NULL), (3, '-inf'::DOUBLE), "
                               "(4, 2.5)) t(id, x)) TO %1 (FORMAT parquet)")
                    .arg(quote_literal(p)));
    auto f = read(p);
    QCOMPARE(column_texts(f, 1), (QStringList{"nan", "", "-inf", "2.5"}));
    // The texts above show "nan" and "", but only validity proves that row 0 holds a value and row
    // 1 none.
    QVERIFY(f->column(1).is_valid(0));
    QVERIFY(!f->column(1).is_valid(1));
    const QString csv = dir_ + "/nan.csv", json = dir_ + "/nan_out.json";
    Exporter::write_csv(*f, csv);
    Exporter::write_json(*f, json);
    QFile c(csv), j(json);
    QVERIFY(c.open(QIODevice::ReadOnly) && j.open(QIODevice::ReadOnly));
    // CSV tells the two apart by writing nan against an empty field. JSON has no number for NaN or
    // infinity, so those become the strings "nan" and "-inf", while the absent value becomes null.
    QCOMPARE(c.readAll(), QByteArray("id,x\n1,nan\n2,\n3,-inf\n4,2.5\n"));
    QCOMPARE(j.readAll(), QByteArray("[\n{\"id\": 1, \"x\": \"nan\"},\n{\"id\": 2, \"x\": null},\n{\"id\": 3, \"x\": "
                                     "\"-inf\"},\n{\"id\": 4, \"x\": 2.5}\n]\n"));
    // The CSV reads back with the same values.
    QCOMPARE(column_texts(read(csv), 1), (QStringList{"nan", "", "-inf", "2.5"}));
  }

  // A Parquet interval of months keeps them (a month has no fixed length: never 30 days), as its text with a word;
  // intervals of days and times stay durations.
  void parquet_intervals_keep_their_months_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("note");
    // One value with months decides for the whole column: the interval of 5 days has a fixed
    // length, yet it is text too, as a column has a single type.
    QTest::newRow("months") << "(INTERVAL '1 year 2 months 3 days'), (INTERVAL '5 days 04:00:00'), (NULL)"
                            << "object" << QStringList{"1 year 2 months 3 days", "5 days 04:00:00", ""}
                            << "the column \"iv\" holds intervals of months, which have no fixed length, and was kept "
                               "as text to keep them";
    // Without months the column stays a duration, whose text begins with the days: four hours show
    // as "0 days 04:00:00".
    QTest::newRow("days and times") << "(INTERVAL '3 days'), (INTERVAL '04:00:00'), (NULL)"
                                    << "timedelta64[ns]" << QStringList{"3 days 00:00:00", "0 days 04:00:00", ""} << "";
  }
  void parquet_intervals_keep_their_months() {
    QFETCH(QString, values);
    QFETCH(QString, dtype);
    QFETCH(QStringList, texts);
    QFETCH(QString, note);
    // The length of the type name keeps the two cases in files of their own: "object" gives
    // iv_6.parquet and "timedelta64[ns]" gives iv_15.parquet.
    const QString p = dir_ + QStringLiteral("/iv_%1.parquet").arg(dtype.size());
    auto& con = Engine::instance().thread_connection();
    con.execute(
        QStringLiteral("COPY (SELECT * FROM (VALUES %1) t(iv)) TO %2 (FORMAT parquet)").arg(values, quote_literal(p)));
    QString warning;
    auto f = read(p, {}, nullptr, &warning);
    QCOMPARE(f->dtype_names(), QStringList{dtype});
    QCOMPARE(column_texts(f, 0), texts);
    if (note.isEmpty())
      QVERIFY2(warning.isEmpty(), qPrintable(warning));
    else
      QVERIFY2(warning.contains(note), qPrintable(warning));
  }

  void parquet_keeps_types_and_counts() {
    const QString p = dir_ + "/p.parquet";
    auto& con = Engine::instance().thread_connection();
    // The rows count from 0, and adding an INTEGER to a DATE moves it by days, so row 1 holds 1,
    // 1.5, 2024-01-02 and 1.00. The cast is there because range yields 64-bit integers.
    con.execute(QStringLiteral("COPY (SELECT i AS id, i * 1.5 AS v, DATE '2024-01-01' + i::INTEGER AS d, "
                               "CAST(i AS DECIMAL(10,2)) AS dec FROM range(5) t(i)) TO %1 (FORMAT parquet)")
                    .arg(quote_literal(p)));
    std::optional<qint64> total;
    auto f = read(p, {.technique = SamplingTechnique::TOP, .sample_size = 2}, &total);
    QCOMPARE(f->row_count(), 2);
    // The total counts the rows of the file, not those of the sample, so it is 5 although two rows
    // were loaded.
    QCOMPARE(total, std::optional<qint64>(5));
    // i * 1.5 is a DECIMAL(21,1): more digits than a double holds, so an exact decimal.
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "object", "datetime64[ns]", "float64"}));
    QCOMPARE(f->value_text(1, 1), QStringLiteral("1.5"));
    QCOMPARE(f->value_text(1, 2), QStringLiteral("2024-01-02"));
  }

  // Parquet decimals of more digits than a double holds load as exact decimals of the engine: every digit read,
  // sorted as numbers and written to CSV as it was. Narrower ones are float columns.
  void parquet_wide_decimals_keep_every_digit_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<QString>("engine_type");
    QTest::addColumn<QStringList>("sorted");  // the texts read, in ascending order
    // The stored scale shows in the text, 9.5 becoming 9.5000000000. Sorted as text,
    // 12345678901234567.1234567891 would come before 9.5, so this order also proves a comparison
    // by number.
    QTest::newRow("38 digits, 10 after the point")
        << "DECIMAL(38,10)" << QStringList{"12345678901234567.1234567891", "-0.0000000001", "9.5"} << "object"
        << "DECIMAL(38,10)" << QStringList{"-0.0000000001", "9.5000000000", "12345678901234567.1234567891"};
    // A double is sure to keep 15 significant decimal digits, so 18 digits need the exact type and
    // 15, in the next case, do not.
    QTest::newRow("18 digits") << "DECIMAL(18,3)" << QStringList{"123456789012345.125", "-1.5", "100"} << "object"
                               << "DECIMAL(18,3)" << QStringList{"-1.500", "100.000", "123456789012345.125"};
    // As a float column the scale is gone: -1.50 reads as "-1.5" and 100.00 as "100.0".
    QTest::newRow("15 digits fit a double")
        << "DECIMAL(15,2)" << QStringList{"1234567890123.25", "-1.5", "100"} << "float64"
        << "DOUBLE" << QStringList{"-1.5", "100.0", "1234567890123.25"};
  }
  void parquet_wide_decimals_keep_every_digit() {
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(QString, dtype);
    QFETCH(QString, engine_type);
    QFETCH(QStringList, sorted);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_");
    const QString p = dir_ + QLatin1Char('/') + tag + ".parquet";
    QStringList rows;
    // Each value is cast by itself, which gives the VALUES column exactly the declared type
    // instead of one inferred from the literals.
    for (const QString& v : values) rows << QStringLiteral("(CAST('%1' AS %2))").arg(v, type);
    auto& con = Engine::instance().thread_connection();
    con.execute(QStringLiteral("COPY (SELECT * FROM (VALUES %1) t(amount)) TO %2 (FORMAT parquet)")
                    .arg(rows.join(QStringLiteral(", ")), quote_literal(p)));
    auto f = read(p);
    QCOMPARE(f->dtype_names(), QStringList{dtype});
    const auto table = Engine::instance().table_of(con, *f);
    // The dtype "object" covers exact decimals and plain text alike, so the engine is asked for
    // the stored type. A column turned into text would pass the dtype check above and fail here.
    QueryResult r = con.query(QStringLiteral("SELECT typeof(amount) FROM %1 LIMIT 1").arg(table->quoted_name()));
    QCOMPARE(result_to_frame(r)->value_text(0, 0), engine_type);
    auto s = f->sort_by(QStringLiteral("amount"), true);
    QCOMPARE(column_texts(s, 0), sorted);
    const QString out = dir_ + QLatin1Char('/') + tag + ".csv";
    Exporter::write_csv(*s, out);
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the last line break. What remains is the header
    // followed by the sorted values, digit for digit.
    QCOMPARE(QString::fromUtf8(back.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList{QStringLiteral("amount")} + sorted);
  }

  // Dates and times beyond what a datetime column holds stay text, with a word, rather than other dates.
  void far_dates_are_kept_as_text_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QStringList>("stamps");
    // Each of the two columns pairs a date out of range with an ordinary one. A single far value
    // keeps the whole column as text, so the ordinary date must come back as text in the file's
    // spelling too.
    QTest::newRow("csv") << "far.csv" << QStringList{"0099-03-01", "2024-05-06"}
                         << QStringList{"3000-01-01 10:00:00", "2024-05-06 07:08:09"};
    // Day and month are swapped in the file and the texts must stay as written: 31/03/0099 is
    // neither reordered nor given another century.
    QTest::newRow("csv, day first") << "far_dmy.csv" << QStringList{"31/03/0099", "06/05/2024"}
                                    << QStringList{"3000-01-01 10:00:00", "2024-05-06 07:08:09"};
    QTest::newRow("parquet") << "far.parquet" << QStringList{"0099-03-01", "2024-05-06"}
                             << QStringList{"3000-01-01 10:00:00", "2024-05-06 07:08:09"};
    // In a stored file an infinite timestamp also turns its column into text, and it counts among
    // the values out of range in the warning.
    QTest::newRow("parquet, infinity") << "inf.parquet" << QStringList{"0099-03-01", "2024-05-06"}
                                       << QStringList{"infinity", "2024-05-06 07:08:09"};
  }
  void far_dates_are_kept_as_text() {
    QFETCH(QString, name);
    QFETCH(QStringList, days);
    QFETCH(QStringList, stamps);
    const QString p = dir_ + QLatin1Char('/') + name;
    if (name.endsWith(".csv")) {
      // The last column's dates are written as the first column's.
      const bool day_first = name.contains("dmy");
      QByteArray bytes = "id,d,ts,ok\n";
      // Row 0 of the plain file becomes "1,0099-03-01,3000-01-01 10:00:00,2024-01-01". In the
      // day-first file its last field is 01/01/2024 instead.
      for (int r = 0; r < 2; ++r)
        bytes += QByteArray::number(r + 1) + ',' + days[r].toUtf8() + ',' + stamps[r].toUtf8() + ',' +
                 (day_first ? "0" + QByteArray::number(r + 1) + "/01/2024" : "2024-01-0" + QByteArray::number(r + 1)) +
                 '\n';
      write_file(dir_, name, bytes);
    } else {
      QStringList rows;
      // The first arg call fills both places marked %1, the id and the last digit of the control
      // date. The second call then fills %2 and %3 together, so text put in for one cannot be
      // taken for a marker of the other.
      for (int r = 0; r < 2; ++r)
        rows << QStringLiteral(
                    "SELECT %1::BIGINT AS id, DATE '%2' AS d, TIMESTAMP '%3' AS ts, DATE '2024-01-0%1' AS ok")
                    .arg(r + 1)
                    .arg(days[r], stamps[r]);
      // UNION ALL promises no order, so the rows are sorted by id before writing; the expected
      // texts rely on row 0 being the far date.
      Engine::instance().thread_connection().execute(QStringLiteral("COPY (%1 ORDER BY id) TO %2 (FORMAT parquet)")
                                                         .arg(rows.join(" UNION ALL "), quote_literal(p)));
    }
    QString warning;
    auto f = read(p, {}, nullptr, &warning);
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "object", "object", "datetime64[ns]"}));
    QCOMPARE(column_texts(f, 1), days);
    QCOMPARE(column_texts(f, 2), stamps);
    // The last column stays in range and proves that its neighbours do not drag it into text. In
    // the day-first file its second value is 02/01/2024, which would read as 2024-02-01 with the
    // month first.
    QCOMPARE(column_texts(f, 3), (QStringList{"2024-01-01", "2024-01-02"}));
    // The last column's day-first dates read as month-first dates too.
    QCOMPARE(warning,
             name +
                 QStringLiteral(": the columns \"d\", \"ts\" hold dates outside the range a datetime "
                                "column holds (1677-09-22 to 2262-04-11) and were kept as text") +
                 (name.contains("dmy") ? QStringLiteral("; the dates in \"ok\" read as day/month or month/day alike; "
                                                        "they were read as day/month (31/12/2024): lines 2, 3.")
                                       : QStringLiteral(".")));
  }

  // A result's time beyond what a frame holds stops the read with its value; the engine's infinities stay.
  void far_times_in_a_result_name_their_value_data() {
    QTest::addColumn<QString>("value");
    // The exact error text, or an empty one where the value must be held and no error may come.
    QTest::addColumn<QString>("message");
    QTest::newRow("date") << "DATE '0099-03-01'"
                          << "The column \"v\" holds 0099-03-01, outside the range a datetime column holds "
                             "(1677-09-22 to 2262-04-11)";
    QTest::newRow("timestamp") << "TIMESTAMP '3000-01-01 10:00:00'"
                               << "The column \"v\" holds 3000-01-01 10:00:00, outside the range a datetime "
                                  "column holds (1677-09-22 to 2262-04-11)";
    QTest::newRow("seconds") << "CAST(TIMESTAMP '1500-06-30 23:59:59' AS TIMESTAMP_S)"
                             << "The column \"v\" holds 1500-06-30 23:59:59, outside the range a datetime "
                                "column holds (1677-09-22 to 2262-04-11)";
    // Nanoseconds in a signed 64-bit integer, counted from 1970, run out at 23:47:16 on this day,
    // so its midnight still fits and the next one would not.
    QTest::newRow("last date held") << "DATE '2262-04-11'"
                                    << "";
    // Infinity is outside any calendar range, yet it is held in a query result, unlike the finite
    // dates beyond the limits.
    QTest::newRow("infinity") << "TIMESTAMP 'infinity'"
                              << "";
    QTest::newRow("date infinity") << "DATE '-infinity'"
                                   << "";
    // The days in the message come from months counted as 30 days: 300 years are 3600 months, and
    // 3600 times 30 is 108000.
    QTest::newRow("long interval") << "INTERVAL 300 YEAR"
                                   << "The column \"v\" holds an interval of 108000 days, outside the range a "
                                      "timedelta column holds (up to 106751 days either way)";
    // The text puts the sign on the days and counts the time forward from there. Minus 106752 days
    // and 1:30 hours is therefore -106753 days plus 22:30 hours.
    QTest::newRow("long negative interval") << "- INTERVAL '106752 days 01:30:00'"
                                            << "The column \"v\" holds an interval of -106753 days 22:30:00, outside "
                                               "the range a timedelta column holds (up to 106751 days either way)";
    // The largest signed 64-bit count of nanoseconds is 9223372036.85 seconds, which is 106751
    // days and 85636.85 seconds, or 23:47:16 and a fraction. This is the last whole second that
    // fits.
    QTest::newRow("longest interval held") << "INTERVAL '106751 days 23:47:16'"
                                           << "";
  }
  void far_times_in_a_result_name_their_value() {
    QFETCH(QString, value);
    QFETCH(QString, message);
    auto& con = Engine::instance().thread_connection();
    // A whole vector and chosen rows of one take different paths.
    for (const QString& sql : {QStringLiteral("SELECT %1 AS v FROM range(3)"),
                               QStringLiteral("SELECT CASE WHEN i = 1 THEN %1 END AS v FROM range(3) t(i)")}) {
      try {
        // The first query repeats the value in three rows. The second sets it in row 1 and leaves
        // rows 0 and 2 null, so the range check has to work with nulls around the value.
        QueryResult r = con.query(sql.arg(value));
        auto f = result_to_frame(r);
        // Reached when nothing was thrown, so an expected message means failure here. The reverse
        // case, an error where none is due, fails in the catch block, as its text differs from the
        // empty one.
        QVERIFY2(message.isEmpty(), qPrintable(sql));
        QCOMPARE(f->row_count(), 3);
      } catch (const Error& e) {
        QCOMPARE(e.message(), message);
      }
    }
  }

  void xlsx_typed_columns() {
    auto f = read(fixture("typed.xlsx"));
    // The column at index 6 is named by its zero-based place, and the second "id" gets the suffix
    // .1, so names stay unique and can be used to address a column.
    QCOMPARE(f->columns(),
             (QStringList{"id", "name", "price", "when", "flag", "mixed", "Unnamed: 6", "id.1", "stamp", "days"}));
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "object", "float64", "datetime64[ns]", "bool", "object", "object",
                                            "int64", "datetime64[ns]", "float64"}));
    QCOMPARE(f->row_count(), 4);  // the blank row keeps its place
    // The blank row is row 2 in every column checked. It leaves a null in integer and boolean
    // columns without changing their types to float or object.
    QCOMPARE(column_texts(f, 0), (QStringList{"1", "2", "", "4"}));
    QCOMPARE(column_texts(f, 1), (QStringList{QString::fromUtf8("Zürich"), "plain", "", ""}));
    QCOMPARE(column_texts(f, 2), (QStringList{"2.5", "3.0", "", "1e-05"}));
    QCOMPARE(column_texts(f, 3), (QStringList{"2024-01-01", "2024-01-02", "", ""}));  // a date format
    QCOMPARE(column_texts(f, 4), (QStringList{"True", "False", "", "True"}));
    // A column of mixed kinds is text, and each cell is written as its own kind would be: the
    // number as "3", the boolean as "True".
    QCOMPARE(column_texts(f, 5), (QStringList{"3", "abc", "", "True"}));
    QCOMPARE(column_texts(f, 8), (QStringList{"2024-01-01 12:00:00", "", "", ""}));
    QCOMPARE(column_texts(f, 9), (QStringList{"1.5", "", "", ""}));
    auto other = XlsxReader::read_frame(fixture("typed.xlsx"), "other");
    QCOMPARE(other->value_text(0, 0), QStringLiteral("7"));
    // A workbook may count its days from 1904 instead of 1900. Ignoring that setting would move
    // each date by 1462 days, about four years.
    auto d1904 = XlsxReader::read_frame(fixture("date1904.xlsx"));
    QCOMPARE(d1904->value_text(0, 0), QStringLiteral("1904-01-01"));
    // A sheet name that the workbook does not have is an error; the reader must not quietly give
    // another sheet.
    QVERIFY_THROWS_EXCEPTION(Error, XlsxReader::read_frame(fixture("typed.xlsx"), "nope"));
  }

  void date_formats_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("is_date");
    QTest::addColumn<bool>("is_day");  // a date without a time of day
    // Built-in formats are known by their number alone, so the code is empty. Number 14 is a date
    // and 22 a date with a time, hence a date format but not a day format.
    QTest::newRow("builtin 14") << 14 << "" << true << true;
    QTest::newRow("builtin 22") << 22 << "" << true << false;
    QTest::newRow("builtin 2") << 2 << "" << false << false;
    QTest::newRow("custom ymd") << 164 << "yyyy-mm-dd" << true << true;
    QTest::newRow("custom ymd hm") << 164 << "yyyy\\-mm\\-dd\\ hh:mm" << true << false;
    // The letter m means month or minute depending on its neighbours. Next to seconds it is a
    // time, so the cell is still read as a date value but not as a whole day.
    QTest::newRow("custom minutes") << 164 << "mm:ss" << true << false;
    // The d and y stand inside quotes and are literal text, so this is a number format. The d in
    // [Red] below is no date letter either, whereas the h in [h] does count.
    QTest::newRow("quoted d") << 165 << "\"day\"0.00" << false << false;
    QTest::newRow("colour bracket") << 166 << "[Red]0.00" << false << false;
    QTest::newRow("elapsed hours") << 167 << "[h]:mm:ss" << true << false;
    QTest::newRow("general") << 168 << "General" << false << false;
  }
  void date_formats() {
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, is_date);
    QFETCH(bool, is_day);
    QCOMPARE(XlsxReader::is_date_format(id, code), is_date);
    QCOMPARE(XlsxReader::is_day_format(id, code), is_day);
  }

  void sampling_data() {
    QTest::addColumn<QString>("technique");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("labels");
    // The size is ignored when all rows are wanted: six labels come back for a size of 3.
    QTest::newRow("all") << "All" << qint64(3) << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("top") << "TOP" << qint64(2) << QStringList{"0", "1"};
    QTest::newRow("bottom") << "bottom" << qint64(2) << QStringList{"4", "5"};
    // A sample larger than the source gives all rows, starting at label 0; taking 10 from 6 must
    // not lead to negative positions.
    QTest::newRow("bottom larger than source") << "Bottom" << qint64(10) << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("zero") << "Top" << qint64(0) << QStringList{};
  }
  void sampling() {
    QFETCH(QString, technique);
    QFETCH(qint64, size);
    QFETCH(QStringList, labels);
    const QString p = write_file(dir_, "s.csv", "v\na\nb\nc\nd\ne\nf\n");
    auto f = read(p, {.technique = SamplingTechnique_or_all(technique), .sample_size = size});
    // QFETCH has declared a local list named labels that hides the helper function, so the leading
    // colons are needed to reach it.
    QCOMPARE(::labels(f), labels);
    // Values follow their labels.
    for (qint64 r = 0; r < f->row_count(); ++r)
      QCOMPARE(f->value_text(r, 0), QString(QChar('a' + f->row_label(r).toInt())));
  }

  // Loaded and sorted versions are views over staged tables: positions follow the new order, labels stay
  // with their rows, and nothing is left in the database once the handles go.
  void versions_are_numbered_and_leave_nothing_behind() {
    auto& con = Engine::instance().thread_connection();
    auto objects = [&] {
      // Counts tables and the views that the engine did not create for itself, so a leftover of
      // either kind shows up in the difference.
      return con.query_int(
          QStringLiteral("SELECT (SELECT count(*) FROM duckdb_tables()) + "
                         "(SELECT count(*) FROM duckdb_views() WHERE NOT internal)"));
    };
    // Taken before the inner block opens. The handles and the frame live inside that block, and
    // their release at its end is what has to remove the tables and views.
    const qint64 before = objects();
    {
      const QString p = write_file(dir_, "v.csv", "k,d\n3,2020-01-03\n1,2020-01-01\n2,2020-01-02\n1,2020-01-04\n");
      auto& eng = Engine::instance();
      // The bottom three of four rows are positions 1, 2 and 3 with k of 1, 2 and 1. Sorted by k
      // they stand as 1, 3, 2, so equal keys keep their source order.
      auto loaded = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")),
                                     {.technique = SamplingTechnique::BOTTOM, .sample_size = 3})
                        .table;
      auto sorted =
          StepRunner::run(con, loaded, Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"k"}}}),
                          eng.new_table_name(QStringLiteral("t")));
      auto f = DataFrame::from_table(sorted);
      QCOMPARE(f->dtype_names(), (QStringList{"int64", "datetime64[ns]"}));
      QCOMPARE(labels(f), (QStringList{"1", "3", "2"}));
      QCOMPARE(column_texts(f, 0), (QStringList{"1", "1", "2"}));
      // Joins the positions of the sorted table into one text, which query_int reads as a number.
      // The new positions must run 0, 1, 2 although the labels are 1, 3, 2.
      QCOMPARE(con.query_int(QStringLiteral("SELECT string_agg(__tvx_pos::VARCHAR, '' ORDER BY __tvx_pos) FROM %1")
                                 .arg(sorted->quoted_name())),
               12);  // "012"
      // Proves that something was there to remove; without it the final comparison would also hold
      // if the reads had created nothing.
      QVERIFY(objects() > before);
    }
    QCOMPARE(objects(), before);
  }

  // A sort of rows whose labels follow from their positions (a file read in order, a bottom sample, new rows)
  // carries the positions and computes the labels; a sort of sorted rows carries the labels. Stored and piped
  // versions alike keep every label with its row.
  void sorts_keep_labels_with_their_rows() {
    auto& con = Engine::instance().thread_connection();
    auto& eng = Engine::instance();
    const QString p = write_file(dir_, "s.csv", "k,v\n3,c\n1,a\n2,b\n1,d\n");
    // Builds a sort on one column with its direction. Both parameters are lists because a sort
    // step can take several columns.
    auto sort = [](const QString& col, bool asc) {
      return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{col}},
                                             {StepParam::ASCENDING_LIST, QVariantList{asc}}});
    };
    auto name = [&] { return eng.new_table_name(QStringLiteral("t")); };
    auto loaded = FileReader::read(con, p, name(), {}).table;
    auto once = StepRunner::run(con, loaded, sort("k", true), name());
    // The keys by position are 3, 1, 2, 1, so the ascending order is 1, 3, 2, 0. Positions 1 and 3
    // tie and stay in file order.
    QCOMPARE(labels(DataFrame::from_table(once)), (QStringList{"1", "3", "2", "0"}));
    QCOMPARE(column_texts(DataFrame::from_table(once), 1), (QStringList{"a", "d", "b", "c"}));
    // Sorts rows that are already out of source order, so labels can no longer be worked out from
    // positions. By v descending, d, c, b, a belong to source rows 3, 0, 2, 1.
    auto twice = StepRunner::run(con, once, sort("v", false), name());
    QCOMPARE(labels(DataFrame::from_table(twice)), (QStringList{"3", "0", "2", "1"}));
    QCOMPARE(column_texts(DataFrame::from_table(twice), 0), (QStringList{"1", "3", "2", "1"}));
    // Takes the piped way: the sort becomes a view, which store then writes to a table. The result
    // must match the sort of stored rows above.
    const auto piped = StepRunner::run_as_view(con, loaded, sort("v", false), name());
    QVERIFY(piped.view);
    auto numbered = StepRunner::store(con, piped.view, name());
    auto pf = DataFrame::from_table(numbered);
    QCOMPARE(pf->dtype_names(), (QStringList{"int64", "object"}));
    QCOMPARE(labels(pf), (QStringList{"3", "0", "2", "1"}));
    // The labels must still be 64-bit integers in the stored table after passing through the view.
    QCOMPARE(con.query_value(QStringLiteral("SELECT typeof(__tvx_label) FROM %1 LIMIT 1").arg(numbered->quoted_name()))
                 .toString(),
             QStringLiteral("BIGINT"));
    // The last two rows have labels 2 and 3 while their positions in the sample are 0 and 1.
    // Labels 0 and 1 after the sort would mean that the offset was lost.
    auto bottom = FileReader::read(con, p, name(), {.technique = SamplingTechnique::BOTTOM, .sample_size = 2}).table;
    QCOMPARE(labels(DataFrame::from_table(StepRunner::run(con, bottom, sort("v", true), name()))),
             (QStringList{"2", "3"}));
    // A random sample of four from four rows takes them all, so the expected order is fixed and
    // does not depend on which rows are drawn.
    auto random = FileReader::read(con, p, name(), {.technique = SamplingTechnique::RANDOM, .sample_size = 4}).table;
    QCOMPARE(labels(DataFrame::from_table(StepRunner::run(con, random, sort("v", false), name()))),
             (QStringList{"3", "0", "2", "1"}));
  }

  // A data column named like DuckDB's row id (any case) stays data and does not number the rows.
  void rowid_named_column_keeps_its_values() {
    auto& con = Engine::instance().thread_connection();
    auto& eng = Engine::instance();
    // The values repeat and do not count from 0, so if this column were taken for the engine's row
    // id the labels would read 9, 9, 7.
    const QString p = write_file(dir_, "rowid.csv", "RowId,v\n9,b\n9,a\n7,c\n");
    auto loaded = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {}).table;
    auto f = DataFrame::from_table(loaded);
    QCOMPARE(f->columns(), (QStringList{"RowId", "v"}));
    QCOMPARE(labels(f), (QStringList{"0", "1", "2"}));
    QCOMPARE(column_texts(f, 0), (QStringList{"9", "9", "7"}));
    // By v the rows a, b, c come from positions 1, 0, 2. The query on positions further down then
    // checks that the sorted table is numbered afresh.
    auto sorted =
        StepRunner::run(con, loaded, Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"v"}}}),
                        eng.new_table_name(QStringLiteral("t")));
    auto g = DataFrame::from_table(sorted);
    QCOMPARE(g->columns(), (QStringList{"RowId", "v"}));
    QCOMPARE(labels(g), (QStringList{"1", "0", "2"}));
    QCOMPARE(column_texts(g, 0), (QStringList{"9", "9", "7"}));
    QCOMPARE(column_texts(g, 1), (QStringList{"a", "b", "c"}));
    QCOMPARE(con.query_int(QStringLiteral("SELECT string_agg(__tvx_pos::VARCHAR, '' ORDER BY __tvx_pos) FROM %1")
                               .arg(sorted->quoted_name())),
             12);  // "012"
  }

  // Data columns named like the readers' helper columns (or DuckDB's row id) keep their values and never
  // replace the labels, under every technique.
  void helper_named_columns_keep_their_values_data() {
    QTest::addColumn<QString>("technique");
    QTest::newRow("all") << "All";
    QTest::newRow("top") << "Top";
    QTest::newRow("bottom") << "Bottom";
    QTest::newRow("random") << "Random";
  }
  void helper_named_columns_keep_their_values() {
    QFETCH(QString, technique);
    // The columns start at 100, 200 and 300, so a value that lands in the wrong column, or in the
    // labels, shows at once. Row 15 holds 115, 215, 315 and v15.
    QByteArray csv = "__src_pos,rowid,p,v\n";
    for (int i = 0; i < 20; ++i)
      csv += QByteArray::number(100 + i) + ',' + QByteArray::number(200 + i) + ',' + QByteArray::number(300 + i) +
             ",v" + QByteArray::number(i) + '\n';
    const QString p = write_file(dir_, "helpers.csv", csv);
    auto f = read(p, {.technique = SamplingTechnique_or_all(technique), .sample_size = 5});
    // Expected source positions for each technique. For the random one the same call with 20 rows
    // and a size of 5 gives the positions the reader picks, as the choice depends on these two
    // numbers and is the same on each run.
    std::vector<qint64> positions;
    if (technique == "All")
      for (qint64 i = 0; i < 20; ++i) positions.push_back(i);
    else if (technique == "Top")
      positions = {0, 1, 2, 3, 4};
    else if (technique == "Bottom")
      positions = {15, 16, 17, 18, 19};
    else
      positions = FileReader::random_positions(20, 5);
    QStringList want_labels, want_src, want_rowid, want_p, want_v;
    for (qint64 i : positions) {
      want_labels << QString::number(i);
      want_src << QString::number(100 + i);
      want_rowid << QString::number(200 + i);
      want_p << QString::number(300 + i);
      want_v << QStringLiteral("v%1").arg(i);
    }
    QCOMPARE(f->columns(), (QStringList{"__src_pos", "rowid", "p", "v"}));
    QCOMPARE(labels(f), want_labels);
    QCOMPARE(column_texts(f, 0), want_src);
    QCOMPARE(column_texts(f, 1), want_rowid);
    QCOMPARE(column_texts(f, 2), want_p);
    QCOMPARE(column_texts(f, 3), want_v);
  }

  void random_sample_is_repeatable_and_in_source_order() {
    QString w1, w2;
    auto a = read(big_csv_, {.technique = SamplingTechnique::RANDOM, .sample_size = 1000});
    // The technique is given as lower-case text here, so the equal labels below show both that the
    // sample repeats and that the spelling leads to the same technique.
    auto b = read(big_csv_, {.technique = SamplingTechnique_or_all(QStringLiteral("random")), .sample_size = 1000});
    QCOMPARE(a->row_count(), 1000);
    QCOMPARE(labels(a), labels(b));
    qint64 prev = -1;
    for (qint64 r = 0; r < a->row_count(); ++r) {
      const qint64 l = a->row_label(r).toLongLong();
      // Strictly rising labels mean two things at once: the rows are in source order and no row
      // was drawn twice.
      QVERIFY(l > prev);
      QCOMPARE(a->iat(r, 0).toLongLong(), l);  // the label is the source position
      prev = l;
    }
    // Asking for as many positions as there are rows must give ten of them, not fewer through
    // repeated draws.
    const auto pos = FileReader::random_positions(10, 10);
    QCOMPARE(pos.size(), size_t(10));
  }

  void large_reads_keep_source_order() {
    std::optional<qint64> total;
    auto all = read(big_csv_, {}, &total);
    QCOMPARE(total, std::optional<qint64>(300000));
    auto& con = Engine::instance().thread_connection();
    const QString t = all->table_handle()->quoted_name();
    // Counts the rows whose label or position differs from the id, inside the engine, so all
    // 300,000 are checked without fetching them. Rows read out of order would give a count above
    // 0.
    QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM %1 WHERE __tvx_label <> id OR __tvx_pos <> id").arg(t)),
             0);
    // Reading from the end still needs the full count: the total stays 300000, and the five labels
    // start at 300000 minus 5.
    auto bottom = read(big_csv_, {.technique = SamplingTechnique::BOTTOM, .sample_size = 5}, &total);
    QCOMPARE(total, std::optional<qint64>(300000));
    QCOMPARE(labels(bottom), (QStringList{"299995", "299996", "299997", "299998", "299999"}));
    QCOMPARE(bottom->value_text(0, 0), QStringLiteral("299995"));
  }

  // A size of 0 is no error: the read succeeds with an empty frame, and the warning tells the user
  // why it is empty.
  void zero_sample_warns() {
    QString warning;
    auto f = read(write_file(dir_, "z.csv", "a\n1\n"), {.technique = SamplingTechnique::TOP, .sample_size = 0}, nullptr,
                  &warning);
    QCOMPARE(f->row_count(), 0);
    QCOMPARE(warning, QStringLiteral("Sample size is 0: no rows were read"));
  }

  void bad_input_names_the_file_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "empty.csv" << QByteArray();
    QTest::newRow("bad json") << "bad.json" << QByteArray("[{\"a\": 1}, {\"a\": ");
    QTest::newRow("not parquet") << "bad.parquet" << QByteArray("PAR1 nonsense");
    QTest::newRow("not a zip") << "bad.xlsx" << QByteArray("hello");
    QTest::newRow("unknown kind") << "x.docx" << QByteArray("abc");
  }
  // Each input must end in an Error whose message holds the full path. An empty frame or an error
  // without the path fails, even for the empty file and for an extension that has no reader.
  void bad_input_names_the_file() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString p = write_file(dir_, name, bytes);
    try {
      read(p);
      QFAIL("no failure");
    } catch (const Error& e) {
      QVERIFY2(e.message().contains(p), qPrintable(e.message()));
    }
  }

  // Rows with fewer or more fields than the header: every row kept, short rows padded with nulls, extra
  // fields in added columns, and a warning that says so.
  void ragged_rows_data() {
    TableRows rows;
    ragged_rows_rows(rows);
  }
  void ragged_rows() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, dtypes);
    QFETCH(QStringList, rows);
    QFETCH(qint64, row_count);
    QFETCH(QString, warning);
    QString got_warning;
    auto f = read(write_file(dir_, "ragged.csv", bytes), {}, nullptr, &got_warning);
    QCOMPARE(f->columns(), columns);
    QCOMPARE(f->dtype_names(), dtypes);
    QCOMPARE(f->row_count(), row_count);
    // Joins a row's cells with bars. A null adds nothing between them, so a short row padded with
    // one null ends in a bar.
    auto row_text = [&](qint64 r) {
      QStringList cells;
      for (int c = 0; c < f->column_count(); ++c) cells << f->value_text(r, c);
      return cells.join(QLatin1Char('|'));
    };
    QCOMPARE(row_text(0), rows[0]);
    // The expected list holds two rows, the first and the last of the file; the row count and the
    // types cover what lies between.
    QCOMPARE(row_text(row_count - 1), rows[1]);
    QCOMPARE(got_warning, warning);
    // The labels stay the source positions.
    QCOMPARE(f->row_label(row_count - 1).toLongLong(), row_count - 1);
  }

  // The column added for a long row's extra field takes the kind of its values wherever the row stands.
  void added_column_by_position_data() {
    TableRows rows;
    added_column_by_position_rows(rows);
  }
  void added_column_by_position() { tavrix_test::check_read_of_row(dir_); }

  // Numbers stay exact: integer columns 64-bit, integers beyond 64 bits as text, decimal commas as numbers.
  // Decimals of more digits than a float keeps are exact numbers, typed from the whole column (DECIMAL up to 38
  // digits), or text with a word beyond.
  void csv_decimals_keep_every_digit_data() {
    TableRows rows;
    csv_decimals_rows(rows);
  }
  void csv_decimals_keep_every_digit() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QStringList, cells);
    QFETCH(QString, warning);
    QString got_warning;
    DataFramePtr f;
    // The frame and the warning are declared outside because the lambda fills them while
    // engine_reads counts how often the engine reads the file. One read is expected: the type must
    // be settled without loading the file again.
    const qint64 reads =
        tavrix_test::engine_reads([&] { f = read(write_file(dir_, "f.csv", bytes), {}, nullptr, &got_warning); });
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    // The first and last cells of the column. In a file with one row both are the same cell.
    QCOMPARE((QStringList{f->value_text(0, 1), f->value_text(f->row_count() - 1, 1)}), cells);
    QCOMPARE(got_warning, warning);
    QCOMPARE(reads, qint64(1));
  }

  // The exact decimals of a delimited file compute exactly in a formula and are written back digit for digit.
  void csv_decimals_through_a_formula_and_export() {
    QByteArray bytes = "id,amount\n";
    QByteArray expected = "id,amount,out\n";
    for (int i = 0; i < 2000; ++i) {
      // Each amount has 22 digits before the point and 6 after, 28 in all. That is far more than a
      // double keeps but within the 38 of a DECIMAL.
      const QByteArray whole = "88061518658671249" + QByteArray::number(25167 + i);
      bytes += QByteArray::number(i) + ',' + whole + ".813651\n";
      // Adding 0.01 turns .813651 into .823651 and carries nothing into the whole part, so the
      // expected text can be put together without doing arithmetic in the test.
      expected += QByteArray::number(i) + ',' + whole + ".813651," + whole + ".823651\n";
    }
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    const ReadOutcome in = FileReader::read(con, write_file(dir_, "ledger.csv", bytes), eng.new_table_name("t"), {});
    const Step step(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QString("out")},
                                                      {StepParam::FORMULA_EXPRESSION, QString("col[amount] + 0.01")}});
    const TableHandlePtr out = StepRunner::run(con, in.table, step, eng.new_table_name("f"));
    auto f = DataFrame::from_table(out);
    // The new column has to be an exact decimal as well. If the 0.01 made the formula compute in
    // floating point, the digits compared below would be lost.
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "decimal", "decimal"}));
    const QString path = dir_ + "/ledger_out.csv";
    Exporter::write_csv(*f, path);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);
  }

  void number_columns_data() {
    TableRows rows;
    number_columns_rows(rows);
  }
  void number_columns() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, dtypes);
    QFETCH(QList<QStringList>, values);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    QString got_warning;
    DataFramePtr f;
    const qint64 read_count =
        tavrix_test::engine_reads([&] { f = read(write_file(dir_, name, bytes), {}, nullptr, &got_warning); });
    QCOMPARE(f->dtype_names(), dtypes);
    // An empty list of values means that the column is not compared cell by cell; its type is
    // still checked above.
    for (int c = 0; c < values.size(); ++c)
      if (!values[c].isEmpty()) QCOMPARE(column_texts(f, c), values[c]);
    QCOMPARE(got_warning, warning);
    if (name == "huge.csv") {
      QCOMPARE(f->value_type_names(), QStringList{"decimal"});
      QCOMPARE(f->value_text(0, 0), QStringLiteral("11000000000000000000000.0"));
      QCOMPARE(f->value_text(f->row_count() - 1, 0), QStringLiteral("0.5"));
    }
    // The last value is 2 to the power of 64, one more than the largest unsigned 64-bit integer.
    // The first cell reads "0" and not "0.0", so the column did not fall back to floating point.
    if (name == "late.csv") {
      QCOMPARE(f->value_text(0, 0), QStringLiteral("0"));
      QCOMPARE(f->value_text(f->row_count() - 1, 0), QStringLiteral("18446744073709551616"));
    }
    QCOMPARE(read_count, reads);
  }

  // Values beyond the rows that typed a column: the column is read again in a looser type, nothing is
  // nulled or altered, and the warning names the column.
  void values_beyond_the_sniffed_rows_data() {
    TableRows rows;
    values_beyond_the_sniffed_rows_rows(rows);
  }
  void values_beyond_the_sniffed_rows() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, dtypes);
    QFETCH(QStringList, first);
    QFETCH(QStringList, last);
    QFETCH(QString, warning);
    const QByteArray bytes = late_file(head, row, tail);
    QString got_warning;
    auto f = read(write_file(dir_, "late.csv", bytes), {}, nullptr, &got_warning);
    auto row_text = [&](qint64 r) {
      QStringList cells;
      for (int c = 0; c < f->column_count(); ++c) cells << f->value_text(r, c);
      return cells;
    };
    QCOMPARE(f->dtype_names(), dtypes);
    QCOMPARE(row_text(0), first);
    QCOMPARE(row_text(f->row_count() - 1), last);
    // The tail's rows are counted by their line breaks on top of 25,000 repeated ones. A tail
    // therefore has to end each row with a line break and may not have one inside quotes.
    QCOMPARE(f->row_count(), 25000 + tail.count('\n'));
    QCOMPARE(got_warning, warning);
  }

  // Files the engine reads in parts side by side: records that cross a part's end (quoted line breaks and
  // separators included) stay whole, and a value far beyond the sniffed rows is typed and named by its own line.
  void large_files_keep_records_whole_data() {
    QTest::addColumn<QByteArray>("odd_row");  // replaces row 90,000 (line 90,002 without quoted line breaks)
    QTest::addColumn<bool>("multiline");
    QTest::addColumn<QStringList>("dtypes");
    QTest::addColumn<QString>("last");  // the odd row's cells joined with '|'
    QTest::addColumn<QString>("warning");
    QTest::newRow("quoted line breaks and separators")
        << QByteArray() << true << QStringList{"int64", "object", "int64"} << QString() << QString();
    QTest::newRow("fraction in an integer column")
        << QByteArray("90000,plain,2.5\n") << false << QStringList{"int64", "object", "float64"}
        << QStringLiteral("90000|plain|2.5") << QString();
    QTest::newRow("short row") << QByteArray("90000,plain\n") << false << QStringList{"int64", "object", "int64"}
                               << QStringLiteral("90000|plain|")
                               << "large.csv: 1 row had fewer fields than the header and was padded with empty "
                                  "values: line 90002.";
  }
  void large_files_keep_records_whole() {
    QFETCH(QByteArray, odd_row);
    QFETCH(bool, multiline);
    QFETCH(QStringList, dtypes);
    QFETCH(QString, last);
    QFETCH(QString, warning);
    constexpr int rows = 120000;
    const QByteArray pad(60, 'x');
    QByteArray bytes = "id,note,n\n";
    for (int i = 0; i < rows; ++i) {
      if (i == 90000 && !odd_row.isEmpty()) {
        bytes += odd_row;
        continue;
      }
      const QByteArray id = QByteArray::number(i);
      // With multiline set, the quoted note holds a comma and a line break, so each record covers
      // two lines. A reader that starts a part at a plain line break would cut a record in half.
      bytes += id + (multiline ? ",\"note " + id + ", first\nsecond " + pad + "\"," : ",plain " + pad + ",") +
               QByteArray::number(i * 3) + '\n';
    }
    // The test rests on the file being large. A row takes about 80 bytes, so shortening the
    // padding or lowering the row count soon drops below this bound.
    QVERIFY(bytes.size() > 9 * 1024 * 1024);
    QString got_warning;
    auto f = read(write_file(dir_, "large.csv", bytes), {}, nullptr, &got_warning);
    QCOMPARE(f->row_count(), qint64(rows));
    QCOMPARE(f->dtype_names(), dtypes);
    QCOMPARE(got_warning, warning);
    auto& con = Engine::instance().thread_connection();
    const QString t = f->table_handle()->quoted_name();
    // The same note written as an SQL expression over id, with chr(10) for the line break, so the
    // engine can check each row against what the loop above wrote.
    const QString note = multiline ? QStringLiteral("'note ' || id || ', first' || chr(10) || 'second %1'")
                                   : QStringLiteral("'plain %1'");
    // The odd row is the one row allowed to differ, as its note lacks the padding. IS DISTINCT
    // FROM treats a null n as different from the number, where <> would give null.
    QCOMPARE(
        con.query_int(
            QStringLiteral("SELECT count(*) FROM %1 WHERE id <> __tvx_pos OR note <> %2 OR n IS DISTINCT FROM id * 3")
                .arg(t, note.arg(QString::fromLatin1(pad)))),
        qint64(odd_row.isEmpty() ? 0 : 1));
    if (!last.isEmpty()) {
      QStringList cells;
      for (int c = 0; c < f->column_count(); ++c) cells << f->value_text(90000, c);
      QCOMPARE(cells.join(QLatin1Char('|')), last);
    }
  }

  // Wide files load every cell as written, typed by the same rules as narrow ones. Kinds of the columns, in turn:
  // i integer, f float, t text, h integers with one fraction (floating point), w whole floats (stay floats),
  // b a whole number beyond 64 bits (text).
  void wide_files_keep_every_cell_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<qint64>("reads");  // the engine's reads of the file
    // Every column counted by the whole file's scan, in fewer parts than a narrow file of its size.
    QTest::newRow("10,000 columns x 3 rows") << 10000 << 3 << QByteArray("ift") << qint64(1);
    QTest::newRow("10,000 mixed columns x 100 rows") << 10000 << 100 << QByteArray("iftihfwtbi") << qint64(1);
    QTest::newRow("2,000 mixed columns") << 2000 << 40 << QByteArray("iftihfwtbi") << qint64(1);
  }
  void wide_files_keep_every_cell() {
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QByteArray, kinds);
    QFETCH(qint64, reads);
    // The letters repeat across the columns: with ten of them, column 8 and column 18 are both of
    // kind b.
    auto kind = [&](int c) { return kinds.at(c % kinds.size()); };
    auto cell = [&](int r, int c) -> QByteArray {
      // Gives numbers from -500 to 99499 that depend on both row and column, so swapped cells do
      // not go unnoticed. Row 1, column 2 gives 7919 + 62 - 500, or 7481.
      const int v = (r * 7919 + c * 31) % 100000 - 500;
      switch (kind(c)) {
        case 'i':
          return QByteArray::number(v);
        case 'f':
          return QByteArray::number(v) + ".25";
        case 'h':
          // One fraction in the middle row makes the whole column floating point; with 100 rows it
          // stands in row 50.
          return r == rows / 2 ? QByteArray("2.5") : QByteArray::number(v);
        case 'w':
          return QByteArray::number(v) + ".0";
        case 'b':
          // Twenty nines exceed even the unsigned 64-bit range. The value stands in row 1, so a
          // case with this kind needs at least two rows.
          return r == 1 ? QByteArray("99999999999999999999") : QByteArray::number(v);
        default:
          return "t" + QByteArray::number(v) + "_" + QByteArray::number(c);
      }
    };
    QByteArray bytes;
    // Columns 3 and 4 are both called "dup", so each wide file also has to raise the warning about
    // a repeated header name.
    for (int c = 0; c < columns; ++c)
      bytes += (c ? "," : "") + (c == 3 || c == 4 ? QByteArray("dup") : "c" + QByteArray::number(c));
    bytes += '\n';
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) bytes += (c ? "," : "") + cell(r, c);
      bytes += '\n';
    }
    QString warning;
    DataFramePtr f;
    const qint64 read_count =
        tavrix_test::engine_reads([&] { f = read(write_file(dir_, "wide.csv", bytes), {}, nullptr, &warning); });
    QCOMPARE(read_count, reads);
    QCOMPARE(f->column_count(), columns);
    QCOMPARE(f->row_count(), qint64(rows));
    QVERIFY2(warning.contains(QStringLiteral("the header names \"dup\" more than once")), qPrintable(warning));
    const QStringList dtypes = f->dtype_names();
    for (int c = 0; c < columns; ++c) {
      const char k = kind(c);
      const QString dtype = k == 'i' ? "int64" : k == 't' || k == 'b' ? "object" : "float64";
      // The comparison is done by hand because the message can then name the column, and further
      // down the row, among up to a million cells.
      if (dtypes[c] != dtype) QFAIL(qPrintable(QStringLiteral("column %1: %2, not %3").arg(c).arg(dtypes[c], dtype)));
      for (int r = 0; r < rows; ++r) {
        QString want = QString::fromUtf8(cell(r, c));
        // A whole number in a float column gains ".0" when shown, so the written 7481 is expected
        // as 7481.0. Kind w has ".0" in the file already and needs no change.
        if (k == 'h' && !want.contains(QLatin1Char('.'))) want += QStringLiteral(".0");
        if (f->value_text(r, c) != want)
          QFAIL(
              qPrintable(QStringLiteral("row %1, column %2: %3, not %4").arg(r).arg(c).arg(f->value_text(r, c), want)));
      }
    }
    if (kinds.contains('b'))
      QVERIFY2(warning.contains(QStringLiteral("beyond the 64-bit range and were kept as text")), qPrintable(warning));
  }

  // Many integer columns meeting a fraction or a text beyond the sniffed rows are read again in a looser type.
  void wide_integer_columns_meet_other_values() {
    constexpr int columns = 80;
    QByteArray bytes;
    for (int c = 0; c < columns; ++c) bytes += (c ? ",n" : "n") + QByteArray::number(c);
    bytes += '\n';
    QByteArray row;
    // Each cell holds its column's number, which makes the cells easy to find when the last row is
    // changed.
    for (int c = 0; c < columns; ++c) row += (c ? "," : "") + QByteArray::number(c);
    row += '\n';
    for (int r = 0; r < 21000; ++r) bytes += row;
    QByteArray last = row;
    // Looks for the number with a comma on both sides, so 70 is matched as a whole cell. This
    // works for inner columns; the first and last cells of a row lack one of the commas.
    last.replace(",70,", ",2.5,").replace(",75,", ",abc,");
    bytes += last;
    QString warning;
    auto f = read(write_file(dir_, "wide_late.csv", bytes), {}, nullptr, &warning);
    QCOMPARE(f->row_count(), qint64(21001));
    const QStringList dtypes = f->dtype_names();
    // The neighbour keeps its integer type: the looser type applies to the column that needs it
    // and not to the whole file.
    QCOMPARE(dtypes[69], QStringLiteral("int64"));
    QCOMPARE(dtypes[70], QStringLiteral("float64"));
    QCOMPARE(dtypes[75], QStringLiteral("object"));
    QCOMPARE(f->value_text(0, 70), QStringLiteral("70.0"));
    QCOMPARE(f->value_text(21000, 70), QStringLiteral("2.5"));
    QCOMPARE(f->value_text(21000, 75), QStringLiteral("abc"));
    QCOMPARE(f->value_text(21000, 79), QStringLiteral("79"));
    QCOMPARE(warning, QStringLiteral("wide_late.csv: the column \"n75\" holds number values and other text (\"abc\") "
                                     "and was kept as text: line 21002."));
  }

  // Columns named with the reserved prefix are renamed, the file opens, and the warning says so.
  void reserved_names_are_renamed_data() {
    QTest::addColumn<QString>("technique");
    QTest::newRow("all") << "All";
    QTest::newRow("random") << "Random";
  }
  void reserved_names_are_renamed() {
    QFETCH(QString, technique);
    QString warning;
    auto f = read(write_file(dir_, "res.csv", "__tvx_label,tvx_label,__tvx_src_pos\n1,2,3\n4,5,6\n"),
                  {.technique = SamplingTechnique_or_all(technique), .sample_size = 2}, nullptr, &warning);
    // Dropping the prefix's underscores turns "__tvx_label" into "tvx_label", which the second
    // column already has. The column that was named so in the file keeps its name, and the renamed
    // one takes the suffix.
    QCOMPARE(f->columns(), (QStringList{"tvx_label.1", "tvx_label", "tvx_src_pos"}));
    QCOMPARE(column_texts(f, 0), (QStringList{"1", "4"}));
    QCOMPARE(column_texts(f, 2), (QStringList{"3", "6"}));
    // The first column was called like the internal label column and holds 1 and 4; the labels
    // must still be the positions 0 and 1. The size of 2 covers the whole file, so both techniques
    // give the same rows.
    QCOMPARE(labels(f), (QStringList{"0", "1"}));
    QCOMPARE(warning, QStringLiteral("res.csv: the column \"__tvx_label\" was renamed to \"tvx_label.1\" because "
                                     "names beginning with \"__tvx_\" are reserved; the column \"__tvx_src_pos\" was "
                                     "renamed to \"tvx_src_pos\" because names beginning with \"__tvx_\" are "
                                     "reserved."));
  }

  // Reader errors name the file and give a plain reason; the engine's text stays in the details.
  void plain_errors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QByteArray binary(4000, '\0');
    // As 37 is odd, the products run through all 256 byte values before they repeat. The data
    // begins 0, 37, 74, 111, 148, so it holds zero bytes as well as bytes that are not valid
    // UTF-8.
    for (int i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 37) % 256);
    QTest::newRow("binary csv") << "bin.csv" << binary << "not a text file";
    QTest::newRow("binary json") << "bin.json" << binary << "not a text file";
    // The text is 17 bytes long and stops where the second value should begin, so the position
    // named in the reason is the end of the file.
    QTest::newRow("truncated json") << "cut.json" << QByteArray("[{\"a\": 1}, {\"a\": ")
                                    << "the JSON ends early at byte 17";
    // The input starts with the marker of a Parquet file but does not end with it, so checking the
    // first four bytes is not enough.
    QTest::newRow("not parquet") << "bad.parquet" << QByteArray("PAR1 nonsense") << "not a Parquet file";
  }
  void plain_errors() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString p = write_file(dir_, name, bytes);
    try {
      read(p);
      QFAIL("no failure");
    } catch (const Error& e) {
      const QString m = e.message();
      QVERIFY2(m.startsWith(QStringLiteral("Cannot read %1: ").arg(p)), qPrintable(m));
      QVERIFY2(m.contains(reason), qPrintable(m));
      // Words from the engine's own messages and internal names that must not reach the user. The
      // message also holds the path, so the directory and the file names may not contain them
      // either.
      for (const char* leak : {"LINE 1", "CREATE", "SELECT", "stage_", "__tvx", "read_csv", "Error:", "temp"})
        QVERIFY2(!m.contains(QLatin1String(leak)), qPrintable(m));
      QVERIFY2(m.count(QLatin1Char('\n')) == 0, qPrintable(m));
      // The cases that are not plain binary must keep the underlying text in the details, so that
      // the cause is not lost when the message is made simple.
      if (name != "bin.csv" && name != "bin.json") QVERIFY2(!e.details().isEmpty(), qPrintable(m));
    }
  }

  // The engine's advice about its own options stays in the details: the user reads what is wrong with the file.
  void engine_advice_stays_in_the_details_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("reason");
    // The line number is taken out of the engine's text and the rest is put in plain words; the
    // advice to change a reader option must not appear.
    QTest::newRow("parallel reader")
        << "Parameter Not Allowed Error: CSV Error on Line: 2\n The parallel scanner does not support null_padding in "
           "conjunction with quoted new lines. Please disable the parallel csv reader with parallel=false\n  file = x"
        << "line 2: rows of uneven length and quoted line breaks could not be read together";
    QTest::newRow("unterminated quote")
        << "Invalid Input Error: CSV Error on Line: 7\nOriginal Line: 3,\"x\nValue with unterminated quote found.\n\n"
           "Possible fixes:\n* Disable the parser's strict mode (strict_mode=false)"
        << "line 7: a quoted value is not closed";
    // The quoted record spans several lines that contain numbers of their own. The reason must
    // name 100001 from the error's first line, not a number found in the data.
    QTest::newRow("unterminated quote, a record of many lines")
        << "Invalid Input Error: CSV Error on Line: 100001\nOriginal Line: 100000,\"broken 100000, x,t\n"
           "100001,\"text, 100001\",t\n100002,\"text, 100002\",t\nValue with unterminated quote found.\n\n"
           "Possible fixes:\n* Disable the parser's strict mode (strict_mode=false)\n\n  file = x.csv"
        << "line 100001: a quoted value is not closed";
    // Both counts are carried over: 3 columns expected and 2 found become "2 fields where the
    // header has 3".
    QTest::newRow("column count")
        << "Invalid Input Error: CSV Error on Line: 4\nOriginal Line: 1,2\nExpected Number of Columns: 3 Found: 2\n"
           "Possible fixes:\n* Enable null padding (null_padding=true)"
        << "line 4: the row has 2 fields where the header has 3";
    // With no line number and no known cause in the text, a general reason is given instead of
    // passing on the option names.
    QTest::newRow("option advice on the first line")
        << "Invalid Input Error: set strict_mode=false or ignore_errors=true to read this file"
        << "the file cannot be read as delimited text";
  }
  void engine_advice_stays_in_the_details() {
    QFETCH(QString, engine);
    QFETCH(QString, reason);
    // The reason is built from the engine's text directly, with no file involved, so messages that
    // are hard to provoke can be tested.
    QCOMPARE(FileReader::plain_reason(FileReader::Kind::CSV, engine, 100), reason);
  }

  void missing_file() {
    try {
      read(dir_ + "/missing.csv");
      QFAIL("no failure");
    } catch (const Error& e) {
      // A path that does not exist has a wording of its own and does not begin with "Cannot read",
      // as the errors about a file's content do.
      QVERIFY(e.message().startsWith("File not found: "));
    }
  }

  void truncated_xlsx() {
    QFile src(fixture("typed.xlsx"));
    QVERIFY(src.open(QIODevice::ReadOnly));
    const QByteArray all = src.readAll();
    // A zip archive keeps its directory of entries at the end, so the first half of the workbook
    // has lost it and must be refused.
    const QString p = write_file(dir_, "cut.xlsx", all.left(all.size() / 2));
    QVERIFY_THROWS_EXCEPTION(Error, read(p));
  }

  void mutated_inputs_never_crash() {
    QFile src(fixture("typed.xlsx"));
    QVERIFY(src.open(QIODevice::ReadOnly));
    const QByteArray xlsx = src.readAll();
    const QByteArray csv = "a,b,c\n1,\"x\",2.5\n2,\"y\"\"z\",\n3,,7\n";
    const QByteArray json = R"([{"a": 1, "b": [1, {"c": "d"}]}, {"a": null, "b": "x"}])";
    // The fixed seed gives the same edits on each run, so a failing input can be produced again.
    // Changing the order or number of draws below changes the inputs that follow.
    QRandomGenerator gen(7);
    int failures = 0, reads = 0;
    for (int i = 0; i < 300; ++i) {
      const int kind = i % 3;
      QByteArray data = kind == 0 ? csv : kind == 1 ? json : xlsx;
      const int edits = 1 + gen.bounded(4);
      for (int e = 0; e < edits; ++e) {
        // The data cannot be empty here. At most three edits come before the last one and each
        // removes up to 8 bytes, so even the CSV text, the shortest at 31 bytes, has 7 left.
        const int at = gen.bounded(static_cast<int>(data.size()));
        switch (gen.bounded(3)) {
          case 0:
            data[at] = static_cast<char>(gen.bounded(256));
            break;
          case 1:
            data.remove(at, 1 + gen.bounded(8));
            break;
          default:
            data.insert(at, static_cast<char>(gen.bounded(256)));
        }
      }
      const QString name = QStringLiteral("fuzz_%1.%2").arg(i).arg(kind == 0 ? "csv" : kind == 1 ? "json" : "xlsx");
      const QString p = write_file(dir_, name, data);
      try {
        auto f = read(p);
        // Walks over all cells and drops the texts, since a damaged value may cause trouble when
        // it is turned into text and not while the file is loaded.
        for (qint64 r = 0; r < f->row_count(); ++r)
          for (int c = 0; c < f->column_count(); ++c) f->value_text(r, c);
        ++reads;
      } catch (const Error& e) {
        // A damaged file may be refused, but with an Error that names it. Another kind of
        // exception is not caught here and fails the test.
        QVERIFY2(e.message().contains(p), qPrintable(e.message()));
        ++failures;
      }
      // Not reached when a check above fails, as that leaves the function at once; the input that
      // caused it then stays on disk.
      QFile::remove(p);
    }
    // Each of the 300 inputs must have ended in one of the two ways, loaded and walked through or
    // refused with an Error.
    QCOMPARE(reads + failures, 300);
  }
};

QTEST_GUILESS_MAIN(TestFileReader)
#include "tst_file_reader.moc"
