/*
 * Writes frames to CSV, JSON, Parquet and XLSX and checks the result by reading the files back or
 * comparing their bytes with expected text. Builder functions make frames full of edge values. The
 * tests export them from memory and, in many cases, as tables registered with the engine, and
 * expect the same output from both. Engine::instance() and this thread's connection are shared by
 * the tests, so tables get fresh names and changed settings are put back. Files go mainly to one
 * folder made before the first test, and a path reused inside a loop is overwritten. Later tests
 * cover refused destinations, permission bits, a full disk, row order and Parquet row groups.
 */
#include <QtTest>

#include "support/full_disk.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/util/safe_write.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

// Three rows with a null in price, name, when and ok, spread over rows 2 and 3. The first name is
// a,"b" after unquoting, so a writer has to quote the field for its comma and double its quotes.
// 1e-05 checks that the exponent form survives a round trip.
DataFramePtr sample_frame() {
  return DataFrame::read_csv_text(
      QString::fromUtf8("id,price,name,when,ok\n1,2.5,\"a,\"\"b\"\"\",2024-01-02 "
                        "03:04:05,true\n2,,Zürich,,false\n3,1e-05,,2024-02-01 00:00:00,\n"));
}

// Loads the file through the same reader the application code uses and wraps the table as a frame.
// The fresh table name lets a test call this repeatedly in a loop without two loads claiming the
// same name.
DataFramePtr read_back(const QString& path) {
  auto& eng = Engine::instance();
  auto out = FileReader::read(eng.thread_connection(), path, eng.new_table_name("rb"), {});
  return DataFrame::from_table(out.table);
}

// DATETIME and TIMEDELTA cells are stored as 64-bit counts of nanoseconds, times counted from
// 1970-01-01 UTC, so the builders below give seconds multiplied by this.
constexpr qint64 NS_PER_S = 1000000000LL;

// Integers beyond 2^53 and at the 64-bit limits, timestamps (one before 1970, one with milliseconds), and nulls.
DataFramePtr edge_frame() {
  // The first value is 2^53 + 1, the smallest positive integer a double cannot hold: a writer or
  // reader that passes through double turns 9007199254740993 into 9007199254740992. The two 64-bit
  // limits catch overflow and sign errors in the same way.
  Column big("big", DType::INT64);
  for (qint64 v : {qint64(9007199254740993LL), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
    big.append_int(v);
  big.append_null();
  Column when("when", DType::DATETIME);
  when.append_int(1704164645 * NS_PER_S + 123000000);  // 2024-01-02 03:04:05.123
  when.append_null();
  when.append_int(-86400 * NS_PER_S);  // 1969-12-31
  when.append_int(1704164645 * NS_PER_S);
  Column txt("txt", DType::OBJECT);
  // An empty string in this list stands for a null cell. The nulls are placed so that no row is
  // empty throughout: row 1 lacks a time and a text but has an integer, and row 3 lacks only the
  // integer.
  for (const char* t : {"a", "", "b", "c"}) {
    if (*t)
      txt.append_text(std::string_view(t));
    else
      txt.append_null();
  }
  std::vector<Column> cols;
  cols.push_back(std::move(big));
  cols.push_back(std::move(when));
  cols.push_back(std::move(txt));
  return DataFrame::from_columns(std::move(cols));
}

// A typed table of more rows than one written batch: integers (with the 64-bit limits), floats with the
// value-text corner cases, booleans, naive and UTC timestamps, texts needing quotes, non-ASCII and (when
// `broken`; the engine refuses it) broken UTF-8, a timedelta, and nulls in every column.
DataFramePtr typed_frame(qint64 rows, bool broken) {
  // Twelve values, picked by r % 12. They cover shortest-digit output (0.1), the switch to
  // exponent form at both ends (1e15 against 1e16, 0.0001 against 1e-05), negative zero, NaN and
  // both infinities. NaN here is a value, separate from the null cells made below.
  const double floats[] = {0.1,
                           1e20,
                           -0.0,
                           std::nan(""),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e-05,
                           123456.789,
                           1e16,
                           2.5,
                           1e15,
                           0.0001};
  // Ten texts, picked by r % 10. The byte order mark and "bom" are two literals because a hex
  // escape takes in every hex digit after it, so a joined \xBFbom would swallow the b. The empty
  // entry is appended as an empty text, not as a null. Entry 8 is the broken UTF-8.
  const char* texts[] = {"plain",
                         "a,b",
                         "say \"hi\"",
                         "line\nbreak",
                         "cr\rx",
                         "Z\xC3\xBCrich \xE2\x9C\x93",
                         "",
                         "\xEF\xBB\xBF"
                         "bom",
                         "bad \xFF byte",
                         "tab\tx\x01"};
  Column i64("i64", DType::INT64), u64("u64", DType::UINT64), f64("f64", DType::FLOAT64), f32("f32", DType::FLOAT32),
      flag("flag", DType::BOOL), naive("naive", DType::DATETIME), utc("utc", DType::DATETIME, "UTC"),
      txt("txt", DType::OBJECT), span("span", DType::TIMEDELTA);
  for (qint64 r = 0; r < rows; ++r) {
    // One flag blanks the whole row: rows 5, 16, 27 and so on are null in all nine columns. The
    // step of 11 shares no factor with the 10 and 12 of the value lists, so the nulls move across
    // the patterns instead of hiding the same one each time.
    const bool null = r % 11 == 5;
    auto put = [&](Column& c, auto append) {
      if (null)
        c.append_null();
      else
        append(c);
    };
    put(i64, [&](Column& c) {
      // Rows 1 and 2 hold the 64-bit limits and the others a plain sequence: row 0 is -1000 and
      // row 4 is 4 * 37 - 1000 = -852, the numbers the CSV and JSON tests look for.
      c.append_int(r == 1   ? std::numeric_limits<qint64>::max()
                   : r == 2 ? std::numeric_limits<qint64>::min()
                            : r * 37 - 1000);
    });
    put(u64, [&](Column& c) { c.append_uint(r == 3 ? std::numeric_limits<quint64>::max() : quint64(r)); });
    // Rows 0 to 11 of every 24 take the list as it is, the next 12 multiply it by -3. That flips
    // the signs of infinity and zero and gives products with long digits, such as 0.1 * -3 =
    // -0.30000000000000004 in row 12.
    put(f64, [&](Column& c) { c.append_double(floats[r % 12] * (r % 24 < 12 ? 1 : -3)); });
    // The value is narrowed to float first, so 0.1 becomes the nearest float, whose text as a
    // double is 0.10000000149011612. The expected lines of the CSV and JSON tests contain exactly
    // that text.
    put(f32, [&](Column& c) { c.append_double(static_cast<float>(floats[r % 12])); });
    put(flag, [&](Column& c) { c.append_bool(r % 3 == 0); });
    // Starts at 1969-12-31, before the epoch, so the first rows are negative counts. Odd rows are
    // whole microseconds, while even rows can carry nanosecond digits: row 4 adds 4 * 1234567891
    // ns and reads 1969-12-31 00:00:04.938271564.
    put(naive, [&](Column& c) { c.append_int(-86400 * NS_PER_S + r * 1234567891LL * (r % 2 ? 1000 : 1)); });
    put(utc, [&](Column& c) { c.append_int(1704164645 * NS_PER_S + r * 1000 * NS_PER_S); });
    put(txt, [&](Column& c) { c.append_text(std::string_view(r % 10 == 8 && !broken ? "fine" : texts[r % 10])); });
    // Rows 0 to 6 are negative spans, which print as a negative day plus a positive time. Row 0 is
    // -7 hours, shown as -1 days +17:00:00, and row 4 is -3 hours plus 4000 ns, shown as -1 days
    // +21:00:00.000004.
    put(span, [&](Column& c) { c.append_int((r - 7) * 3600 * NS_PER_S + r * 1000); });
  }
  std::vector<Column> cols;
  // The order of this list is the column order of the frame, which the expected header and row
  // texts depend on. Each column is moved out, so the locals must not be used afterwards.
  for (Column* c : {&i64, &u64, &f64, &f32, &flag, &naive, &utc, &txt, &span}) cols.push_back(std::move(*c));
  return DataFrame::from_columns(std::move(cols));
}

// Cells for the spreadsheet round trip: numbers (exact and beyond 2^53), floats with infinities and NaN,
// booleans, times (whole milliseconds, a calendar date, finer than a millisecond), texts needing escapes
// (markup, quotes, control characters, a carriage return, edge spaces, U+FFFE, non-ASCII), texts longer than a
// cell holds (ASCII, and one whose cut falls inside a surrogate pair), one of many non-ASCII bytes that still
// fits, and empty cells in every column; row r repeats pattern r % the pattern's length.
DataFramePtr xlsx_cases_frame(qint64 rows) {
  // The cell limit counts UTF-16 units, and these three texts sit around it. In long_pair the
  // emoji takes units 32766 and 32767, so a plain cut to 32767 units would keep only its first
  // half, and the right result is the 32766 letters alone.
  const QString long_ascii = QString(40000, QChar(u'x'));
  const QString long_pair = QString(32766, QChar(u'y')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
  const QString many_bytes = QString(20000, QChar(0x00FC));  // 40,000 bytes, 20,000 characters: not cut
  // Fourteen patterns, the last of which becomes a null. "_x0041_ literal" already looks like an
  // escape and has to come back unchanged, not as the letter A.
  const QString texts[] = {"plain",
                           "<b>&amp; \"q\" 'a'</b>",
                           QString::fromUtf8("ctl \x01\x02\x1F\x0B\x0C end"),
                           "cr\r\nlf\ttab",
                           " lead",
                           "trail ",
                           QString::fromUtf8("\xC2\xA0nbsp edge\xE3\x80\x80"),
                           QString(QChar(0xFFFE)) + "nonchar" + QChar(0xFFFF),
                           QString::fromUtf8("Z\xC3\xBCrich \xE2\x9C\x93 \xF0\x9F\x98\x80"),
                           "_x0041_ literal",
                           long_ascii,
                           long_pair,
                           many_bytes,
                           ""};
  const double floats[] = {0.1,
                           1e20,
                           -0.0,
                           std::nan(""),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e-05,
                           123456.789};
  Column i64("i64", DType::INT64), f64("f64", DType::FLOAT64), flag("flag", DType::BOOL), when("when", DType::DATETIME),
      txt("txt", DType::OBJECT), i32("i32", DType::INT32);
  Column day("day", DType::DATETIME);
  day.set_date_only(true);
  for (qint64 r = 0; r < rows; ++r) {
    // Rows 7, 20, 33 and so on are null in every column. Row 7 would have taken text pattern 7, so
    // the U+FFFE text first reaches a cell at row 21, which only the 70,001-row case has.
    const bool null = r % 13 == 7;
    auto put = [&](Column& c, auto append) {
      if (null)
        c.append_null();
      else
        append(c);
    };
    put(i64, [&](Column& c) { c.append_int(r % 5 == 1 ? std::numeric_limits<qint64>::max() : r * 37 - 1000); });
    put(f64, [&](Column& c) { c.append_double(floats[r % 8]); });
    put(flag, [&](Column& c) { c.append_bool(r % 3 == 0); });
    // Rows advance by 1003 ms, so times are whole milliseconds except where r % 4 == 3 adds one
    // nanosecond. Those rows have to be written as text, because a spreadsheet time would lose the
    // extra digit; row 3 is the first.
    put(when, [&](Column& c) { c.append_int(1704164645 * NS_PER_S + r * 1003 * 1000000 + (r % 4 == 3 ? 1 : 0)); });
    // Midnights from day 19000 after the epoch, which is 2022-01-08, repeating after 400 days. The
    // column is marked as date only, so it exercises the calendar-date form.
    put(day, [&](Column& c) { c.append_int((19000 + r % 400) * 86400 * NS_PER_S); });
    put(txt, [&](Column& c) {
      const QString& t = texts[r % 14];
      if (t.isEmpty())
        c.append_null();
      else
        c.append_text(t);
    });
    put(i32, [&](Column& c) { c.append_int(r % 2 ? -r : r); });
  }
  std::vector<Column> cols;
  // The list fixes the column positions: day is column 4, and the read-back test refers to it by
  // that number.
  for (Column* c : {&i64, &f64, &flag, &when, &day, &txt, &i32}) cols.push_back(std::move(*c));
  return DataFrame::from_columns(std::move(cols));
}

// What a spreadsheet cell holds for cell r of `c`, as XlsxCells reads it: a double, a bool or a text (texts
// cut at the cell limit and the characters XML cannot carry in _xHHHH_ form), invalid for an empty cell.
QVariant xlsx_expected(const Column& c, qint64 r) {
  if (!c.is_valid(r)) return {};
  switch (c.dtype()) {
    case DType::BOOL:
      return c.int_at(r) != 0;
    case DType::FLOAT64: {
      const double d = c.double_at(r);
      if (!std::isfinite(d)) return float_text(d);
      return d;
    }
    case DType::DATETIME: {
      // A time finer than a millisecond is expected as its text. Any other is a spreadsheet day
      // number: days since 1970 plus 25569, the serial of 1970-01-01. Day 19000 therefore gives
      // 44569.0.
      const qint64 ns = c.int_at(r);
      if (ns % 1000000 != 0) return c.text(r);
      return static_cast<double>(ns / 1000000) / 86400000.0 + 25569.0;
    }
    case DType::OBJECT: {
      // The cut comes before the escaping, so the limit applies to the source characters and the
      // escaped text may be longer. Unit 32766 is the last one kept; when it is the first half of
      // a surrogate pair it is dropped too, leaving 32766 units.
      QString s = c.text(r);
      if (s.size() > XlsxExport::MAX_CELL_CHARS)
        s.truncate(XlsxExport::MAX_CELL_CHARS - (s[32766].isHighSurrogate() ? 1 : 0));
      QString out;
      for (QChar ch : s) {
        // Works on UTF-16 units. Tab, line feed and carriage return stay as they are, and so do
        // surrogate halves, being below 0xFFFE. U+0001 becomes _x0001_ and U+FFFE becomes _xFFFE_,
        // padded to four upper-case digits.
        const ushort u = ch.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u >= 0xFFFE)
          out += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper().rightJustified(4, '0'));
        else
          out += ch;
      }
      return out;
    }
    default: {
      // Covers both integer columns. 2^53 itself is still a number; above it the digits are
      // expected as text. The frame these cells come from has no integer below -2^53, so only the
      // upper side is handled here.
      const qint64 v = c.int_at(r);
      if (v > (qint64(1) << 53)) return QString::number(v);
      return static_cast<double>(v);
    }
  }
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike.
// Callers compare with non-empty content, which makes a missing file fail the comparison.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `frame` in the format of `path`'s suffix; returns the writer's warnings.
QStringList export_to(const DataFrame& frame, const QString& path) {
  // The suffix alone decides the writer, and any suffix other than the first three goes to the
  // spreadsheet writer. That writer is the only one here that returns warnings, so the list is
  // empty for the other formats.
  if (path.endsWith(".csv")) {
    Exporter::write_csv(frame, path);
  } else if (path.endsWith(".json")) {
    Exporter::write_json(frame, path);
  } else if (path.endsWith(".parquet")) {
    Exporter::write_parquet(frame, path);
  } else {
    return XlsxExport::write_xlsx(frame, path);
  }
  return {};
}

// Only the nine permission bits are kept, without the file type. A failed stat gives 0, which
// matches none of the modes the tests set.
unsigned mode_of(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

}  // namespace

class TestExporter : public QObject {
  Q_OBJECT
  QString dir_;
 private slots:
  // Qt Test calls this once before the first test, so dir_ is set for all of them.
  void initTestCase() { dir_ = tavrix_test::temp_dir("exports"); }

  // Qt Test runs the slot with the _data ending first and then the test once per row, which QFETCH
  // reads by column name. The names must match in both places; this holds for every such pair in
  // the class.
  void round_trip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "out.csv";
    QTest::newRow("json") << "out.json";
    QTest::newRow("parquet") << "out.parquet";
  }
  void round_trip() {
    QFETCH(QString, name);
    auto mem = sample_frame();
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    // The same path is written from the in-memory frame and then from the engine-backed one, so
    // the second pass also replaces an existing file. Both are compared with the in-memory frame,
    // by column names, types and full text.
    for (const auto& f : {mem, eb->select_columns(mem->columns())}) {
      const QString p = dir_ + "/" + name;
      if (name.endsWith("csv"))
        Exporter::write_csv(*f, p);
      else if (name.endsWith("json"))
        Exporter::write_json(*f, p);
      else
        Exporter::write_parquet(*f, p);
      auto back = read_back(p);
      QCOMPARE(back->columns(), mem->columns());
      // JSON carries timestamps as ISO text with a 'T', which the JSON reader reads as timestamps.
      QCOMPARE(back->dtype_names(), mem->dtype_names());
      QCOMPARE(back->to_csv(), mem->to_csv());
    }
  }

  // Every cell, in memory and engine-backed (whole and a reordered part of the columns), reads as the
  // frame's own value texts give it, rows in order across batches.
  void csv_cells_follow_the_value_text_rules() {
    const DataFramePtr broken = typed_frame(70000, true);
    const DataFramePtr mem = typed_frame(70000, false);
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    const auto registered = eng.register_frame(con, *mem);
    const DataFramePtr eb = DataFrame::from_table(registered);
    // A stored version as well as a registered frame.
    const DataFramePtr stored =
        DataFrame::from_table(StepRunner::store(con, registered, eng.new_table_name(QStringLiteral("t"))));
    // Pins down what the stored case stands for: a table whose scan already gives its rows in
    // position order. Without this check a change in how versions are stored could turn it into a
    // different case unnoticed.
    QVERIFY(eng.table_of(con, *stored)->scans_in_position_order());
    const QStringList part{"txt", "f64", "naive", "i64"};
    const QString p = dir_ + "/typed.csv";
    const QList<std::pair<DataFramePtr, DataFramePtr>> cases{
        {broken, broken}, {eb, mem}, {stored, mem}, {eb->select_columns(part), mem->select_columns(part)}};
    for (const auto& [f, ref] : cases) {
      Exporter::write_csv(*f, p);
      const QByteArray got = file_bytes(p);
      const QByteArray want = ref->to_csv().toUtf8();
      // The sizes are compared first because they give a short, useful message. The contents go
      // through QVERIFY, so a mismatch does not print megabytes of CSV.
      QCOMPARE(got.size(), want.size());
      QVERIFY(got == want);
    }
    // The file still holds the last case of the loop, the reordered four columns, so the header is
    // expected in that order and not in the frame's. Adding a case after it would change what this
    // line sees.
    const QList<QByteArray> lines = file_bytes(p).split('\n');
    QCOMPARE(lines.value(0), QByteArray("txt,f64,naive,i64"));
    Exporter::write_csv(*mem, p);
    // Splitting at line feeds also splits inside quoted texts. Row 3 holds "line\nbreak" and takes
    // pieces 4 and 5, so row 4 is piece 6 and not 5, while row 0 is piece 1 after the header.
    const QList<QByteArray> all = file_bytes(p).split('\n');
    QCOMPARE(all.value(1), QByteArray("-1000,0,0.1,0.10000000149011612,True,1969-12-31 00:00:00,2024-01-02 "
                                      "03:04:05+00:00,plain,-1 days +17:00:00"));
    QCOMPARE(all.value(6), QByteArray("-852,4,inf,inf,False,1969-12-31 00:00:04.938271564,2024-01-02 04:10:45+00:00,\""
                                      "cr\rx\",-1 days +21:00:00.000004"));
  }

  // Frames the engine's own CSV writer takes write the same bytes as the value-text forms; any other frame
  // (a column type it writes otherwise, a header it would change, a value beyond the checked range) is
  // written here, with the same bytes.
  void engine_csv_writer_keeps_the_text_forms() {
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    const DataFramePtr mem = typed_frame(70000, false);
    const DataFramePtr eb = DataFrame::from_table(eng.register_frame(con, *mem));
    QByteArray csv = "n,x,ok,day,at,s\n";
    for (int i = 0; i < 50000; ++i) {
      // Each column goes empty on its own cycle except n and at, so nulls fall in different rows.
      // Row 0 is -25000,0,,2024-03-01,2024-01-02 03:04:00,"a,b" and row 1 is
      // -24999,0.37,true,2024-03-02,2024-01-02 03:04:01.100001 with an empty last field. Days stay
      // within 1 to 9, which keeps the fixed leading zero valid.
      csv += QByteArray::number(i - 25000) + ',' + (i % 7 == 3 ? QByteArray() : QByteArray::number(i * 0.37, 'g', 12)) +
             ',' +
             (i % 5 == 0 ? ""
              : i % 2    ? "true"
                         : "false") +
             ',' + (i % 9 == 4 ? "" : "2024-03-0") + (i % 9 == 4 ? "" : QByteArray::number(1 + i % 9)) + ',' +
             "2024-01-02 03:04:0" + QByteArray::number(i % 10) +
             (i % 4 == 1 ? "." + QByteArray::number(100000 + i % 900000).right(6) : QByteArray()) + ',' +
             (i % 6 == 0   ? "\"a,b\""
              : i % 6 == 1 ? ""
                           : "t" + QByteArray::number(i)) +
             '\n';
    }
    auto read = [&](const QByteArray& bytes, const char* name) {
      const QString src = tavrix_test::write_file(dir_, name, bytes);
      return FileReader::read(con, src, eng.new_table_name(QStringLiteral("t")), {}).table;
    };
    const auto loaded = read(csv, "engine_src.csv");
    // The cases below rely on the reader having recognised a calendar date and a timestamp. If it
    // loaded them as text, the engine writer could still pass and the date and time forms would go
    // untested.
    QVERIFY(loaded->columns()[loaded->column_index("day")].date_only);
    QCOMPARE(loaded->columns()[loaded->column_index("at")].dtype, DType::DATETIME);
    // Builds a view of the loaded table with x under another name. The name is quoted as an
    // identifier, since "x,y" is not a plain SQL name; the same comma is what needs quoting in a
    // CSV header.
    auto renamed = [&](const QString& to) {
      return DataFrame::from_table(eng.create_view_as(
          con, eng.new_table_name(QStringLiteral("t")),
          QStringLiteral("SELECT * RENAME (x AS %1) FROM %2").arg(quote_identifier(to), loaded->quoted_name()),
          loaded));
    };
    // Sorting by x descending gives the rows new positions. The view over the result then returns
    // them by n, so a plain scan of it no longer follows the positions and the writer has to order
    // the rows itself.
    const Step sort(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"x"}},
                                               {StepParam::ASCENDING_LIST, QVariantList{false}}});
    const auto sorted = StepRunner::run(con, loaded, sort, eng.new_table_name(QStringLiteral("t")));
    const auto by_n =
        eng.create_view_as(con, eng.new_table_name(QStringLiteral("t")),
                           QStringLiteral("SELECT * FROM %1 ORDER BY n").arg(sorted->quoted_name()), sorted);
    // 1677-10-01 lies just inside what a 64-bit nanosecond time can hold, whose lower end is in
    // September 1677. The frame can therefore represent it, yet the engine's writer is expected to
    // decline it.
    const auto old_day = read("d,v\n1677-10-01,1\n2024-01-01,2\n", "old_day.csv");
    struct Case {
      const char* name;
      DataFramePtr frame;
      bool engine;
    };
    const QList<Case> cases{
        {"registered: integers, floats, booleans, texts, nanosecond times",
         eb->select_columns({"i64", "u64", "f64", "flag", "txt", "naive"}), true},
        {"a file's dates and microsecond times", DataFrame::from_table(loaded), true},
        {"a view not in position order", DataFrame::from_table(by_n), true},
        {"a float32 column", eb->select_columns({"i64", "f32"}), false},
        {"a zoned time", eb->select_columns({"utc"}), false},
        {"a name needing quotes", renamed("x,y"), false},
        {"a date before the written range", DataFrame::from_table(old_day), false},
        {"an in-memory frame", mem->select_columns({"i64", "f64"}), false},
    };
    const QString p = dir_ + "/engine.csv";
    for (const Case& c : cases) {
      const QByteArray want = c.frame->to_csv().toUtf8();
      // Removing the file of the previous case makes the existence check below speak about this
      // call alone: a declined frame must return false and leave nothing at the path. The general
      // write_csv must then give the same bytes whichever way it takes.
      QFile::remove(p);
      QVERIFY2(Exporter::write_csv_with_engine(*c.frame, p) == c.engine, c.name);
      QVERIFY2(QFile::exists(p) == c.engine, c.name);
      if (c.engine) QVERIFY2(file_bytes(p) == want, c.name);
      Exporter::write_csv(*c.frame, p);
      QVERIFY2(file_bytes(p) == want, c.name);
    }
  }

  void json_cells_follow_the_value_text_rules() {
    auto mem = typed_frame(70000, false);
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    const QString p = dir_ + "/typed.json";
    Exporter::write_json(*mem, p);
    const QByteArray want = file_bytes(p);
    Exporter::write_json(*eb, p);
    QVERIFY(file_bytes(p) == want);
    // Line feeds inside texts are escaped in JSON, so here row r is always piece r + 1. The count
    // is the rows plus the opening bracket, the closing bracket and the empty piece after the
    // final line feed.
    const QList<QByteArray> lines = want.split('\n');
    QCOMPARE(lines.size(), 70000 + 3);
    QCOMPARE(lines[1], QByteArray("{\"i64\": -1000, \"u64\": 0, \"f64\": 0.1, \"f32\": 0.10000000149011612, \"flag\": "
                                  "true, \"naive\": \"1969-12-31T00:00:00\", \"utc\": \"2024-01-02T03:04:05+00:00\", "
                                  "\"txt\": \"plain\", \"span\": \"-1 days +17:00:00\"},"));
    QCOMPARE(lines[5], QByteArray("{\"i64\": -852, \"u64\": 4, \"f64\": \"inf\", \"f32\": \"inf\", \"flag\": false, "
                                  "\"naive\": \"1969-12-31T00:00:04.938271564\", \"utc\": "
                                  "\"2024-01-02T04:10:45+00:00\", \"txt\": \"cr\\rx\", \"span\": \"-1 days "
                                  "+21:00:00.000004\"},"));
    // Row 5 is the first null row (5 % 11 == 5). Every key is still written with null, so all
    // objects have the same keys.
    QCOMPARE(lines[6], QByteArray("{\"i64\": null, \"u64\": null, \"f64\": null, \"f32\": null, \"flag\": null, "
                                  "\"naive\": null, \"utc\": null, \"txt\": null, \"span\": null},"));
  }

  // A date column of the engine reads as its date alone.
  void dates_are_written_as_dates() {
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    // In a file with one column an empty line is a null value, not a line to skip, so the table
    // has three rows. The expected CSV below keeps that empty line for the same reason.
    auto base = eng.register_frame(con, *DataFrame::read_csv_text("t\n2024-01-02 00:00:00\n\n1999-12-31 00:00:00\n"));
    // The label and position columns are carried over by hand because the new table is built from
    // a plain SELECT, and a frame's table needs them for its row order. Only the cast column d
    // appears in the output.
    auto f = DataFrame::from_table(eng.create_table_as(
        con, eng.new_table_name("d"),
        QStringLiteral("SELECT %1, %2, CAST(t AS DATE) AS d FROM %3").arg(LABEL_COL, POS_COL, base->quoted_name())));
    const QString csv = dir_ + "/dates.csv", json = dir_ + "/dates.json";
    Exporter::write_csv(*f, csv);
    Exporter::write_json(*f, json);
    QCOMPARE(file_bytes(csv), QByteArray("d\n2024-01-02\n\n1999-12-31\n"));
    QCOMPARE(file_bytes(json), QByteArray("[\n{\"d\": \"2024-01-02\"},\n{\"d\": null},\n{\"d\": \"1999-12-31\"}\n]\n"));
  }

  void json_text_form() {
    const QString p = dir_ + "/small.json";
    Exporter::write_json(*DataFrame::read_csv_text("b,a\nx,1.0\n,2\n"), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Column a holds 1.0 and 2, so it is read as floats and both values are written with a decimal
    // part. The keys follow the column order, not the alphabet, and the last object has no comma.
    QCOMPARE(f.readAll(), QByteArray("[\n{\"b\": \"x\", \"a\": 1.0},\n{\"b\": null, \"a\": 2.0}\n]\n"));
  }

  // A text's quote, backslash and control characters are escaped as json.dumps writes them, and read back as they were.
  void json_text_escapes_read_back() {
    Column c(QStringLiteral("t"), DType::OBJECT);
    const QString text = QString::fromUtf8("q\"b\\s\nn\rr\tt\bb\ff\x01 \xC3\xA9");
    c.append_text(text);
    const QString p = dir_ + "/escapes.json";
    std::vector<Column> cols;
    cols.push_back(std::move(c));
    Exporter::write_json(*DataFrame::from_columns(std::move(cols)), p);
    QCOMPARE(file_bytes(p), QByteArray("[\n{\"t\": \"q\\\"b\\\\s\\nn\\rr\\tt\\bb\\ff\\u0001 \xC3\xA9\"}\n]\n"));
    auto back = read_back(p);
    QCOMPARE(back->value_text(0, 0), text);
  }

  // Big integers, timestamps and nulls read back exactly from every format (xlsx keeps big integers as text).
  void edge_values_read_back_exactly_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "edge.csv";
    QTest::newRow("json") << "edge.json";
    QTest::newRow("parquet") << "edge.parquet";
    QTest::newRow("xlsx") << "edge.xlsx";
  }
  void edge_values_read_back_exactly() {
    QFETCH(QString, name);
    auto mem = edge_frame();
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    const auto registered = eng.register_frame(con, *mem);
    auto eb = DataFrame::from_table(registered);
    auto stored = DataFrame::from_table(StepRunner::store(con, registered, eng.new_table_name(QStringLiteral("t"))));
    // Three sources of the same values: in memory, a registered table and a stored version. Exact
    // integers must survive each of them, so a conversion through double on any one path fails the
    // test.
    for (const auto& f : {mem, eb->select_columns(mem->columns()), stored}) {
      const QString p = dir_ + "/" + name;
      const QStringList warnings = export_to(*f, p);
      auto back = read_back(p);
      QCOMPARE(back->columns(), mem->columns());
      QCOMPARE(back->row_count(), mem->row_count());
      for (qint64 r = 0; r < mem->row_count(); ++r)
        for (int c = 0; c < mem->column_count(); ++c) {
          QCOMPARE(back->is_null(r, c), mem->is_null(r, c));
          if (mem->is_null(r, c)) continue;
          QString got = back->value_text(r, c);
          QString want = mem->value_text(r, c);
          // Column 1 is the time. The T becomes a space and trailing zeros go, but only while
          // there is a decimal point, so 03:04:05.123000 becomes 03:04:05.123 and 00:00:00 keeps
          // its zeros. A point left at the end is dropped as well.
          if (c == 1) {  // text forms of a time differ by format: compare the instant's fields
            got.replace('T', ' ');
            while (got.endsWith('0') && got.contains('.')) got.chop(1);
            if (got.endsWith('.')) got.chop(1);
            while (want.endsWith('0') && want.contains('.')) want.chop(1);
            if (want.endsWith('.')) want.chop(1);
          }
          QCOMPARE(got, want);
        }
      // In a spreadsheet the large integers become text, so its first column is not checked for
      // int64. The other formats must keep the type and give no warning.
      if (name.endsWith("xlsx")) {
        QVERIFY2(warnings.join('\n').contains("beyond 2^53 were written as text"), qPrintable(warnings.join('\n')));
      } else {
        QVERIFY(warnings.isEmpty());
        QCOMPARE(back->dtype_names().first(), QStringLiteral("int64"));
      }
    }
  }

  // A zoned time is an instant: JSON carries it in UTC with its offset, never as a bare local-looking text.
  void json_zoned_times_carry_their_offset() {
    // The stored count is the UTC instant and the zone only says how to show it. The value is
    // 03:04:05 in UTC and 04:04:05 in Oslo in January; the file is expected to carry the UTC form
    // with +00:00.
    Column t("t", DType::DATETIME, "Europe/Oslo");
    t.append_int(1704164645 * NS_PER_S);
    std::vector<Column> cols;
    cols.push_back(std::move(t));
    const QString p = dir_ + "/zoned.json";
    Exporter::write_json(*DataFrame::from_columns(std::move(cols)), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[\n{\"t\": \"2024-01-02T03:04:05+00:00\"}\n]\n"));
  }

  // NaN and infinite values are kept as text (JSON has no numbers for them), apart from a missing value.
  void json_keeps_infinite_values() {
    Column x("x", DType::FLOAT64);
    // NaN is appended as a value and the null separately, so the output must tell them apart: the
    // text "nan" for the fourth row and null for the fifth.
    for (double d : {1.5, double(INFINITY), -double(INFINITY), double(NAN)}) x.append_double(d);
    x.append_null();
    std::vector<Column> cols;
    cols.push_back(std::move(x));
    const QString p = dir_ + "/inf.json";
    Exporter::write_json(*DataFrame::from_columns(std::move(cols)), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(),
             QByteArray("[\n{\"x\": 1.5},\n{\"x\": \"inf\"},\n{\"x\": \"-inf\"},\n{\"x\": \"nan\"},\n{\"x\": "
                        "null}\n]\n"));
  }

  // Every cell of the sheet reads back as written, from an in-memory and an engine-backed frame, for a few
  // rows and for many rows crossing the writer's batches and chunks; the header row carries the names.
  void xlsx_cells_read_back_exactly_data() {
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("engine");
    // 0 rows leaves only the header, 3 is a small sheet, 14 is one full pass through the text
    // patterns, and 70,001 crosses the writer's batches.
    for (qint64 rows : {qint64(0), qint64(3), qint64(14), qint64(70001)})
      for (bool engine : {false, true})
        QTest::newRow(qPrintable(QString("%1 rows%2").arg(rows).arg(engine ? ", engine" : ""))) << rows << engine;
  }
  void xlsx_cells_read_back_exactly() {
    QFETCH(qint64, rows);
    QFETCH(bool, engine);
    const DataFramePtr mem = xlsx_cases_frame(rows);
    DataFramePtr frame = mem;
    if (engine) {
      auto& eng = Engine::instance();
      frame = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem))->select_columns(mem->columns());
      // Guards the engine variant: if selecting columns gave back an in-memory frame, both
      // variants would test the same path.
      QVERIFY(frame->is_engine_backed());
    }
    const QString p = dir_ + "/cases.xlsx";
    const QStringList warnings = XlsxExport::write_xlsx(*frame, p);
    // The patterns behind the four warnings are all present from 14 rows on: a time finer than a
    // millisecond and a NaN first occur in row 3, but the over-long texts only in rows 10 and 11.
    if (rows >= 14) {
      const QString all = warnings.join('\n');
      QVERIFY2(all.contains("A text in column 'txt' was cut to 32767 characters"), qPrintable(all));
      QVERIFY2(all.contains("beyond 2^53"), qPrintable(all));
      QVERIFY2(all.contains("finer than a millisecond"), qPrintable(all));
      QVERIFY2(all.contains("NaN and infinite values in column 'f64' were written as text"), qPrintable(all));
    }
    const XlsxCells book(p);
    QCOMPARE(book.sheet_names(), QStringList{"data"});
    const auto& grid = book.sheet("data");
    QCOMPARE(grid.size(), rows + 1);
    for (int c = 0; c < mem->column_count(); ++c) QCOMPARE(grid[0].value(c).value, QVariant(mem->column_name(c)));
    for (qint64 r = 0; r < rows; ++r) {
      const auto& row = grid[r + 1];
      for (int c = 0; c < mem->column_count(); ++c) {
        const QVariant want = xlsx_expected(mem->column(c), r);
        // A row may hold fewer cells than the table has columns when its last ones are empty, so a
        // missing cell counts as an empty value. The type is compared too, because QVariant can
        // call values of different number types equal, such as true and 1.0.
        const QVariant got = c < row.size() ? row[c].value : QVariant();
        if (got != want || got.typeId() != want.typeId())
          QFAIL(qPrintable(QString("row %1, column %2: got %3 (%4), want %5 (%6)")
                               .arg(r)
                               .arg(mem->column_name(c))
                               .arg(got.toString().left(60), got.typeName() ? got.typeName() : "empty")
                               .arg(want.toString().left(60), want.typeName() ? want.typeName() : "empty")));
      }
    }
    // The typed reader sees the same table: names, row count, dates as times.
    if (rows > 0) {
      const auto typed = XlsxReader::read_frame(p);
      QCOMPARE(typed->columns(), mem->columns());
      QCOMPARE(typed->row_count(), rows);
      QCOMPARE(typed->dtype_name(4), QStringLiteral("datetime64[ns]"));
      QCOMPARE(typed->value_text(0, 4), mem->value_text(0, 4));
    }
  }

  // Exact decimals are spreadsheet numbers where a double keeps every digit (15 significant digits), text with a
  // warning where it would not; in memory and engine-backed alike.
  void xlsx_writes_exact_decimals_as_numbers_where_they_fit_data() {
    QTest::addColumn<bool>("engine");
    QTest::newRow("in memory") << false;
    QTest::newRow("engine") << true;
  }
  void xlsx_writes_exact_decimals_as_numbers_where_they_fit() {
    QFETCH(bool, engine);
    Column amount("amount", DType::OBJECT);
    amount.set_exact_decimal(true);
    // Trailing zeros do not count as significant digits: 123456789012345.0000 has 15 and becomes a
    // number, while 1234567890123456.2500 has 18 and stays text, zeros included. One such value is
    // enough for the column's single warning.
    for (const char* t : {"12.3400", "-0.5000", "123456789012345.0000", "1234567890123456.2500"})
      amount.append_text(std::string_view(t));
    amount.append_null();
    DataFramePtr frame = DataFrame::from_columns({amount});
    if (engine) {
      auto& eng = Engine::instance();
      frame = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *frame))->select_columns({"amount"});
      QVERIFY(frame->is_engine_backed());
      // Registering the frame must keep the exact-decimal mark. Without it the column would be
      // plain text in the engine and the numbers below would come back as strings.
      QVERIFY(frame->column_exact_decimal(0));
    }
    const QString p = dir_ + "/decimals.xlsx";
    const QStringList warnings = XlsxExport::write_xlsx(*frame, p);
    QCOMPARE(warnings, QStringList{"Decimals in column 'amount' of more than 15 significant digits were written as "
                                   "text to keep them exact"});
    const XlsxCells book(p);
    const auto& grid = book.sheet("data");
    QVERIFY(grid.size() >= 5);  // the missing value's row holds no cell
    QCOMPARE(grid[1].value(0).value, QVariant(12.34));
    QCOMPARE(grid[2].value(0).value, QVariant(-0.5));
    QCOMPARE(grid[3].value(0).value, QVariant(123456789012345.0));
    QCOMPARE(grid[4].value(0).value, QVariant(QStringLiteral("1234567890123456.2500")));
    QVERIFY(!grid.value(5).value(0).value.isValid());
  }

  // Exact decimals are JSON numbers of every digit, so the file reopens with them as exact decimals of the same
  // digits; in memory and engine-backed alike.
  void json_writes_exact_decimals_as_numbers_data() {
    QTest::addColumn<bool>("engine");
    QTest::newRow("in memory") << false;
    QTest::newRow("engine") << true;
  }
  void json_writes_exact_decimals_as_numbers() {
    QFETCH(bool, engine);
    Column amount("amount", DType::OBJECT), id("id", DType::INT64);
    amount.set_exact_decimal(true);
    const QStringList digits{"12.34", "-0.50", "1234567890123456789012345.67", "0.00", "-98765432109876543.21"};
    for (const QString& t : digits) amount.append_text(t);
    amount.append_null();
    for (int i = 0; i < 6; ++i) id.append_int(i);
    DataFramePtr frame = DataFrame::from_columns({id, amount});
    if (engine) {
      auto& eng = Engine::instance();
      frame =
          DataFrame::from_table(eng.register_frame(eng.thread_connection(), *frame))->select_columns({"id", "amount"});
      QVERIFY(frame->is_engine_backed());
      QVERIFY(frame->column_exact_decimal(1));
    }
    const QString p = dir_ + "/decimals.json";
    Exporter::write_json(*frame, p);
    const QByteArray bytes = file_bytes(p);
    // Amount is the last column, so the closing brace right after the digits shows both that the
    // value is unquoted and that no digit was added or lost. -0.50 likewise keeps its final zero.
    QVERIFY2(bytes.contains("\"amount\": 1234567890123456789012345.67}"), bytes.constData());
    QVERIFY2(bytes.contains("\"amount\": -0.50}"), bytes.constData());
    QVERIFY2(bytes.contains("\"amount\": null}"), bytes.constData());
    const auto back = read_back(p);
    const int c = back->column_index("amount");
    QVERIFY(c >= 0);
    QCOMPARE(value_type_of(*back, c).decimal, true);
    for (int r = 0; r < digits.size(); ++r)
      QCOMPARE(exact_decimal_compare(back->value_text(r, c), digits[r]), std::optional<int>(0));
    QVERIFY(!back->iat(5, c).isValid() || back->iat(5, c).isNull());
  }

  void xlsx_keeps_fine_times_exact() {
    Column when("when", DType::DATETIME);
    // Nine fractional digits, of which a spreadsheet time would keep three. The value therefore
    // goes out as text with a warning, and all nine digits must be there on reading.
    when.append_int(1704164645 * NS_PER_S + 123456789);
    std::vector<Column> cols;
    cols.push_back(std::move(when));
    const QString p = dir_ + "/fine.xlsx";
    const QStringList warnings = XlsxExport::write_xlsx(*DataFrame::from_columns(std::move(cols)), p);
    QVERIFY2(warnings.join('\n').contains("finer than a millisecond"), qPrintable(warnings.join('\n')));
    QVERIFY(read_back(p)->value_text(0, 0).startsWith("2024-01-02 03:04:05.123456789"));
  }

  // One message per kind of bad destination, the same for every writer, naming the destination only.
  void bad_destinations_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("kind");
    for (const char* suffix : {".csv", ".json", ".parquet", ".xlsx"})
      for (const char* kind : {"folder", "missing folder", "read-only folder", "read-only file"})
        QTest::newRow(qPrintable(QString("%1 %2").arg(suffix, kind))) << suffix << kind;
  }
  void bad_destinations() {
    QFETCH(QString, suffix);
    QFETCH(QString, kind);
    const QString base = tavrix_test::temp_dir("dest");
    QString path, expected;
    if (kind == "folder") {
      path = base + "/out" + suffix;
      // Creates a folder at the very path the export is going to write to.
      QVERIFY(QDir().mkpath(path));
      expected = QString("Cannot save to %1: it is a folder.").arg(path);
    } else if (kind == "missing folder") {
      path = base + "/missing/out" + suffix;
      expected = QString("Cannot save to %1: the folder %2 does not exist.").arg(path, base + "/missing");
    } else if (kind == "read-only folder") {
      const QString ro = base + "/ro";
      QVERIFY(QDir().mkpath(ro));
      QVERIFY(::chmod(QFile::encodeName(ro).constData(), 0555) == 0);
      // Permission bits do not stop a user such as root, so the export would succeed and the case
      // could not be tested. Asking for write access after the chmod detects this and skips the
      // row.
      if (::access(QFile::encodeName(ro).constData(), W_OK) == 0)
        QSKIP("This user can write into a read-only folder (root)");
      path = ro + "/out" + suffix;
      expected = QString("Cannot save to %1: the folder %2 is read-only.").arg(path, ro);
    } else {
      // The folder stays writable here, and on POSIX systems a rename over a read-only file is
      // allowed there. The refusal therefore has to come from a check of the file itself.
      path = tavrix_test::write_file(base, "out" + suffix, "old");
      QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
      if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        QSKIP("This user can write a read-only file (root)");
      expected = QString("Cannot save to %1: the file is read-only.").arg(path);
    }
    QString message;
    try {
      export_to(*sample_frame(), path);
    } catch (const Error& e) {
      message = e.message();
    }
    // If nothing is thrown the message stays empty and this comparison fails. destination_problem
    // must give the same text without an export being tried, so a caller can ask in advance.
    QCOMPARE(message, expected);
    QCOMPARE(SafeWrite::destination_problem(path), expected);
    for (const auto& e : QDir(base).entryList(QDir::Files | QDir::Hidden)) QVERIFY2(!e.endsWith(".tmp"), qPrintable(e));
  }

  // Writing over an existing file keeps its permission bits.
  void rewrite_keeps_the_mode_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "mode.csv";
    QTest::newRow("json") << "mode.json";
    QTest::newRow("parquet") << "mode.parquet";
    QTest::newRow("xlsx") << "mode.xlsx";
  }
  void rewrite_keeps_the_mode() {
    QFETCH(QString, name);
    const QString p = dir_ + "/" + name;
    export_to(*sample_frame(), p);
    // Two different modes are tried because a writer that always used one fixed mode, or the
    // process's default, could match one of them by chance but not both.
    for (unsigned mode : {0600u, 0640u}) {
      QVERIFY(::chmod(QFile::encodeName(p).constData(), mode) == 0);
      export_to(*sample_frame(), p);
      QCOMPARE(mode_of(p), mode);
    }
  }

  // A full disk fails the export with the file and the reason, and keeps the file that was there.
  void full_disk_keeps_the_old_file_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "full.csv";
    QTest::newRow("json") << "full.json";
    QTest::newRow("parquet") << "full.parquet";
    QTest::newRow("xlsx") << "full.xlsx";
  }
  void full_disk_keeps_the_old_file() {
    QFETCH(QString, name);
    tavrix_test::FullDisk disk(tavrix_test::temp_dir("exports_full"));
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    auto& eng = Engine::instance();
    QByteArray csv = "id,name,at\n";
    for (int i = 0; i < 20000; ++i)
      csv += QByteArray::number(i) + ",name " + QByteArray::number(i) + ",2024-01-02 03:04:05\n";
    const QString src = tavrix_test::write_file(dir_, "full_src.csv", csv);
    const auto frame = DataFrame::from_table(
        FileReader::read(eng.thread_connection(), src, eng.new_table_name(QStringLiteral("t")), {}).table);
    const QString p = disk.folder() + "/" + name;
    const QByteArray old = "the earlier export\n";
    QFile f(p);
    // The earlier file is written and closed before the disk is filled, so its buffered bytes
    // reach the disk while there is still room. The source table is loaded from dir_, away from
    // the small disk.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    f.close();
    QVERIFY(disk.fill());
    // The engine's CSV writer stops on the full disk and leaves the export to the batched writer.
    if (name.endsWith(".csv")) QVERIFY(!Exporter::write_csv_with_engine(*frame, p));
    QString message;
    try {
      export_to(*frame, p);
    } catch (const Error& e) {
      message = e.message();
    }
    disk.free_up();
    QVERIFY2(message.startsWith(QStringLiteral("Cannot save to %1: ").arg(p)), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("No space left on device")), qPrintable(message));
    QCOMPARE(file_bytes(p), old);
    // Hidden files are listed as well, so a temporary file left by the failed export would show up
    // beside the old one.
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
  }

  void failure_leaves_no_file() {
    auto f = sample_frame();
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_parquet(*f, "/nonexistent-dir/x.parquet"));
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_json(*f, "/nonexistent-dir/x.json"));
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_csv(*f, "/nonexistent-dir/x.csv"));
    // The exports above aim at a folder that does not exist, and dir_ is where earlier tests
    // wrote. The search for .tmp files therefore also covers what those exports left behind.
    QDir d(dir_);
    for (const auto& e : d.entryList(QDir::Files | QDir::Hidden)) QVERIFY2(!e.endsWith(".tmp"), qPrintable(e));
  }

  // Rows keep their worksheet order in every format, whether a scan of the table gives that order (a load, a
  // sorted version) or another one (a view of the sorted rows in source order); enough rows for many batches
  // and row groups.
  void exports_keep_the_row_order_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "order.csv";
    QTest::newRow("json") << "order.json";
    QTest::newRow("parquet") << "order.parquet";
  }
  void exports_keep_the_row_order() {
    QFETCH(QString, name);
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    QByteArray csv = "id,k\n";
    // 7919 shares no factor with 1000, so k runs through all 1000 values in mixed order (0, 919,
    // 838 and so on) and each occurs 300 times. Sorting by k moves rows far and leaves many ties,
    // while id still identifies every row.
    for (qint64 i = 0; i < 300000; ++i) csv += QByteArray::number(i) + ',' + QByteArray::number(i * 7919 % 1000) + '\n';
    const QString src = tavrix_test::write_file(dir_, "order_src.csv", csv);
    auto table_name = [&] { return eng.new_table_name(QStringLiteral("t")); };
    const Step sort(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"k"}},
                                               {StepParam::ASCENDING_LIST, QVariantList{false}}});
    auto loaded = FileReader::read(con, src, table_name(), {}).table;
    auto sorted = StepRunner::run(con, loaded, sort, table_name());
    auto by_id = eng.create_view_as(con, table_name(),
                                    QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(sorted->quoted_name()), sorted);
    // Makes sure the three tables really cover both routes: two whose scan already gives the
    // positions in order, and one view whose rows come in another order and must be put in order
    // while writing.
    QVERIFY(loaded->scans_in_position_order() && sorted->scans_in_position_order());
    QVERIFY(!by_id->scans_in_position_order());
    for (const auto& t : {loaded, sorted, by_id}) {
      const QString p = dir_ + "/" + name;
      export_to(*DataFrame::from_table(t), p);
      // The file's n-th row, as the reader numbers it, is the table's row at position n.
      auto back = FileReader::read(con, p, table_name(), {}).table;
      QCOMPARE(back->row_count(), qint64(300000));
      // Joins the file's rows to the table's rows on position and id together. Positions are
      // unique, so 300,000 matches mean that every row is in its place; one swapped pair would
      // lower the count by two.
      QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM %1 b JOIN %2 t ON t.__tvx_pos = b.__tvx_pos AND "
                                            "t.id = b.id")
                                 .arg(back->quoted_name(), t->quoted_name())),
               qint64(300000));
    }
  }

  // A parquet file holds row groups of about the engine's size, in order, whether the engine writes on many
  // threads (the table's own row groups, some short after a load in small parts) or on one: never a row group
  // per vector.
  void parquet_row_groups_data() {
    QTest::addColumn<int>("threads");  // 0: the engine's own
    QTest::newRow("many threads") << 0;
    QTest::newRow("one thread") << 1;
  }
  void parquet_row_groups() {
    QFETCH(int, threads);
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    QByteArray csv = "id,k,note\n";
    for (qint64 i = 0; i < 400000; ++i)
      csv += QByteArray::number(i) + ',' + QByteArray::number(i % 97) + ",note " + QByteArray::number(i * 31) + '\n';
    const QString src = tavrix_test::write_file(dir_, "groups_src.csv", csv);
    auto loaded = FileReader::read(con, src, eng.new_table_name(QStringLiteral("t")), {}).table;
    // The thread count is read first and put back on both the normal and the failing path, because
    // the setting outlives this test and would slow or change the ones that use the engine later.
    const qint64 before = con.query_int(QStringLiteral("SELECT current_setting('threads')::BIGINT"));
    if (threads) con.execute(QStringLiteral("SET threads = %1").arg(threads));
    const QString p = dir_ + "/groups.parquet";
    try {
      Exporter::write_parquet(*DataFrame::from_table(loaded), p);
    } catch (...) {
      con.execute(QStringLiteral("SET threads = %1").arg(before));
      throw;
    }
    con.execute(QStringLiteral("SET threads = %1").arg(before));
    // parquet_metadata gives one row per column in each row group. Keeping column 0 leaves one row
    // per group; otherwise both the count and the sum of rows would be multiplied by the number of
    // columns.
    const QString meta = QStringLiteral("FROM parquet_metadata(%1) WHERE column_id = 0").arg(quote_literal(p));
    const qint64 groups = con.query_int(QStringLiteral("SELECT count(*) ") + meta);
    // With DuckDB's usual row group of 122,880 rows, 400,000 rows need at least four groups, and
    // up to six leaves room for a few short ones. One group per 2,048-row vector would give 196.
    QVERIFY2(groups >= 4 && groups <= 6, qPrintable(QString::number(groups)));
    QCOMPARE(con.query_int(QStringLiteral("SELECT sum(row_group_num_rows) ") + meta), qint64(400000));
    auto back = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {}).table;
    // Counts the rows out of place, so 0 is the good result. The source gave row n the id n and k
    // = n % 97, which lets the file be checked without joining it to the loaded table.
    QCOMPARE(
        con.query_int(
            QStringLiteral("SELECT count(*) FROM %1 WHERE id <> __tvx_pos OR k <> id % 97").arg(back->quoted_name())),
        qint64(0));
  }
};

// Supplies a main function with a core application only, so no display is needed. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
