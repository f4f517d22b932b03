// Files as real exports write them: deep JSON, byte-order marks, mixed line ends, huge fields and duplicate
// headers. Each case is generated, read through the file reader, and checked cell by cell against the
// source, with the warnings' text.
#include <QtTest>

#include <QElapsedTimer>
#include <QStringEncoder>

#include "support/polluted_files.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

using tavrix_test::write_file;

ReadOutcome read_file(const QString& path, const SampleSpec& spec = {}) {
  auto& eng = Engine::instance();
  return FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), spec);
}

// Every cell as text, row by row.
QList<QStringList> cells(const DataFramePtr& f) {
  QList<QStringList> out;
  for (qint64 r = 0; r < f->row_count(); ++r) {
    QStringList row;
    for (int c = 0; c < f->column_count(); ++c) row << f->value_text(r, c);
    out << row;
  }
  return out;
}

// The message of the error that reading path throws ("" when it reads).
QString failure_of(const QString& path, QString* details = nullptr) {
  try {
    read_file(path);
  } catch (const Error& e) {
    if (details) *details = e.details();
    return e.message();
  }
  return {};
}

// A record whose "n" nests objects so that the whole file (array, record, objects) is `depth` levels deep.
QByteArray nested_json(int depth, QByteArray* value) {
  QByteArray open, close;
  for (int i = 0; i < depth - 2; ++i) {
    open += "{\"a\":";
    close += "}";
  }
  *value = open + "1" + close;
  return "[{\"k\": 7, \"n\": " + *value + "}]";
}

}  // namespace

class TestMessyInput : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("messy")); }

  // A first line's fields as the first-lines checks split it: quotes open a field only at its start, a stray quote
  // makes the line unclean and stays text, a separator of two characters splits as one.
  void first_line_fields_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("delim");
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<bool>("clean");
    using L = QList<QByteArray>;
    QTest::newRow("plain") << QByteArray("a,bc,def") << QByteArray(",") << L{"a", "bc", "def"} << true;
    QTest::newRow("empty fields") << QByteArray(",x,,") << QByteArray(",") << L{"", "x", "", ""} << true;
    QTest::newRow("no separator") << QByteArray("one value") << QByteArray(";") << L{"one value"} << true;
    QTest::newRow("quoted separator") << QByteArray("1,\"a,b\",2") << QByteArray(",") << L{"1", "a,b", "2"} << true;
    QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\",x") << QByteArray(",") << L{"say \"hi\"", "x"}
                                   << true;
    QTest::newRow("stray quote in a field")
        << QByteArray("12\" pipe,3") << QByteArray(",") << L{"12\" pipe", "3"} << false;
    QTest::newRow("two-character separator") << QByteArray("a||b|c||") << QByteArray("||") << L{"a", "b|c", ""} << true;
    QTest::newRow("dump null") << QByteArray("1;\\N;x") << QByteArray(";") << L{"1", "\\N", "x"} << true;
  }
  void first_line_fields() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, delim);
    QFETCH(QList<QByteArray>, fields);
    QFETCH(bool, clean);
    bool ok = false;
    QCOMPARE(split_fields(line, delim, '"', &ok), fields);
    QCOMPARE(ok, clean);
  }

  // Depth is checked by a streaming scan before the engine reads the file: deep files fail at once with
  // the limit named, and files within it load with their nested values as JSON text.
  void json_depth_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("loads");
    QTest::newRow("10") << 10 << true;
    QTest::newRow("64") << 64 << true;
    QTest::newRow("65") << 65 << false;
    QTest::newRow("10,000") << 10000 << false;
  }
  void json_depth() {
    QFETCH(int, depth);
    QFETCH(bool, loads);
    QByteArray value;
    const QString p = write_file(dir_, QStringLiteral("deep_%1.json").arg(depth), nested_json(depth, &value));
    QElapsedTimer clock;
    clock.start();
    if (loads) {
      auto f = DataFrame::from_table(read_file(p).table);
      QCOMPARE(f->columns(), (QStringList{"k", "n"}));
      QCOMPARE(cells(f), (QList<QStringList>{{"7", QString::fromUtf8(value)}}));
    } else {
      QCOMPARE(failure_of(p), QStringLiteral("Cannot read %1: the JSON is nested deeper than 64 levels").arg(p));
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  }

  // Text with a byte-order mark is transcoded to UTF-8 while reading, and the warning says from what.
  void byte_order_marks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("encoding_name");
    for (const QString& ext : QStringList{"csv", "json"}) {
      QTest::addRow("UTF-16 LE %s", qPrintable(ext)) << "u16le." + ext << int(QStringConverter::Utf16LE) << "UTF-16 LE";
      QTest::addRow("UTF-16 BE %s", qPrintable(ext)) << "u16be." + ext << int(QStringConverter::Utf16BE) << "UTF-16 BE";
      QTest::addRow("UTF-32 LE %s", qPrintable(ext)) << "u32le." + ext << int(QStringConverter::Utf32LE) << "UTF-32 LE";
      QTest::addRow("UTF-32 BE %s", qPrintable(ext)) << "u32be." + ext << int(QStringConverter::Utf32BE) << "UTF-32 BE";
    }
  }
  void byte_order_marks() {
    QFETCH(QString, name);
    QFETCH(int, encoding);
    QFETCH(QString, encoding_name);
    const QList<QStringList> rows{{QString::fromUtf8("Zürich"), "1"},
                                  {QString::fromUtf8("東京"), "2"},
                                  {QString::fromUtf8("smile 😀, \"quoted\""), "3"}};
    QString text;
    if (name.endsWith(QLatin1String(".csv"))) {
      text = QStringLiteral("city,n\r\n");
      for (const auto& r : rows) text += "\"" + QString(r[0]).replace("\"", "\"\"") + "\"," + r[1] + "\r\n";
    } else {
      QStringList records;
      for (const auto& r : rows)
        records << "{\"city\": \"" + QString(r[0]).replace("\"", "\\\"") + "\", \"n\": " + r[1] + "}";
      text = "[" + records.join(", ") + "]";
    }
    QStringEncoder encode(static_cast<QStringConverter::Encoding>(encoding), QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encode(text);
    QVERIFY(!encode.hasError());
    const QString p = write_file(dir_, name, bytes);
    const ReadOutcome out = read_file(p);
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), (QStringList{"city", "n"}));
    QCOMPARE(f->dtype_names(), (QStringList{"object", "int64"}));
    QCOMPARE(cells(f), rows);
    QCOMPARE(out.warning, QStringLiteral("%1: the text was converted from %2 to UTF-8 (the file starts with its "
                                         "byte-order mark).")
                              .arg(name, encoding_name));
  }

  // Mixed CR, LF and CRLF line ends: every row loads; line ends inside quoted fields stay as written.
  void mixed_line_ends_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> plain{{"1", "x"}, {"2", "y"}, {"3", "z"}, {"4", "w"}};
    QTest::newRow("CRLF, LF, CR") << QByteArray("a,b\r\n1,x\n2,y\r3,z\r\n4,w\n") << plain;
    QTest::newRow("CR first") << QByteArray("a,b\r1,x\r2,y\n3,z\r\n4,w") << plain;
    QTest::newRow("LF first, CR last") << QByteArray("a,b\n1,x\n2,y\n3,z\r4,w\r") << plain;
    QTest::newRow("line ends in quotes") << QByteArray("a,b\r\n1,\"p\nq\"\r2,\"r\r\ns\"\n3,z\r\n")
                                         << QList<QStringList>{{"1", "p\nq"}, {"2", "r\r\ns"}, {"3", "z"}};
  }
  void mixed_line_ends() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    const ReadOutcome out = read_file(write_file(dir_, QStringLiteral("mixed.csv"), bytes));
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), (QStringList{"a", "b"}));
    QCOMPARE(cells(f), rows);
    QCOMPARE(out.warning, QString());
  }

  // A long field loads exactly, within the engine's default line limit or beyond it; a line beyond 64 MB is
  // refused naming the line, never its content.
  void huge_field_loads_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("just under the engine's line limit") << QByteArray(delimited::ENGINE_LINE_BYTES - 10, 'x');
    QTest::newRow("5 MB") << QByteArray(5 * 1024 * 1024, 'x');
    // Each line is short; the quoted record is longer than the engine's limit.
    QTest::newRow("3 MB in quotes over many lines")
        << "\"" + QByteArray("a line of the note\n").repeated(160000) + "\"";
  }
  void huge_field_loads() {
    QFETCH(QByteArray, field);
    const ReadOutcome out =
        read_file(write_file(dir_, QStringLiteral("field.csv"), "id,text\n1," + field + "\n2,short\n"));
    if (field.startsWith('"')) field = field.mid(1, field.size() - 2);
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), (QStringList{"id", "text"}));
    QCOMPARE(cells(f), (QList<QStringList>{{"1", QString::fromLatin1(field)}, {"2", "short"}}));
    QCOMPARE(out.warning, QString());
  }
  // The rows that decide the types span several megabytes: the sniff reads them all (a fraction far into them
  // makes its column float), and the file loads with no word.
  void types_from_rows_megabytes_deep() {
    QByteArray bytes("id,qty,note\n");
    const QByteArray pad(250, 'p');
    for (int i = 0; i < 20000; ++i)
      bytes +=
          QByteArray::number(i) + ',' + (i == 18000 ? QByteArray("2.5") : QByteArray::number(i % 7)) + ',' + pad + '\n';
    QVERIFY(bytes.size() > 2 * SMALL_BUFFER_BYTES);
    const QString path = write_file(dir_, QStringLiteral("deep.csv"), bytes);
    const CsvDialect dialect(Engine::instance().thread_connection(), path, QString(), false, QuoteMarks{false, false});
    QCOMPARE(dialect.sniff.types, (QStringList{"BIGINT", "DOUBLE", "VARCHAR"}));
    const ReadOutcome out = read_file(path);
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "float64", "object"}));
    QCOMPARE(f->row_count(), 20000);
    QCOMPARE(f->value_text(18000, 1), QStringLiteral("2.5"));
    QCOMPARE(f->value_text(17999, 1), QStringLiteral("2.0"));
    QCOMPARE(out.warning, QString());
  }
  void too_long_line_is_refused() {
    QByteArray bytes = "id,text\n1,short\n2,";
    bytes += QByteArray(100 * 1024 * 1024, 'x');
    bytes += "\n3,end\n";
    const QString p = write_file(dir_, QStringLiteral("field100.csv"), bytes);
    bytes.clear();
    QString details;
    const QString m = failure_of(p, &details);
    QFile::remove(p);
    QCOMPARE(m, QStringLiteral("Cannot read %1: line 3 is longer than 64 MB").arg(p));
    QVERIFY2(!details.contains(QLatin1String("xxxx")), qPrintable(details.left(300)));
  }

  // A long file is scanned for its line lengths in parts side by side: a line beyond 64 MB that begins deep
  // inside one part and ends several parts later is refused with its own line number.
  void too_long_line_deep_in_the_file_is_refused() {
    const QString p = QDir(dir_).filePath(QStringLiteral("deep100.csv"));
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("id,text\n");
    QByteArray block;
    constexpr int ROWS = 3000000;
    for (int i = 0; i < ROWS; ++i) block += QByteArray::number(i) + ",short\n";
    f.write(block);
    block = QByteArray(65 * 1024 * 1024, 'x');
    f.write(QByteArray::number(ROWS) + ",");
    f.write(block);
    block.clear();
    f.write("\n1,end\n");
    f.close();
    const QString m = failure_of(p);
    QFile::remove(p);
    QCOMPARE(m, QStringLiteral("Cannot read %1: line %2 is longer than 64 MB").arg(p).arg(ROWS + 2));
  }

  // Header names the engine replaces (repeated or empty) are read as it names them, and the warning names
  // each replaced column.
  void duplicate_headers_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("warning");
    QTest::newRow("repeated") << QByteArray("a,a,b") << QStringList{"a", "a_1", "b"}
                              << "dup.csv: the header names \"a\" more than once: column 2 was named \"a_1\".";
    QTest::newRow("repeated thrice")
        << QByteArray("a,b,a,a") << QStringList{"a", "b", "a_1", "a_2"}
        << "dup.csv: the header names \"a\" more than once: column 3 was named \"a_1\", column 4 \"a_2\".";
    QTest::newRow("empty") << QByteArray("a,,c") << QStringList{"a", "Unnamed: 1", "c"}
                           << "dup.csv: column 2 has no name in the header and was named \"Unnamed: 1\".";
    QTest::newRow("plain") << QByteArray("a,a_1,b") << QStringList{"a", "a_1", "b"} << QString();
  }
  void duplicate_headers() {
    QFETCH(QByteArray, header);
    QFETCH(QStringList, columns);
    QFETCH(QString, warning);
    QByteArray bytes = header + "\n";
    QList<QStringList> rows;
    for (int r = 0; r < 3; ++r) {
      QStringList row;
      for (int c = 0; c < columns.size(); ++c) row << QStringLiteral("v%1_%2").arg(r).arg(c);
      rows << row;
      bytes += row.join(QLatin1Char(',')).toUtf8() + "\n";
    }
    const ReadOutcome out = read_file(write_file(dir_, QStringLiteral("dup.csv"), bytes));
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), columns);
    QCOMPARE(cells(f), rows);
    QCOMPARE(out.warning, warning);
  }

  // Polluted exports, one per kind of fault: every loaded cell and the warning that says what was repaired.
  void polluted_files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");  // cells joined with '|'
    QTest::addColumn<QString>("warning");
    for (const auto& p : tavrix_test::polluted_files())
      QTest::newRow(p.tag) << p.bytes << p.columns << p.rows << p.warning;
  }
  void polluted_files() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    ReadOutcome out;
    try {
      out = read_file(write_file(dir_, QStringLiteral("polluted.csv"), bytes));
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), columns);
    QStringList joined;
    for (const auto& r : cells(f)) joined << r.join(QLatin1Char('|'));
    QCOMPARE(joined, rows);
    QCOMPARE(out.warning, warning);
  }

  // A row that breaks the quoting beyond the sniffed rows is rewritten when the read meets it.
  void stray_quote_beyond_the_sniffed_rows() {
    QByteArray bytes = "id,desc\n";
    for (int i = 0; i < 25000; ++i) bytes += QByteArray::number(i) + ",\"a, b\"\n";
    bytes += "25000,\"\"x, y\"\n25001,\"a, b\"\n";
    ReadOutcome out;
    try {
      out = read_file(write_file(dir_, QStringLiteral("late_quote.csv"), bytes));
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), (QStringList{"id", "desc"}));
    QCOMPARE(f->row_count(), qint64(25002));
    QCOMPARE(f->value_text(0, 1), QStringLiteral("a, b"));
    QCOMPARE(f->value_text(25000, 1), QStringLiteral("\"x, y"));
    QCOMPARE(f->value_text(25001, 1), QStringLiteral("a, b"));
    QCOMPARE(out.warning, QStringLiteral("late_quote.csv: 1 row could not be read exactly under the file's quoting: "
                                         "line 25002; its fields were kept as read."));
  }

  // A wide file loads with every cell exact. Its number checks are one aggregate per column, which must not
  // cost memory per pair of columns (10,000 columns of numbers once took more than 10 GB).
  void wide_file() {
    const int width = 10000;
    QStringList header;
    QList<QStringList> rows(3);
    for (int c = 0; c < width; ++c) {
      header << QStringLiteral("c%1").arg(c);
      for (int r = 0; r < 3; ++r)
        rows[r] << (c % 3 == 0   ? QString::number(r * width + c)
                    : c % 3 == 1 ? QStringLiteral("%1.5").arg(c)
                                 : QStringLiteral("t%1_%2").arg(r).arg(c));
    }
    QByteArray bytes = header.join(QLatin1Char(',')).toUtf8() + "\n";
    for (const auto& r : rows) bytes += r.join(QLatin1Char(',')).toUtf8() + "\n";
    const QString p = write_file(dir_, QStringLiteral("wide.csv"), bytes);
    const ReadOutcome out = read_file(p);
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), header);
    QCOMPARE(f->dtype_name(0), QStringLiteral("int64"));
    QCOMPARE(f->dtype_name(1), QStringLiteral("float64"));
    QCOMPARE(f->dtype_name(2), QStringLiteral("object"));
    QList<QStringList> got = cells(f);
    for (auto& r : got)
      for (int c = 1; c < width; c += 3) r[c] = QString::number(r[c].toDouble(), 'f', 1);
    QCOMPARE(got, rows);
    QCOMPARE(out.warning, QString());
  }

  // One fraction among 2,000,000 whole numbers, wherever it sits and however the rows are sampled: the
  // column comes out floating and no value is rounded (checked in the engine against each row's position).
  void one_fraction_in_an_integer_column_data() {
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("technique");
    QTest::addColumn<qint64>("size");
    const qint64 rows = 2000000;
    for (const qint64 at : {qint64(0), rows / 2, rows - 1}) {
      QTest::addRow("at %lld, all", at) << at << int(SamplingTechnique::ALL) << qint64(0);
      QTest::addRow("at %lld, random of all", at) << at << int(SamplingTechnique::RANDOM) << rows;
    }
    QTest::addRow("at 0, top 10") << qint64(0) << int(SamplingTechnique::TOP) << qint64(10);
    QTest::addRow("at end, bottom 10") << rows - 1 << int(SamplingTechnique::BOTTOM) << qint64(10);
  }
  void one_fraction_in_an_integer_column() {
    QFETCH(qint64, at);
    QFETCH(int, technique);
    QFETCH(qint64, size);
    const qint64 rows = 2000000;
    const QString p = dir_ + QStringLiteral("/fraction_%1.csv").arg(at);
    if (!QFile::exists(p)) {
      QByteArray bytes = "n,t\n";
      bytes.reserve(rows * 12);
      for (qint64 i = 0; i < rows; ++i) bytes += (i == at ? QByteArray("2.5") : QByteArray::number(i)) + ",x\n";
      write_file(dir_, QFileInfo(p).fileName(), bytes);
    }
    SampleSpec spec;
    spec.technique = static_cast<SamplingTechnique>(technique);
    if (size > 0) spec.sample_size = size;
    const ReadOutcome out = read_file(p, spec);
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->dtype_names(), (QStringList{"float64", "object"}));
    const qint64 expected_rows = size > 0 ? size : rows;
    QCOMPARE(f->row_count(), expected_rows);
    // The label is the source position, so every cell is known from it.
    auto& con = Engine::instance().thread_connection();
    const qint64 wrong = con.query_int(
        QStringLiteral("SELECT count(*) FROM %1 WHERE n IS DISTINCT FROM (CASE WHEN __tvx_label = %2 THEN 2.5 "
                       "ELSE __tvx_label::DOUBLE END) OR t IS DISTINCT FROM 'x'")
            .arg(out.table->quoted_name())
            .arg(at));
    QCOMPARE(wrong, qint64(0));
    QCOMPARE(out.warning, QString());
  }
};

QTEST_GUILESS_MAIN(TestMessyInput)
#include "tst_messy_input.moc"
