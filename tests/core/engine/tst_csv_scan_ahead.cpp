// The dialect's first whole-file scan, started before the text check, which takes its line scan from the scan's
// reading of the file: the same line scan as a reading of its own, in parts cut elsewhere. The scan is taken where
// the check gives the engine the file itself, and left where it gives a copy (mixed line ends, zero bytes, another
// encoding), so that a dialect never reads the scan of other bytes than its own.
#include <QtTest>

#include <QStringEncoder>
#include <optional>

#include "support/test_support.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan_ahead.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/engine/text_line_scan.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

// 1,000 rows (or `count`) of some 80 bytes (80 KB: beyond the first part the check looks at first); row `odd_at` ends
// in `odd_end` and holds `odd` in its note.
QByteArray rows(char sep, const QByteArray& odd = {}, int odd_at = -1, const QByteArray& odd_end = "\n",
                int count = 1000) {
  QByteArray out = QByteArray("id") + sep + "city" + sep + "amount" + sep + "note\n";
  for (int i = 0; i < count; ++i) {
    const QByteArray note = QByteArray("note ") + QByteArray(50, char('a' + i % 26)) + (i == odd_at ? odd : "");
    out += QByteArray::number(i) + sep + (i % 2 ? "Oslo" : "Lima") + sep + QByteArray::number(i * 0.25) + sep + note +
           (i == odd_at ? odd_end : QByteArray("\n"));
  }
  return out;
}

// A line scan's findings, as text.
QStringList found(const line_scan::LineScan& s) {
  const QuoteMarks& m = s.marks;
  QStringList out;
  for (const qint64 n : {s.cr, s.crlf, s.long_at, s.too_long_at}) out << QString::number(n);
  for (const bool b : {m.double_quote, m.single_quote, m.hash_line, m.far_exponent, s.nul, s.not_utf8})
    out << (b ? QStringLiteral("yes") : QStringLiteral("no"));
  return out;
}

// What a dialect decided, as text: the sniff, the notes and what the scan told of the records.
QStringList decided(const CsvDialect& d) {
  const std::optional<qint64> scanned = d.scanned_rows();
  return {d.sniff.delim,
          d.sniff.quote,
          d.sniff.names.join(QLatin1Char('|')),
          d.sniff.types.join(QLatin1Char('|')),
          d.notes().join(QLatin1Char('|')),
          scanned ? QString::number(*scanned) : QStringLiteral("-"),
          d.uneven_records() ? QStringLiteral("uneven") : QStringLiteral("even"),
          d.records_span_lines() ? QStringLiteral("over lines") : QStringLiteral("one line each")};
}

}  // namespace

class TestCsvScanAhead : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("scan_ahead")); }

  // bytes, tsv, whether the dialect takes the scan started ahead. The reader gives every row (15,000 in the file of
  // more than a megabyte), their amounts as numbers.
  void taken_where_the_engine_reads_the_file_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tsv");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain rows") << rows(',') << false << true;
    QTest::newRow("a quoted separator") << rows(',', "\"x, y\"", 500) << false << true;
    // The first lines' sniff beside the scan takes no quote: the dialect's, under the file's double quote, is its own.
    QTest::newRow("a quoted separator beyond the first megabyte")
        << rows(',', "\"x, y\"", 14000, "\n", 15000) << false << true;
    QTest::newRow("a value over lines") << rows(',', ",\"two\nlines\"", 500) << false << true;
    QTest::newRow("tab file") << rows('\t') << true << true;
    QByteArray one_column("amount\n");
    for (int i = 0; i < 1000; ++i) one_column += QByteArray::number(i * 0.25) + '\n';
    QTest::newRow("one column") << one_column << false << true;
    // The engine reads Latin-1 itself: the same bytes the scan read.
    QTest::newRow("a Latin-1 byte beyond the first part") << rows(',', "\xE9", 900) << false << true;
    QTest::newRow("Latin-1 letters in the first lines") << rows(',', "Z\xFCrich \xC5rhus", 3) << false << true;
    // A copy for the engine: the scan ahead read other bytes.
    QTest::newRow("a Windows-1252 byte in the first lines") << rows(',', "\x93q\x94 \xE9", 3) << false << false;
    QTest::newRow("a CR alone ends a line beyond the first part") << rows(',', {}, 900, "\r") << false << false;
    QTest::newRow("a zero byte beyond the first part") << rows(',', QByteArray(1, '\0'), 900) << false << false;
    QTest::newRow("a Windows-1252 byte beyond the first part") << rows(',', "\x80", 900) << false << false;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 with its mark") << QByteArray(utf16(QString::fromLatin1(rows(',')))) << false << false;
  }
  void taken_where_the_engine_reads_the_file() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tsv);
    QFETCH(bool, taken);
    auto& con = Engine::instance().thread_connection();
    const QString path = tavrix_test::write_file(dir_, tsv ? QStringLiteral("f.tsv") : QStringLiteral("f.csv"), bytes);
    // As the reader asks for them: the scan started first, the check beside it, then the dialect of what the check
    // gives the engine; the same dialect without a scan ahead decides alike.
    auto dialect_of = [&](std::optional<ScanAhead>& ahead, bool start) {
      TextInput::LinesOf lines_of;
      if (start) {
        ahead.emplace(path, tsv, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
        lines_of = [&ahead](const QString& p) { return ahead->lines_of(p); };
      }
      TextInput text(path, true, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES, lines_of);
      const QString options = QStringLiteral(", encoding = %1").arg(quote_literal(text.engine_encoding()));
      return decided(CsvDialect(con, text.read_path(), options, tsv, text.quote_marks()));
    };
    std::optional<ScanAhead> ahead, none;
    const QStringList with = dialect_of(ahead, true);
    QCOMPARE(ahead->taken(), taken);
    QCOMPARE(with, dialect_of(none, false));
    const ReadOutcome out =
        FileReader::read(con, path, Engine::instance().new_table_name(QStringLiteral("t")), SampleSpec{});
    QCOMPARE(out.table->row_count(), bytes.size() > (1 << 20) ? 15000 : 1000);
    const DataFramePtr frame = DataFrame::from_table(out.table);
    QCOMPARE(frame->dtype_names().value(static_cast<int>(frame->columns().indexOf(QStringLiteral("amount")))),
             QStringLiteral("float64"));
  }

  // The first part of a file, and whether the reader starts the scan ahead of the check for it: where the engine
  // likely reads the file itself, UTF-8 or Latin-1, and not where the check gives it a copy.
  void started_ahead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ahead");
    QTest::newRow("ASCII") << rows(',') << true;
    QTest::newRow("UTF-8 letters") << rows(',', "Z\xC3\xBCrich", 3) << true;
    QTest::newRow("Latin-1 letters") << rows(',', "Z\xFCrich \xC5rhus S\xE3o", 3) << true;
    QTest::newRow("UTF-8 letters and a stray Latin-1 byte") << rows(',', "\xC3\xA9 \xE9", 3) << false;
    QTest::newRow("a Windows-1252 quote") << rows(',', "\x93q\x94", 3) << false;
    QTest::newRow("a zero byte") << rows(',', QByteArray(1, '\0'), 3) << false;
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 without its mark") << QByteArray(utf16(QString::fromLatin1(rows(',')))) << false;
  }
  void started_ahead() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ahead);
    QCOMPARE(TextInput::likely_read_as_it_is(tavrix_test::write_file(dir_, QStringLiteral("head.csv"), bytes)), ahead);
  }

  // Files the scan reads in several parts (8 MB of short rows) with one odd thing somewhere, after a separator (at 1:
  // the file's last line, with no line end); lines over 300 and 3,000 bytes looked for.
  void lines_as_a_reading_of_their_own_data() {
    QTest::addColumn<QByteArray>("odd");
    QTest::addColumn<double>("at");  // where in the file, as its share
    QTest::newRow("nothing odd") << QByteArray() << 0.5;
    QTest::newRow("a double quote near the end") << QByteArray("\"q\"") << 0.999;
    QTest::newRow("an apostrophe in the second part") << QByteArray("it's") << 0.3;
    QTest::newRow("a '#' line") << QByteArray("\n  # note") << 0.6;
    QTest::newRow("1e-400") << QByteArray("1e-400") << 0.7;
    QTest::newRow("a zero byte") << QByteArray(1, '\0') << 0.4;
    QTest::newRow("byte E9") << QByteArray("\xE9") << 0.8;
    QTest::newRow("a two-byte character") << QByteArray("\xC3\xA9") << 0.55;
    QTest::newRow("CRLF line ends") << QByteArray("\r\n9,x\r\n9,y\r") << 0.45;
    QTest::newRow("a CR alone") << QByteArray("\r") << 0.25;
    QTest::newRow("a line over 300 bytes") << QByteArray(400, 'x') << 0.5;
    QTest::newRow("a line over 3,000 bytes") << QByteArray(5000, 'x') << 0.9;
    QTest::newRow("the file's last line over 300 bytes, no line end") << QByteArray(400, 'x') << 1.0;
  }
  void lines_as_a_reading_of_their_own() {
    QFETCH(QByteArray, odd);
    QFETCH(double, at);
    static const QByteArray plain = [] {
      QByteArray out("id,value\n");
      for (int i = 0; out.size() < (8 << 20); ++i)
        out += QByteArray::number(i) + ",v" + QByteArray::number(i % 97) + '\n';
      return out;
    }();
    QByteArray bytes = plain;
    if (at >= 1) {
      bytes.chop(1);
      bytes += ',' + odd;
    } else {
      bytes.insert(bytes.indexOf(',', static_cast<qsizetype>(bytes.size() * at)) + 1, odd);
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("parts.csv"), bytes);
    ScanAhead ahead(path, false, 300, 3000);
    const std::optional<line_scan::LineScan> fed = ahead.lines_of(path);
    QVERIFY(fed);
    const std::optional<line_scan::LineScan> own = line_scan::scan_lines(path, bytes.size(), 300, 3000);
    QVERIFY(own);
    QCOMPARE(found(*fed), found(*own));
    QVERIFY(ScanAhead::take(path, ',', '"', "id,value").valid());
  }

  // A scan ahead of another file, or under another separator, is not taken; it ends when dropped.
  void left_for_another_file() {
    auto& con = Engine::instance().thread_connection();
    const QString one = tavrix_test::write_file(dir_, QStringLiteral("one.csv"), rows(','));
    const QString other = tavrix_test::write_file(dir_, QStringLiteral("other.csv"), rows(';'));
    ScanAhead ahead(one, false, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
    QVERIFY(!ahead.lines_of(other));
    {
      const CsvDialect d(con, other, QString(), false, QuoteMarks{false, false, false, false});
      QCOMPARE(d.sniff.delim, QStringLiteral(";"));
    }
    QVERIFY(!ahead.taken());
    QVERIFY(!ScanAhead::take(one, ';', '"', "id;city;amount;note").valid());
    QVERIFY(!ScanAhead::take(one, ',', '\'', "id,city,amount,note").valid());
    QVERIFY(ScanAhead::take(one, ',', '"', "id,city,amount,note").valid());
    QVERIFY(ahead.taken());
    QVERIFY(!ScanAhead::take(one, ',', '"', "id,city,amount,note").valid());
  }
};

QTEST_GUILESS_MAIN(TestCsvScanAhead)
#include "tst_csv_scan_ahead.moc"
