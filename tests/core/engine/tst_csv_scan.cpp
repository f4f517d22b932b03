// The whole-file scan's count of every column's values by kind, and the reads that take their types from it: a
// column the scan finds holding only what its type reads as written is read in that type, and reads as the checked
// text would.
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <thread>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

ReadOutcome read_file(const QString& path) {
  auto& eng = Engine::instance();
  return FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), {});
}

// The records of a text of regular quoting by their fields, blank ones left out: a record ends at a CR or an LF
// outside quotes. `first_lines` gets the 1-based lines (counted by LF) the first ten of each width begin at.
QMap<qint64, qint64> widths_of(const QByteArray& text, QMap<qint64, QList<qint64>>* first_lines = nullptr) {
  QMap<qint64, qint64> out;
  bool quoted = false, blank = true;
  qint64 fields = 1, line = 1, begins = 1;
  for (const char c : text + '\n') {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == '\r')) {
      if (!blank && ++out[fields] <= ColumnValues::FIRST_LINES && first_lines) (*first_lines)[fields] << begins;
      fields = 1;
      blank = true;
      line += c == '\n';
      continue;
    }
    if (blank) begins = line;
    blank = false;
    line += c == '\n';
    if (!quoted && c == ',') ++fields;
  }
  return out;
}

// What two scans of the same text found differently, field by field (empty: nothing).
QString scan_difference(const QuoteScan& a, const QuoteScan& b) {
  QStringList out;
  auto check = [&](const char* what, auto x, auto y) {
    if (x != y && !out.contains(QString::fromLatin1(what))) out << QString::fromLatin1(what);
  };
  auto lines = [](const QuoteScan::Lines& l) { return std::pair(l.first, l.count); };
  auto closes = [](const QList<QuoteScan::BlankClose>& l) {
    QList<std::array<qint64, 4>> out;
    for (const auto& c : l) out << std::array<qint64, 4>{c.record, c.field, c.blanks, c.line};
    return out;
  };
  check("read", a.read, b.read);
  check("breaks", std::pair(a.breaks, a.blanks_after_close), std::pair(b.breaks, b.blanks_after_close));
  check("lone separators", a.lone_separators, b.lone_separators);
  check("quotes", a.quotes, b.quotes);
  check("open at end", a.open_at_end, b.open_at_end);
  check("quoted fields", a.quoted_fields, b.quoted_fields);
  check("quoted line ends", a.quoted_line_ends, b.quoted_line_ends);
  check("line ends", a.line_ends, b.line_ends);
  check("longest record", a.longest_record, b.longest_record);
  check("records by fields", a.records_by_fields, b.records_by_fields);
  check("first lines by fields", a.first_lines_by_fields, b.first_lines_by_fields);
  check("lines like", a.lines_like, b.lines_like);
  check("comments", std::pair(lines(a.comment_lines), lines(a.commented)),
        std::pair(lines(b.comment_lines), lines(b.commented)));
  check("blank closes", std::pair(closes(a.blank_closes), a.blank_closes_placed),
        std::pair(closes(b.blank_closes), b.blank_closes_placed));
  check("marks after close", a.marks_after_close, b.marks_after_close);
  check("columns whole", a.columns_whole, b.columns_whole);
  check("columns", a.columns.size(), b.columns.size());
  for (size_t c = 0; c < std::min(a.columns.size(), b.columns.size()); ++c) {
    const ColumnValues &x = a.columns[c], &y = b.columns[c];
    check("counts", x.count, y.count);
    check("fractions", x.fractions, y.fractions);
    check("first lines", x.first_lines, y.first_lines);
    check("forms", std::pair(x.forms, x.far_times), std::pair(y.forms, y.far_times));
    check("stamps", std::tuple(x.minute_stamps, x.stamp_lines, x.stamp_texts),
          std::tuple(y.minute_stamps, y.stamp_lines, y.stamp_texts));
    check("digits", std::pair(x.whole_digits, x.scale), std::pair(y.whole_digits, y.scale));
    check("wholes", std::tuple(x.inexact_wholes, x.leading_zeros, x.first_leading_zero),
          std::tuple(y.inexact_wholes, y.leading_zeros, y.first_leading_zero));
    check("marked forms",
          std::tuple(x.comma_decimals, x.dotted_commas, x.dotted_wholes, x.multi_dotted, x.exponent_wholes,
                     x.long_marked, x.padded_marked, x.padded_dotted, x.padded_wholes, x.infinities),
          std::tuple(y.comma_decimals, y.dotted_commas, y.dotted_wholes, y.multi_dotted, y.exponent_wholes,
                     y.long_marked, y.padded_marked, y.padded_dotted, y.padded_wholes, y.infinities));
    check("comma digits", std::tuple(x.comma_whole_digits, x.comma_scale, x.long_marked_texts),
          std::tuple(y.comma_whole_digits, y.comma_scale, y.long_marked_texts));
    check("unmarked", std::pair(x.unmarked_lines, x.unmarked_texts), std::pair(y.unmarked_lines, y.unmarked_texts));
    check("long numbers",
          std::tuple(std::to_array(x.long_numbers.counts), x.long_numbers.whole_digits, x.long_numbers.scale),
          std::tuple(std::to_array(y.long_numbers.counts), y.long_numbers.whole_digits, y.long_numbers.scale));
    check("dotted", std::pair(x.first_dotted, x.first_dotted_any), std::pair(y.first_dotted, y.first_dotted_any));
    check("first texts", x.first_texts, y.first_texts);
    check("missing words", x.missing_words, y.missing_words);
    check("odd others", std::pair(x.odd_others, x.first_odd), std::pair(y.odd_others, y.first_odd));
    check("quoted texts", std::pair(x.quoted_texts, x.quoted_lines), std::pair(y.quoted_texts, y.quoted_lines));
  }
  return out.join(QStringLiteral(", "));
}

}  // namespace

class TestCsvScan : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("csv_scan")); }

  void value_kinds_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fraction");
    using K = ColumnValues;
    QTest::newRow("empty") << QByteArray() << int(K::EMPTY) << false;
    QTest::newRow("zero") << QByteArray("0") << int(K::INTEGER) << false;
    QTest::newRow("negative") << QByteArray("-12") << int(K::INTEGER) << false;
    QTest::newRow("leading zeros") << QByteArray("007") << int(K::INTEGER) << false;
    QTest::newRow("15 digits") << QByteArray("123456789012345") << int(K::INTEGER) << false;
    QTest::newRow("15 digits after zeros") << QByteArray("000123456789012345") << int(K::INTEGER) << false;
    QTest::newRow("16 digits") << QByteArray("1234567890123456") << int(K::LONG_INTEGER) << false;
    QTest::newRow("18 digits") << QByteArray("-123456789012345678") << int(K::LONG_INTEGER) << false;
    QTest::newRow("19 digits") << QByteArray("1234567890123456789") << int(K::OTHER) << false;
    QTest::newRow("plus sign") << QByteArray("+7") << int(K::INTEGER) << false;
    QTest::newRow("plus sign, a decimal") << QByteArray("+7.5") << int(K::DECIMAL) << true;
    QTest::newRow("plus alone") << QByteArray("+") << int(K::OTHER) << false;
    QTest::newRow("#N/A") << QByteArray("#N/A") << int(K::MISSING_WORD) << false;
    QTest::newRow("a hash and a word") << QByteArray("#FF0000") << int(K::OTHER) << false;
    QTest::newRow("blank before") << QByteArray(" 7") << int(K::OTHER) << false;
    QTest::newRow("blank after") << QByteArray("7 ") << int(K::OTHER) << false;
    QTest::newRow("minus alone") << QByteArray("-") << int(K::MISSING_WORD) << false;
    QTest::newRow("decimal") << QByteArray("4277.99") << int(K::DECIMAL) << true;
    QTest::newRow("decimal, zeros after the point") << QByteArray("5000.00") << int(K::DECIMAL) << false;
    QTest::newRow("small decimal") << QByteArray("-0.000000000000001") << int(K::DECIMAL) << true;
    QTest::newRow("15 significant digits") << QByteArray("1234567.89012345") << int(K::DECIMAL) << true;
    QTest::newRow("16 significant digits") << QByteArray("1234567.890123456") << int(K::OTHER) << false;
    QTest::newRow("trailing zeros count") << QByteArray("1.000000000000000") << int(K::OTHER) << false;
    QTest::newRow("zeros after the point do not count")
        << QByteArray("0.000123456789012345") << int(K::DECIMAL) << true;
    QTest::newRow("16 digits after zeros after the point")
        << QByteArray("00.0001234567890123456") << int(K::OTHER) << false;
    QTest::newRow("zeros after the point count after a digit")
        << QByteArray("100.000000000000") << int(K::DECIMAL) << false;
    QTest::newRow("16 digits with zeros after a digit") << QByteArray("100.0000000000000") << int(K::OTHER) << false;
    QTest::newRow("negative zero") << QByteArray("-0.0") << int(K::DECIMAL) << false;
    QTest::newRow("no digit before the point") << QByteArray(".5") << int(K::OTHER) << false;
    QTest::newRow("no digit after the point") << QByteArray("5.") << int(K::OTHER) << false;
    QTest::newRow("exponent") << QByteArray("1e5") << int(K::OTHER) << false;
    QTest::newRow("decimal comma") << QByteArray("1,5") << int(K::OTHER) << false;
    QTest::newRow("decimal comma after four digits") << QByteArray("4277,99") << int(K::OTHER) << false;
    QTest::newRow("blanks between a date's parts") << QByteArray("2024 01 31") << int(K::OTHER) << false;
    QTest::newRow("a slash date") << QByteArray("31/01/2024") << int(K::DATE) << false;
    QTest::newRow("a time of hours and minutes") << QByteArray("9:05") << int(K::TIME) << false;
    QTest::newRow("two points") << QByteArray("1.2.3") << int(K::OTHER) << false;
    QTest::newRow("true") << QByteArray("true") << int(K::TRUE_FALSE) << false;
    QTest::newRow("True") << QByteArray("True") << int(K::TRUE_FALSE) << false;
    QTest::newRow("FALSE") << QByteArray("FALSE") << int(K::TRUE_FALSE) << false;
    QTest::newRow("tRue") << QByteArray("tRue") << int(K::OTHER) << false;
    QTest::newRow("yes") << QByteArray("yes") << int(K::OTHER) << false;
    QTest::newRow("t") << QByteArray("t") << int(K::OTHER) << false;
    QTest::newRow("a date") << QByteArray("2020-01-01") << int(K::DATE) << false;
    QTest::newRow("a dump's missing value") << QByteArray("\\N") << int(K::DUMP_NULL) << false;
    QTest::newRow("a backslash") << QByteArray("\\Nx") << int(K::OTHER) << false;
    QTest::newRow("a word after t") << QByteArray("trees") << int(K::OTHER) << false;
  }
  void value_kinds() {
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(bool, fraction);
    bool has_fraction = false;
    QCOMPARE(int(ColumnValues::kind_of(text.constData(), text.size(), &has_fraction)), kind);
    QCOMPARE(has_fraction, fraction);
    // Read 16 bytes at a time, whatever bytes follow the value: the same kind, or left to the reading byte by byte.
    for (const QByteArray& after : {QByteArray(16, '0'), QByteArray(".5,\"x\"\n-+.....\r\n")}) {
      const QByteArray bytes = text + after;
      ColumnValues::Kind at_once = ColumnValues::OTHER;
      ColumnValues::Detail detail;
      // The 16 bytes read are in a buffer of the compiler's sight (a QByteArray may be its one-byte empty one).
      char buffer[64] = {};
      for (qsizetype k = 0; k < bytes.size() && k < qsizetype(sizeof buffer); ++k) buffer[k] = bytes.at(k);
      if (!text.isEmpty() && text.size() <= 16 &&
          value_forms::number_kind_at_once(buffer, text.size(), at_once, detail))
        QCOMPARE(int(at_once), kind);
    }
  }

  // A whole number or a decimal read 16 bytes at a time is of the kind, and has the digits, the leading zero and the
  // fraction, that reading it byte by byte finds; every such value of the common forms is read so. Random values of
  // digits, zeros, signs and points of 1 to 16 bytes, before random bytes.
  void numbers_at_once_as_by_bytes() {
    QRandomGenerator random(135);
    const QByteArray alphabet = "0000123456789..-+e, ";
    int taken = 0;
    for (int round = 0; round < 200000; ++round) {
      const int n = random.bounded(1, 17);
      QByteArray bytes;
      for (int k = 0; k < n + 16; ++k) bytes += alphabet[random.bounded(int(alphabet.size()))];
      if (round % 2) bytes.replace(0, n, QByteArray::number(random.bounded(-99999, 100000)).left(n));
      ColumnValues::Kind at_once = ColumnValues::OTHER;
      ColumnValues::Detail fast, slow;
      const ColumnValues::Kind kind = value_forms::value_kind(bytes.constData(), n, slow);
      // The 16 bytes read are in a buffer of the compiler's sight (a QByteArray may be its one-byte empty one).
      char buffer[48] = {};
      for (qsizetype k = 0; k < bytes.size() && k < qsizetype(sizeof buffer); ++k) buffer[k] = bytes.at(k);
      const bool read = value_forms::number_kind_at_once(buffer, n, at_once, fast);
      const QByteArray value = bytes.left(n);
      const bool common =
          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) && n <= 15;
      if (common && !read) QFAIL(qPrintable(QStringLiteral("%1 is read byte by byte").arg(QLatin1String(value))));
      if (!read) continue;
      ++taken;
      const auto as_text = [](ColumnValues::Kind k, const ColumnValues::Detail& d) {
        return QStringLiteral("kind %1, fraction %2, leading zero %3, digits %4.%5")
            .arg(int(k))
            .arg(d.fraction)
            .arg(d.leading_zero)
            .arg(d.whole_digits)
            .arg(d.scale);
      };
      if (as_text(at_once, fast) != as_text(kind, slow) || fast.inexact || fast.form || fast.far)
        QFAIL(qPrintable(QStringLiteral("%1: %2 at once, %3 byte by byte")
                             .arg(QLatin1String(value), as_text(at_once, fast), as_text(kind, slow))));
    }
    QVERIFY(taken > 50000);
  }

  // A number of digits around one comma read 16 bytes at a time is OTHER, with the digits mark_form finds of it, and
  // every value mark_form takes as a decimal comma's of that form is read so. Random values of digits, zeros, signs,
  // commas and points of 1 to 16 bytes, before random bytes.
  void comma_decimals_at_once_as_mark_form() {
    QRandomGenerator random(1351);
    const QByteArray alphabet = "000123456789,,,.-+e ";
    int taken = 0;
    for (int round = 0; round < 200000; ++round) {
      const int n = random.bounded(1, 17);
      char buffer[48] = {};
      for (int k = 0; k < n + 16; ++k) buffer[k] = alphabet[random.bounded(int(alphabet.size()))];
      if (round % 2) {
        const QByteArray number =
            QByteArray::number(random.bounded(-999999, 1000000)) + ',' +
            QByteArray::number(random.bounded(0, 100000)).rightJustified(random.bounded(1, 7), '0');
        std::memcpy(buffer, number.constData(), size_t(std::min<qsizetype>(number.size(), n)));
      }
      const QByteArray value(buffer, n);
      ColumnValues::Kind kind = ColumnValues::INTEGER;
      ColumnValues::Detail detail;
      value_forms::CommaDecimal comma;
      const bool read = value_forms::number_kind_at_once(buffer, n, kind, detail, &comma);
      const MarkForm m = mark_form(buffer, n);
      const bool comma_form = m.form == 1 && m.groups == 0 && !value.contains('e') && !value.contains(' ');
      if (comma_form != comma.found)
        QFAIL(qPrintable(QStringLiteral("%1: %2 at once").arg(QLatin1String(value)).arg(comma.found)));
      if (!comma.found) continue;
      ++taken;
      QVERIFY(read);
      QCOMPARE(int(kind), int(value_forms::value_kind(buffer, n, detail)));
      QCOMPARE(kind, ColumnValues::OTHER);
      QCOMPARE(comma.whole_digits, m.whole_digits);
      QCOMPARE(comma.scale, m.scale);
    }
    QVERIFY2(taken > 30000, qPrintable(QString::number(taken)));
  }

  // Dates, timestamps and times as the engine's formats write them, with the bits that tell which format reads them;
  // a day no calendar has, a month of 13, a time past 23:59:59 or a year of two digits is other text.
  void time_forms_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned>("form");
    using K = ColumnValues;
    QTest::newRow("ISO date") << QByteArray("2024-01-31") << int(K::DATE) << unsigned(K::DASH | K::YEAR_FIRST);
    QTest::newRow("one-digit month and day")
        << QByteArray("2024-1-5") << int(K::DATE) << unsigned(K::DASH | K::YEAR_FIRST);
    QTest::newRow("29 February of a leap year")
        << QByteArray("2024-02-29") << int(K::DATE) << unsigned(K::DASH | K::YEAR_FIRST);
    QTest::newRow("29 February of 1900") << QByteArray("1900-02-29") << int(K::OTHER) << 0U;
    QTest::newRow("30 February") << QByteArray("2024-02-30") << int(K::OTHER) << 0U;
    QTest::newRow("month 13, year first") << QByteArray("2024-13-01") << int(K::OTHER) << 0U;
    QTest::newRow("day first or month first")
        << QByteArray("05/01/2024") << int(K::DATE) << unsigned(K::SLASH | K::YEAR_LAST | K::ORDER_TELLS);
    QTest::newRow("day first only") << QByteArray("31/01/2024") << int(K::DATE)
                                    << unsigned(K::SLASH | K::YEAR_LAST | K::NOT_MONTH_FIRST);
    QTest::newRow("month first only") << QByteArray("01/31/2024") << int(K::DATE)
                                      << unsigned(K::SLASH | K::YEAR_LAST | K::NOT_DAY_FIRST);
    QTest::newRow("neither") << QByteArray("13/13/2024") << int(K::OTHER) << 0U;
    QTest::newRow("dots") << QByteArray("31.12.2024") << int(K::DATE)
                          << unsigned(K::DOT | K::YEAR_LAST | K::NOT_MONTH_FIRST);
    QTest::newRow("two separators") << QByteArray("2024-01/31") << int(K::OTHER) << 0U;
    QTest::newRow("a year of two digits") << QByteArray("31/01/24") << int(K::OTHER) << 0U;
    QTest::newRow("no year") << QByteArray("12/25") << int(K::OTHER) << 0U;
    QTest::newRow("a timestamp") << QByteArray("2024-01-31 23:59:59") << int(K::TIMESTAMP)
                                 << unsigned(K::DASH | K::YEAR_FIRST | K::BLANK_BETWEEN);
    QTest::newRow("a timestamp after T, a fraction")
        << QByteArray("2024-01-31T08:05:00.125") << int(K::TIMESTAMP)
        << unsigned(K::DASH | K::YEAR_FIRST | K::T_BETWEEN | K::SECOND_FRACTION);
    QTest::newRow("a timestamp with a zone") << QByteArray("2024-01-31T08:05:00Z") << int(K::OTHER) << 0U;
    QTest::newRow("a timestamp without seconds")
        << QByteArray("2024-01-31 08:05") << int(K::TIMESTAMP)
        << unsigned(K::DASH | K::YEAR_FIRST | K::BLANK_BETWEEN | K::NO_SECONDS);
    QTest::newRow("a time without seconds") << QByteArray("08:05") << int(K::TIME) << unsigned(K::NO_SECONDS);
    QTest::newRow("a time of hours alone") << QByteArray("08") << int(K::INTEGER) << 0U;
    QTest::newRow("a time") << QByteArray("9:05:00") << int(K::TIME) << 0U;
    QTest::newRow("a time with a fraction")
        << QByteArray("23:59:59.999999") << int(K::TIME) << unsigned(K::SECOND_FRACTION);
    QTest::newRow("seven digits of a second") << QByteArray("23:59:59.9999999") << int(K::OTHER) << 0U;
    QTest::newRow("hour 24") << QByteArray("24:00:00") << int(K::OTHER) << 0U;
    QTest::newRow("minute 60") << QByteArray("10:60:00") << int(K::OTHER) << 0U;
    QTest::newRow("n/a") << QByteArray("n/a") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("NA") << QByteArray("NA") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("NULL") << QByteArray("NULL") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("None") << QByteArray("None") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("nan") << QByteArray("nan") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("?") << QByteArray("?") << int(K::MISSING_WORD) << 0U;
    QTest::newRow(".") << QByteArray(".") << int(K::MISSING_WORD) << 0U;
    QTest::newRow("a word after n") << QByteArray("north") << int(K::OTHER) << 0U;
    QTest::newRow("n/a with a blank") << QByteArray("n/a ") << int(K::OTHER) << 0U;
  }
  void time_forms() {
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(unsigned, form);
    ColumnValues::Detail detail;
    QCOMPARE(int(ColumnValues::kind_of(text.constData(), text.size(), detail)), kind);
    QCOMPARE(detail.form, form);
  }

  // The commonest forms of dates and timestamps, read at their fixed places, are told as reading them part by part
  // tells them: every value one or two bytes away from such a form (a digit, a separator, a letter in any place), and
  // the edges of each part (month 0 and 13, day 0 and 32, 29 February, hour 24, the first and last days a frame
  // holds).
  void fixed_place_times_as_by_parts_data() {
    QTest::addColumn<QByteArray>("form");
    for (const char* form : {"2024-01-31", "2024-02-29 23:59", "1900-02-28T00:00:00", "2262-04-11 23:47:16",
                             "1677-09-21 00:12:43", "0001-12-31", "9999-10-09T10:09:59"})
      QTest::newRow(form) << QByteArray(form);
  }
  void fixed_place_times_as_by_parts() {
    QFETCH(QByteArray, form);
    const QByteArray bytes = "0123459-: T/.a";
    QList<QByteArray> values{form};
    for (qsizetype i = 0; i < form.size(); ++i)
      for (const char b : bytes) {
        QByteArray one = form;
        one[i] = b;
        values << one;
        for (qsizetype j = i + 1; j < form.size(); ++j)
          for (const char c : QByteArray("0139-:")) {
            QByteArray two = one;
            two[j] = c;
            values << two;
          }
      }
    // Each part at its edges.
    for (const char* part : {"00", "13", "32", "29", "30", "24", "60", "59"})
      for (const qsizetype at : {2, 5, 8, 11, 14, 17})
        if (at + 2 <= form.size()) values << QByteArray(form).replace(at, 2, part);
    for (const QByteArray& v : values) {
      unsigned fixed_form = 0, parts_form = 0;
      bool fixed_far = false, parts_far = false;
      const auto fixed = value_forms::time_kind(v.constData(), v.size(), fixed_form, fixed_far);
      const auto by_parts = value_forms::time_kind_by_parts(v.constData(), v.size(), parts_form, parts_far);
      if (fixed != by_parts || fixed_form != parts_form || fixed_far != parts_far)
        QFAIL(qPrintable(QStringLiteral("\"%1\": kind %2, form %3, far %4 at fixed places; %5, %6, %7 by parts")
                             .arg(QString::fromLatin1(v))
                             .arg(int(fixed))
                             .arg(fixed_form)
                             .arg(fixed_far)
                             .arg(int(by_parts))
                             .arg(parts_form)
                             .arg(parts_far)));
    }
  }

  // Dates and timestamps beyond the times a frame holds (1677-09-22 to 2262-04-11 by day; on those two days a
  // timestamp by its time, to the microsecond) are told as the scan counts them; an edge year's date whose day and
  // month may be either way round is left to the check after the load.
  void far_days_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("far");
    QTest::newRow("9999-12-31") << QByteArray("9999-12-31") << true;
    QTest::newRow("0001-01-01") << QByteArray("0001-01-01") << true;
    QTest::newRow("1677-09-21") << QByteArray("1677-09-21") << true;
    QTest::newRow("1677-09-22") << QByteArray("1677-09-22") << false;
    QTest::newRow("2262-04-11") << QByteArray("2262-04-11") << false;
    QTest::newRow("2262-04-12") << QByteArray("2262-04-12") << true;
    QTest::newRow("2024-01-31") << QByteArray("2024-01-31") << false;
    QTest::newRow("31/12/9999") << QByteArray("31/12/9999") << true;
    QTest::newRow("31.08.1677, day first only") << QByteArray("31.08.1677") << true;
    QTest::newRow("12/31/1677, month first only") << QByteArray("12/31/1677") << false;
    QTest::newRow("01/09/1677, either way") << QByteArray("01/09/1677") << false;
    QTest::newRow("9999-12-31 23:59:59") << QByteArray("9999-12-31 23:59:59") << true;
    QTest::newRow("1677-09-20T23:59") << QByteArray("1677-09-20T23:59") << true;
    QTest::newRow("1677-09-21 10:00:00, the first day") << QByteArray("1677-09-21 10:00:00") << false;
    QTest::newRow("2262-04-11 23:59:59, the last day") << QByteArray("2262-04-11 23:59:59") << true;
    QTest::newRow("1677-09-21 00:12:43.145225, the first held") << QByteArray("1677-09-21 00:12:43.145225") << false;
    QTest::newRow("1677-09-21 00:12:43.145224") << QByteArray("1677-09-21 00:12:43.145224") << true;
    QTest::newRow("1677-09-21 00:12:43.1452") << QByteArray("1677-09-21 00:12:43.1452") << true;
    QTest::newRow("1677-09-21 00:12:43.1453") << QByteArray("1677-09-21 00:12:43.1453") << false;
    QTest::newRow("1677-09-21 0:12:44") << QByteArray("1677-09-21 0:12:44") << false;
    QTest::newRow("1677-09-21T00:12") << QByteArray("1677-09-21T00:12") << true;
    QTest::newRow("21/09/1677 00:13, day first only") << QByteArray("21/09/1677 00:13") << false;
    QTest::newRow("21/09/1677 00:12:43, day first only") << QByteArray("21/09/1677 00:12:43") << true;
    QTest::newRow("2262-04-11 23:47:16.854775, the last held") << QByteArray("2262-04-11 23:47:16.854775") << false;
    QTest::newRow("2262-04-11 23:47:16.854776") << QByteArray("2262-04-11 23:47:16.854776") << true;
    QTest::newRow("2262-04-11 23:47:16.85") << QByteArray("2262-04-11 23:47:16.85") << false;
    QTest::newRow("2262-04-11 23:47:16.9") << QByteArray("2262-04-11 23:47:16.9") << true;
    QTest::newRow("2262-04-11 23:47") << QByteArray("2262-04-11 23:47") << false;
    QTest::newRow("04/11/2262 23:48, either way") << QByteArray("04/11/2262 23:48") << false;
    QTest::newRow("13/04/2262 00:00") << QByteArray("13/04/2262 00:00") << true;
    QTest::newRow("2262-04-12 00:00:00") << QByteArray("2262-04-12 00:00:00") << true;
    QTest::newRow("23:59:59, a time") << QByteArray("23:59:59") << false;
  }
  void far_days() {
    QFETCH(QByteArray, text);
    QFETCH(bool, far);
    ColumnValues::Detail detail;
    const int kind = int(ColumnValues::kind_of(text.constData(), text.size(), detail));
    QVERIFY(kind == ColumnValues::DATE || kind == ColumnValues::TIMESTAMP || kind == ColumnValues::TIME);
    QCOMPARE(detail.far, far);
    // Counted per column, over parts as in one.
    QByteArray b = "id,day\n";
    for (int i = 1; i <= 3000; ++i) b += QByteArray::number(i) + ',' + (i % 1000 == 0 ? text : "2024-01-31") + '\n';
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("far.csv"), b);
    const QuoteScan scan = scan_quoting_in_parts(path, ",", '"', {}, 1000, 3).value(0);
    QCOMPARE(scan.columns[1].far_times, far ? qint64(3) : qint64(0));
  }

  // Timestamps with seconds and without are counted apart, the first of each form's lines and texts kept; in parts as
  // in one.
  void stamp_seconds_forms() {
    QByteArray b = "id,stamp\n";
    for (int i = 1; i <= 3000; ++i) {
      const QByteArray n = QByteArray::number(i), s = QByteArray::number(10 + i % 50);
      b += n + "," + (i % 1000 == 0 ? "31/12/2024 10:" + s : "13/01/2024 09:05:" + s) + "\n";
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("stamps.csv"), b);
    for (const qint64 part_bytes : {qint64(500), qint64(1) << 20}) {
      const ColumnValues v = scan_quoting_in_parts(path, ",", '"', {}, part_bytes, 3).value(0).columns[1];
      QCOMPARE(v.count[ColumnValues::TIMESTAMP], qint64(3000));
      QCOMPARE(v.minute_stamps, qint64(3));
      QCOMPARE(v.stamp_lines[1], (QList<qint64>{1001, 2001, 3001}));
      QCOMPARE(v.stamp_texts[1], (QList<QByteArray>{"31/12/2024 10:10", "31/12/2024 10:10", "31/12/2024 10:10"}));
      QCOMPARE(v.stamp_lines[0].size(), qsizetype(ColumnValues::FIRST_LINES));
      QCOMPARE(v.stamp_lines[0].first(), qint64(2));
      QCOMPARE(v.stamp_texts[0].first(), QByteArray("13/01/2024 09:05:11"));
    }
  }

  // Under a comment mark a field ends at the mark outside quotes, a line of a comment alone is no record, and a mark
  // inside quotes is text; in parts as in one.
  void comments_end_fields() {
    QByteArray b = "# export\na;b\n";
    for (int i = 1; i <= 600; ++i) {
      if (i == 300) b += "# checked\n";
      const QByteArray n = QByteArray::number(i);
      b += i % 100 == 0 ? n + ";" + n + "#1;5\n" : i % 70 == 7 ? n + ";\"x#" + n + "\"\n" : n + ";" + n + "\n";
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("comments.csv"), b);
    for (const qint64 part_bytes : {qint64(500), qint64(1) << 20}) {
      const QuoteScan scan = scan_quoting_in_parts(path, ";", '"', {}, part_bytes, 3, true, '#').value(0);
      QVERIFY(scan.columns_whole);
      QCOMPARE(scan.records_by_fields, (QMap<qint64, qint64>{{2, 601}}));
      QCOMPARE(qsizetype(scan.columns.size()), qsizetype(2));
      QCOMPARE(scan.columns[0].count[ColumnValues::INTEGER], qint64(600));
      QCOMPARE(scan.columns[0].first_lines[ColumnValues::OTHER], QList<qint64>{2});  // the header
      QCOMPARE(scan.columns[1].count[ColumnValues::INTEGER], qint64(600 - 9));
      QCOMPARE(scan.columns[1].count[ColumnValues::OTHER], qint64(1 + 9));  // the header, "x#7" ...
      QCOMPARE(scan.columns[1].first_texts[ColumnValues::OTHER].value(1), QByteArray("x#7"));
    }
    // Without the mark the comment lines are records of one field, and "#1" is text of a third field.
    const QuoteScan plain = scan_quoting_in_parts(path, ";", '"', {}, qint64(1) << 20, 1).value(0);
    QCOMPARE(plain.records_by_fields.value(1), qint64(2));
    QCOMPARE(plain.records_by_fields.value(3), qint64(6));
  }

  // Under a comment mark, blanks between a closing quote and the mark stand before a comment, each placed by its record
  // over the file's records (comment and blank lines are none, a record over lines is one); a mark right after a
  // closing quote is counted apart. In parts as in one.
  void comments_after_closing_quotes() {
    QByteArray b = "a;b;c\n";
    QList<qint64> records, lines;
    qint64 line = 1, comment_line = 0;
    for (int i = 1; i <= 900; ++i) {
      if (i == 300) {
        b += "# note\n";
        comment_line = ++line;
      }
      if (i == 450) {
        b += "\n";
        ++line;
      }
      const QByteArray n = QByteArray::number(i);
      ++line;
      if (i % 50 == 0) {
        b += n + ";\"multi\nline\";\"v\"\n";
        ++line;
      } else if (i % 7 == 0) {
        b += n + ";x;\"v#" + n + "\"   # c\n";
        records << i;
        lines << line;
      } else {
        b += n + ";x;\"v\"\n";
      }
    }
    b += "901;x;\"w\"#c\n";
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("closing_comments.csv"), b);
    for (const qint64 part_bytes : {qint64(300), qint64(1) << 20}) {
      const QuoteScan scan = scan_quoting_in_parts(path, ";", '"', {}, part_bytes, 3, true, '#').value(0);
      QVERIFY(scan.follows_quoting());
      QCOMPARE(scan.records_by_fields, (QMap<qint64, qint64>{{3, 902}}));
      QCOMPARE(scan.marks_after_close, qint64(1));
      QVERIFY(scan.blank_closes_placed);
      QCOMPARE(scan.blank_closes.size(), records.size());
      for (qsizetype k = 0; k < records.size(); ++k) {
        const QuoteScan::BlankClose& c = scan.blank_closes[k];
        QCOMPARE(c.record, records[k]);
        QCOMPARE(c.line, lines[k]);
        QCOMPARE(c.field, qint64(2));
        QCOMPARE(c.blanks, qint64(3));
      }
      QCOMPARE(scan.comment_lines.first, QList<qint64>{comment_line});
      QCOMPARE(scan.comment_lines.count, qint64(1));
      QCOMPARE(scan.commented.count, qint64(records.size() + 1));
      QCOMPARE(scan.commented.first, lines.mid(0, ColumnValues::FIRST_LINES));
      // The value is the quoted text, its blanks left out.
      QVERIFY(scan.columns[2].first_texts[ColumnValues::OTHER].contains(QByteArray("v#7")));
    }
    // Without the mark the blanks break the quoting, each counted.
    const QuoteScan plain = scan_quoting_in_parts(path, ";", '"', {}, qint64(1) << 20, 1).value(0);
    QCOMPARE(plain.blanks_after_close, qint64(records.size()));
    QCOMPARE(plain.breaks, qint64(records.size() + 1));
    QVERIFY(plain.blank_closes.isEmpty());
  }

  // An engine error after a read whose types the scan decided is the reader's fault, said with the engine's line;
  // an error of the text's encoding or a line's length is no such fault (the load tries another encoding, longer
  // lines).
  void reader_fault_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("message");  // empty: not the reader's fault
    QTest::newRow("a value the type does not read")
        << "Conversion Error: CSV Error on Line: 25001\nOriginal Line: 25000,n/a,1.5\nError when converting column "
           "\"when\". Could not convert string \"n/a\" to 'DATE'"
        << "line 25001: the reader could not read it in the column types it decided from the whole file (a fault of "
           "the reader, not of the file)";
    QTest::newRow("a check without a line")
        << "Invalid Input Error: integer column 1: 2.5"
        << "the reader could not read the file in the column types it decided from the whole file (a fault of the "
           "reader, not of the file)";
    QTest::newRow("another encoding") << "Invalid Input Error: CSV Error on Line: 12\nInvalid unicode (byte sequence "
                                         "mismatch) detected."
                                      << QString();
    QTest::newRow("a long line") << "Invalid Input Error: CSV Error on Line: 3\nMaximum line size of 2000000 bytes "
                                    "exceeded."
                                 << QString();
  }
  void reader_fault() {
    QFETCH(QString, engine);
    QFETCH(QString, message);
    QCOMPARE(delimited::fault_of_the_reader(engine), !message.isEmpty());
    if (message.isEmpty()) return;
    const Error e = delimited::reader_fault(Error(engine));
    QCOMPARE(e.message(), message);
    QCOMPARE(e.details(), engine);
  }

  // The scan that skips the bytes between separators, quotes and line ends finds what feeding every byte finds, on
  // random texts whose marks fall anywhere in the 64-byte blocks and the chunks: quoted fields with doubled quotes and
  // line ends inside, broken quotes, CR LF, empty fields and lines, numbers and words of every kind, and the copies
  // of a line looked for.
  void marks_skip_as_every_byte_data() {
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<int>("chunk");
    const QByteArray numbers = "0123456789-.,,,\n";
    const QByteArray quoted = "01a.,,\"\"\n\rtTN\\-";
    for (const int chunk : {1 << 20, 64, 7, 1}) {
      QTest::addRow("numbers, chunks of %d", chunk) << numbers << chunk;
      QTest::addRow("quotes and line ends, chunks of %d", chunk) << quoted << chunk;
    }
  }
  void marks_skip_as_every_byte() {
    QFETCH(QByteArray, alphabet);
    QFETCH(int, chunk);
    QRandomGenerator random(126);
    const QByteArray words[] = {"true", "False", "1.50", "-0.000", "123456789012345678", "\"a,\"\"b\"", "x,y\n"};
    for (int round = 0; round < 300; ++round) {
      QByteArray text = "id,x,y\n";
      const int size = random.bounded(1, 400);
      while (text.size() < size) {
        if (random.bounded(6) == 0)
          text += words[random.bounded(int(std::size(words)))];
        else if (random.bounded(12) == 0)
          text += "id,x,y\n";
        else
          text += alphabet[random.bounded(int(alphabet.size()))];
      }
      // Lines looked for that records begin alike for a byte or more, or equal, before a line end tells them.
      for (const QByteArray& line : {QByteArray(), QByteArray("id,x,y"), QByteArray("1"), QByteArray("\"a,\"\"b\"")}) {
        const QuoteScan every = scan_text(text, ',', '"', line, true, chunk);
        const QuoteScan marks = scan_text(text, ',', '"', line, false, chunk);
        QCOMPARE(every.quotes, text.count('"'));
        const QString difference = scan_difference(every, marks);
        if (!difference.isEmpty())
          QFAIL(qPrintable(
              QStringLiteral("%1 differ on %2").arg(difference, QString::fromLatin1(text.toPercentEncoding()))));
      }
    }
  }

  // Every value of every column is counted, fed byte by byte or by its marks: a column of words to its last, and words
  // among decimal commas past the ten other values kept, the values that are not plain text told apart.
  void text_columns_counted_to_the_end() {
    QByteArray text = "id;name;amount;mixed\n";
    for (int i = 1; i <= 1000; ++i)
      text += QByteArray::number(i) + ";w" + QByteArray::number(i) + ";" + QByteArray::number(i) + ",5;" +
              (i % 50 == 0 ? QByteArray("x") : QByteArray("2,5")) + "\n";
    for (const bool every_byte : {true, false}) {
      const QuoteScan scan = scan_text(text, ';', '"', {}, every_byte, 1 << 20);
      QCOMPARE(scan.columns.size(), size_t(4));
      const ColumnValues& name = scan.columns[1];
      QCOMPARE(name.count[ColumnValues::OTHER], qint64(1001));
      QCOMPARE(name.odd_others, qint64(0));
      QVERIFY(name.others_beyond_kept_plain());
      QCOMPARE(scan.columns[2].count[ColumnValues::OTHER], qint64(1001));
      QCOMPARE(scan.columns[2].comma_decimals, qint64(1000));
      QVERIFY(!scan.columns[2].others_beyond_kept_plain());
      QCOMPARE(scan.columns[3].count[ColumnValues::OTHER], qint64(1001));
      QCOMPARE(scan.columns[3].comma_decimals, qint64(980));
      // The header's "mixed" is plain text, the first ten rows' "2,5" not.
      QCOMPARE(scan.columns[3].odd_others, qint64(980));
      QCOMPARE(scan.columns[3].first_odd, 0x7FEU);
      QVERIFY(!scan.columns[3].others_beyond_kept_plain());
      QCOMPARE(scan.columns[3].first_lines[ColumnValues::OTHER].value(10), qint64(11));
    }
  }

  // Decimal commas past the first other values, read 16 bytes at a time in a chunk, are counted as fed byte by byte:
  // their digits before the comma from the first that is not 0 and after it, beside dotted, exponent and long ones.
  void comma_decimals_counted_as_byte_by_byte() {
    const QByteArray values[] = {
        "-0,0012",           "1234,5", "+00,50", "7,1234567", "1.234,5", "1,1e-05", "0,0", "12345678901234,5",
        "99999999999999,99", "3,",     ",5",     "1,2,3",     "12 "};
    QByteArray text = "id;amount\n";
    for (int i = 0; i < 600; ++i) text += QByteArray::number(i) + ';' + values[(i * 7) % std::size(values)] + '\n';
    const QuoteScan every = scan_text(text, ';', '"', {}, true, 1 << 20);
    const QuoteScan marks = scan_text(text, ';', '"', {}, false, 1 << 20);
    QCOMPARE(marks.columns[1].comma_whole_digits, 14);
    QCOMPARE(marks.columns[1].comma_scale, 7);
    const QString difference = scan_difference(every, marks);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A column of words whose later values are of every kind a word may begin: each counted by its kind past the other
  // values kept, as the kind of its own bytes says, in one pass, in chunks and in parts.
  void words_beside_every_kind_data() {
    QTest::addColumn<QByteArray>("value");
    for (const char* v : {"true",
                          "False",
                          "TRUE ",
                          " true",
                          "na",
                          "N/A",
                          "#N/A",
                          "null",
                          "None",
                          "nan",
                          "NaN",
                          "-",
                          ".",
                          "?",
                          "\\N",
                          "inf",
                          "-Infinity",
                          "Infinity",
                          "12",
                          "007",
                          "1.5",
                          ".5",
                          "1e5",
                          " 7",
                          "2024-01-31",
                          "10:30:00",
                          "2,5",
                          "1.234.567",
                          "12345678901234567",
                          "tomorrow",
                          "nothing",
                          "Frankfurt",
                          "nice one ",
                          "\\Nothing at all",
                          "#hashtag text"})
      QTest::newRow(v) << QByteArray(v);
  }
  void words_beside_every_kind() {
    QFETCH(QByteArray, value);
    QByteArray text = "id,w\n";
    QList<QByteArray> values;
    for (int i = 1; i <= 3000; ++i) {
      const QByteArray v = i % 7 == 0 ? value : "word " + QByteArray::number(i);
      text += QByteArray::number(i) + ",\"" + v + "\"\n";
      values << v;
    }
    std::array<qint64, ColumnValues::KINDS> want{};
    ++want[ColumnValues::OTHER];  // the header's name, plain text
    qint64 odd = 0;
    for (const QByteArray& v : values) {
      const ColumnValues::Kind k = ColumnValues::kind_of(v.constData(), v.size());
      ++want[k];
      odd += k == ColumnValues::OTHER && !value_forms::plain_text(v.constData(), v.size());
    }
    const QuoteScan one = scan_text(text, ',', '"', {}, false, 1 << 20);
    QCOMPARE(one.columns[1].count, want);
    QCOMPARE(one.columns[1].odd_others, odd);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("words.csv"), text);
    for (const qint64 part : {qint64(997), qint64(6000)}) {
      const QString difference = scan_difference(one, scan_quoting_in_parts(path, ",", '"', {}, part, 3).value(0));
      if (!difference.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 differ in parts of %2").arg(difference).arg(part)));
    }
    const QString difference = scan_difference(one, scan_text(text, ',', '"', {}, true, 61));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A value of plain text is text to every rule that reads a value: the scan's kinds and marked forms, the number
  // rule, the words for a missing value and for true or false. Random values of the bytes that begin the others.
  void plain_text_is_no_other_kind() {
    const auto check = [](const QByteArray& v) {
      if (!value_forms::plain_text(v.constData(), v.size())) return true;
      const QByteArray word = v.trimmed().toLower();
      return ColumnValues::kind_of(v.constData(), v.size()) == ColumnValues::OTHER &&
             mark_form(v.constData(), v.size()).form == 0 && !ColumnValues::long_number(v.constData(), v.size()) &&
             !NumberText::of(std::string_view(v.constData(), size_t(v.size()))).is_number() && !missing_marker(v) &&
             word != "true" && word != "false" && word != "\\n";
    };
    for (const char* v : {"abc", "Zürich", "\"quoted\"", ",5", "$5", "(5)", "x 1", "Tokyo"}) QVERIFY2(check(v), v);
    for (const char* v :
         {"true", "FALSE ", "Inf", "INFINITY\t", "none", "#n/a", "?", "\\N", "\\n", ".5", " abc", "+x", "7a", ""})
      QVERIFY2(!value_forms::plain_text(v, qsizetype(std::strlen(v))), v);
    for (const char* v : {"infinity!", "Tokyo", "nice", "trues", "f", "\\Nothing", "?!"})
      QVERIFY2(value_forms::plain_text(v, qsizetype(std::strlen(v))), v);
    const QByteArray alphabet("tTfFiInNaAuUeElLsSrRoO#?\\/.-+0159 \tx,eE");
    QRandomGenerator random(131);
    for (int n = 0; n < 200000; ++n) {
      QByteArray v;
      const int size = random.bounded(1, 12);
      for (int k = 0; k < size; ++k) v += alphabet[random.bounded(int(alphabet.size()))];
      if (!check(v)) QFAIL(qPrintable(QStringLiteral("plain, but read otherwise: \"%1\"").arg(QString::fromLatin1(v))));
    }
  }

  // The words for a missing value are one rule: the scan's counts and the reader's checks take the same words, in
  // any case and with blanks around.
  void missing_words_agree() {
    const auto same = [](const QByteArray& v) { return missing_marker(v) == ColumnValues::missing_word(v); };
    for (const QString& w : missing_markers())
      for (const QByteArray& v : {w.toUtf8(), w.toUpper().toUtf8(), " " + w.toUtf8() + "\t"}) {
        QVERIFY2(missing_marker(v), v.constData());
        QVERIFY2(same(v), v.constData());
      }
    for (const char* v : {"#N/A", "NA", "n/a", "NULL", "None", "nan", "-", "?", "."}) QVERIFY2(same(v), v);
    const QByteArray alphabet("nNaA/#?.-lLuUoOeE ");
    QRandomGenerator random(7);
    for (int n = 0; n < 100000; ++n) {
      QByteArray v;
      const int size = random.bounded(1, 6);
      for (int k = 0; k < size; ++k) v += alphabet[random.bounded(int(alphabet.size()))];
      if (!same(v)) QFAIL(qPrintable(QStringLiteral("missing to one rule only: \"%1\"").arg(QString::fromLatin1(v))));
    }
  }

  // A value of up to the length of the texts kept that a chunk's end cuts is read as a whole, as one in a chunk:
  // a long word keeps its text for the notes, and a long number written with leading zeros is a number.
  void long_values_across_chunk_ends() {
    QByteArray text = "id,x,code\n";
    for (int i = 0; i < 60; ++i) {
      const int length = 65 + (i * 37) % 136;  // 65 to 200 bytes
      text += QByteArray::number(i) + ',' + (i % 6 == 0 ? QByteArray(length, 'w') : QByteArray::number(i * 3)) + ',' +
              QByteArray(length - 2, '0') + "42\n";
    }
    const QuoteScan whole = scan_text(text, ',', '"', {}, false, 1 << 20);
    QCOMPARE(whole.columns[2].count[ColumnValues::INTEGER], qint64(60));
    QCOMPARE(whole.columns[1].first_texts[ColumnValues::OTHER].value(1), QByteArray(65, 'w'));
    for (const qint64 chunk : {7, 64, 100, 199}) {
      const QString difference = scan_difference(whole, scan_text(text, ',', '"', {}, false, chunk));
      if (!difference.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 differ in chunks of %2").arg(difference).arg(chunk)));
    }
  }

  // A value longer than the chunk a file is read in (half a megabyte) runs over two chunk ends: it is counted as in one
  // chunk, as text, and the counts of the values around it and the file's records are the same.
  void values_longer_than_a_read_chunk_data() {
    QTest::addColumn<QByteArray>("value");
    const QByteArray digits(1200 * 1024, '7'), letters(1200 * 1024, 'w');
    QTest::newRow("digits") << digits;
    QTest::newRow("letters") << letters;
    QTest::newRow("quoted digits") << '"' + digits + '"';
    QTest::newRow("quoted letters, a line end and a separator inside")
        << '"' + letters.left(700 * 1024) + "\n,x" + letters.left(500 * 1024) + '"';
  }
  void values_longer_than_a_read_chunk() {
    QFETCH(QByteArray, value);
    QByteArray text = "id,v,n\n";
    for (int i = 1; i <= 5; ++i) text += QByteArray::number(i) + ",a" + QByteArray::number(i) + ",1.5\n";
    text += "6," + value + ",2.5\n";
    for (int i = 7; i <= 9; ++i) text += QByteArray::number(i) + ",b,3\n";
    const QuoteScan one = scan_text(text, ',', '"', {}, false, 8 << 20);
    QVERIFY(one.follows_quoting());
    QCOMPARE(one.records_by_fields.value(3), qint64(10));
    // The header's name is text too.
    QCOMPARE(one.columns[1].count[ColumnValues::OTHER], qint64(10));
    QCOMPARE(one.columns[1].first_lines[ColumnValues::OTHER].value(6), qint64(7));
    QCOMPARE(one.columns[2].count[ColumnValues::DECIMAL], qint64(6));
    QCOMPARE(one.columns[2].count[ColumnValues::INTEGER], qint64(3));
    const QString path = dir_ + QStringLiteral("/long_value.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Digits longer than a chunk are not at hand whole, so the number rule is not given them there (they are text
    // by their length either way).
    QuoteScan whole = one;
    whole.columns[1].long_numbers = NumberTally();
    for (const auto& [what, scan] : {std::pair{"chunks of 512 KB", scan_text(text, ',', '"', {}, false, 512 << 10)},
                                     std::pair{"the file's", scan_quoting(path, ',', '"')}}) {
      const QString difference = scan_difference(whole, scan);
      if (!difference.isEmpty()) QFAIL(qPrintable(QStringLiteral("%1 differ in %2").arg(difference, what)));
    }
  }

  // A file of several parts scanned side by side, whose chunks end inside fields: every value is counted once by
  // its kind, the odd values' lines are those of the file wherever they stand, a quoted value's too.
  void columns_over_parts() {
    constexpr qint64 rows = 1500000;
    const qint64 middle = rows / 2 + 2, last = rows + 1;  // lines of the file, the header being line 1
    QByteArray b = "id,amount,flag,mixed,quoted\n";
    b.reserve(rows * 40);
    for (qint64 i = 1; i <= rows; ++i) {
      const qint64 line = i + 1;
      b += QByteArray::number(i * 7919) + ',' + QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 7 + 1) +
           ',' + (i % 2 ? "true" : "False") + ',';
      b += line == 4 || line == middle || line == last ? QByteArray("x") : QByteArray::number(i % 50);
      b += ",\"" + QByteArray::number(i) + "\"\n";
    }
    QVERIFY(b.size() > (qint64(32) << 20));  // two parts at least
    const QuoteScan scan = scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("parts.csv"), b), ',', '"');
    QVERIFY(scan.follows_quoting());
    QVERIFY(scan.columns_whole);
    QCOMPARE(qsizetype(scan.columns.size()), qsizetype(5));
    const auto& id = scan.columns[0];
    QCOMPARE(id.count[ColumnValues::INTEGER], rows);
    QCOMPARE(id.count[ColumnValues::OTHER], qint64(1));  // the header
    QCOMPARE(scan.columns[1].count[ColumnValues::DECIMAL], rows);
    QCOMPARE(scan.columns[1].fractions, rows);
    QCOMPARE(scan.columns[2].count[ColumnValues::TRUE_FALSE], rows);
    QCOMPARE(scan.columns[3].count[ColumnValues::INTEGER], rows - 3);
    QCOMPARE(scan.columns[3].first_lines[ColumnValues::OTHER], (QList<qint64>{1, 4, middle, last}));
    // A quoted value counts by its text, wherever a chunk's end cuts it.
    QCOMPARE(scan.columns[4].count[ColumnValues::INTEGER], rows);
    QCOMPARE(scan.columns[4].count[ColumnValues::OTHER], qint64(1));  // the header
    constexpr unsigned numbers = 1U << ColumnValues::EMPTY | 1U << ColumnValues::INTEGER;
    QCOMPARE(scan.lines_outside(0, numbers), std::optional<QList<qint64>>(QList<qint64>{1}));
    QCOMPARE(scan.lines_outside(3, numbers), std::optional<QList<qint64>>(QList<qint64>{1, 4, middle, last}));
    QCOMPARE(scan.lines_outside(4, numbers), std::optional<QList<qint64>>(QList<qint64>{1}));
  }

  // A comma with no space after it, under a comma-space separator, is its field's text, as the engine reads it:
  // inside a value, ending a line, opening a value, after another; after a closing quote it breaks the quoting. The
  // same at every chunk size, the comma or its space the last byte of a chunk.
  void comma_space_lone_commas_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("lone");
    QTest::addColumn<qint64>("breaks");
    QTest::newRow("inside a value") << QByteArray("1, 2, a,b\n") << 2 << QByteArray("a,b") << qint64(1) << qint64(0);
    QTest::newRow("ending a line") << QByteArray("1, 2, end,\n") << 2 << QByteArray("end,") << qint64(1) << qint64(0);
    QTest::newRow("ending the file") << QByteArray("1, 2, end,") << 2 << QByteArray("end,") << qint64(1) << qint64(0);
    QTest::newRow("opening a value") << QByteArray("1, ,x, 3\n") << 1 << QByteArray(",x") << qint64(1) << qint64(0);
    QTest::newRow("after another") << QByteArray("1, 2,, z\n") << 1 << QByteArray("2,") << qint64(1) << qint64(0);
    QTest::newRow("in a number") << QByteArray("1, 4900,5, z\n") << 1 << QByteArray("4900,5") << qint64(1) << qint64(0);
    QTest::newRow("in a CRLF line") << QByteArray("1, 2, z,\r\n") << 2 << QByteArray("z,") << qint64(1) << qint64(0);
    QTest::newRow("after a closing quote")
        << QByteArray("1, \"q\",r, 4\n") << 1 << QByteArray() << qint64(1) << qint64(1);
  }
  void comma_space_lone_commas() {
    QFETCH(QByteArray, body);
    QFETCH(int, column);
    QFETCH(QByteArray, text);
    QFETCH(qint64, lone);
    QFETCH(qint64, breaks);
    const QByteArray b = "id, n, name\n9, 8, \"a, b\"\n" + body;
    const QuoteScan whole = scan_text(b, ',', '"', {}, false, 1 << 20, true);
    QCOMPARE(whole.records_by_fields, (QMap<qint64, qint64>{{3, 3}}));
    QCOMPARE(whole.lone_separators, lone);
    QCOMPARE(whole.breaks, breaks);
    QVERIFY(whole.columns_whole);
    if (!text.isEmpty()) QCOMPARE(whole.columns[column].first_texts[ColumnValues::OTHER].last(), text);
    QCOMPARE(whole.columns[2].quoted_texts.value(0), QByteArray("a, b"));
    for (const bool every_byte : {false, true})
      for (qint64 chunk = 1; chunk <= b.size(); ++chunk) {
        const QString difference = scan_difference(whole, scan_text(b, ',', '"', {}, every_byte, chunk, true));
        if (!difference.isEmpty())
          QFAIL(qPrintable(QStringLiteral("%1 differ in chunks of %2").arg(difference).arg(chunk)));
      }
  }

  // An escape other than the quote: inside quotes the quote or the escape after it is text, another byte after it
  // breaks the quoting; outside quotes it is text. In parts as in one pass, a part's bound inside escaped values.
  void escaped_quotes_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("quoted");
    QTest::addColumn<qint64>("breaks");
    QTest::addColumn<qint64>("line_ends");
    QTest::newRow("an escaped quote") << QByteArray("1,\"say \\\"hi\\\"\",5\n") << QByteArray("say \\\"hi\\\"")
                                      << qint64(0) << qint64(0);
    QTest::newRow("an escaped escape before the closing quote")
        << QByteArray("1,\"a\\\\\",5\n") << QByteArray("a\\\\") << qint64(0) << qint64(0);
    QTest::newRow("an escaped quote before a line end")
        << QByteArray("1,\"x\\\"\ny\",5\n") << QByteArray("x\\\"\ny") << qint64(0) << qint64(1);
    QTest::newRow("the escape outside quotes") << QByteArray("1,a\\b,5\n") << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("the escape before another byte")
        << QByteArray("1,\"a\\b\",5\n") << QByteArray("a\\b") << qint64(1) << qint64(0);
  }
  void escaped_quotes() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, quoted);
    QFETCH(qint64, breaks);
    QFETCH(qint64, line_ends);
    QByteArray b = "id,t,n\n";
    for (int i = 1; i <= 3000; ++i)
      b += i == 5 ? row : QByteArray::number(i) + ",\"a \\\"q\\\", b\"," + QByteArray::number(i) + "\n";
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("escaped.csv"), b);
    const QuoteScan one =
        scan_quoting_in_parts(path, ",", '"', {}, qint64(1) << 30, 1, true, 0, false, nullptr, '\\').value(0);
    QCOMPARE(one.breaks, breaks);
    QVERIFY(!one.open_at_end);
    QCOMPARE(one.quoted_line_ends, line_ends);
    QCOMPARE(one.records_by_fields, (QMap<qint64, qint64>{{3, 3001}}));
    QCOMPARE(one.escape, '\\');
    QCOMPARE(one.columns[1].quoted_texts.value(0), QByteArray("a \\\"q\\\", b"));
    QCOMPARE(one.columns[2].count[ColumnValues::INTEGER], qint64(2999 + (row.endsWith(",5\n") ? 1 : 0)));
    if (!quoted.isEmpty()) QCOMPARE(one.columns[1].quoted_texts.value(4), quoted);
    const QuoteScan parts = scan_quoting_in_parts(path, ",", '"', {}, 997, 3, true, 0, false, nullptr, '\\').value(0);
    const QString difference = scan_difference(one, parts);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Without the escape, the escaped quote closes the value and what follows it breaks the quoting.
    if (row.contains("\\\"")) QVERIFY(!scan_quoting(path, ',', '"').follows_quoting());
  }

  // A comma and a space between fields: each field's value begins after the space, a quoted one too, in parts as in
  // one pass; a comma with no space after it outside quotes is counted.
  void comma_space_fields() {
    QByteArray b = "id, n, name\n";
    for (int i = 1; i <= 5000; ++i)
      b += QByteArray::number(i) + ", " + QByteArray::number(i * 3) + ", \"a, b " + QByteArray::number(i) + "\"\n";
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("comma_space.csv"), b);
    for (const qint64 part : {qint64(1) << 30, qint64(4096)}) {
      const QuoteScan scan = scan_quoting_in_parts(path, QByteArray(","), '"', {}, part, 4, true, 0, true).value(0);
      QVERIFY(scan.follows_quoting());
      QVERIFY(scan.columns_whole);
      QCOMPARE(scan.lone_separators, qint64(0));
      QCOMPARE(scan.records_by_fields, (QMap<qint64, qint64>{{3, 5001}}));
      QCOMPARE(qsizetype(scan.columns.size()), qsizetype(3));
      QCOMPARE(scan.columns[0].count[ColumnValues::INTEGER], qint64(5000));
      QCOMPARE(scan.columns[1].count[ColumnValues::INTEGER], qint64(5000));
      QCOMPARE(scan.columns[1].first_texts[ColumnValues::OTHER], QList<QByteArray>{"n"});
      QCOMPARE(scan.columns[2].quoted_texts.value(0), QByteArray("a, b 1"));
    }
    b.replace("\n700, 2100, ", "\n700,2100, ");
    b += "5001, 1,\n";
    const QuoteScan lone = scan_comma_space(tavrix_test::write_file(dir_, QStringLiteral("lone.csv"), b), '"');
    QCOMPARE(lone.lone_separators, qint64(2));
  }

  // More than 4,096 columns: every field counted, in parts as in one pass (fewer parts than a narrow file takes).
  void columns_beyond_4096() {
    constexpr int columns = 5000, rows = 60;
    QByteArray b;
    for (int c = 0; c < columns; ++c) b += QByteArray(c ? "," : "") + "c" + QByteArray::number(c);
    b += '\n';
    for (int r = 1; r <= rows; ++r) {
      for (int c = 0; c < columns; ++c)
        b += QByteArray(c ? "," : "") +
             (c == columns - 1 && r == 40 ? QByteArray("x") : QByteArray::number(r * c % 997));
      b += '\n';
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("wide.csv"), b);
    for (const qint64 part : {qint64(1) << 30, qint64(64) << 10}) {
      const QuoteScan scan = scan_quoting_in_parts(path, QByteArray(","), '"', {}, part, 16).value(0);
      QVERIFY(scan.columns_whole);
      QCOMPARE(qsizetype(scan.columns.size()), qsizetype(columns));
      QCOMPARE(scan.records_by_fields, (QMap<qint64, qint64>{{columns, rows + 1}}));
      QCOMPARE(scan.columns[4500].count[ColumnValues::INTEGER], qint64(rows));
      QCOMPARE(scan.columns[columns - 1].first_lines[ColumnValues::OTHER], (QList<qint64>{1, 41}));
    }
  }

  // A file of parts whose bounds fall inside notes of many lines: the part begun inside a note counts the values of
  // the record it begins inside too, at the line the record begins, as the scan of the file in one part does.
  void columns_over_parts_begun_in_quotes() {
    if (std::thread::hardware_concurrency() < 2) QSKIP("one core: the file is one part");
    QByteArray note = "\"Dear team,";
    for (int k = 0; k < 19; ++k) note += "\nline " + QByteArray::number(k) + ", see file 7.";
    note += '"';
    QByteArray b = "id,note,when,count,flag\n";
    QList<qint64> starts;  // each record's first byte
    for (qint64 i = 1; b.size() < (qint64(40) << 20); ++i) {
      starts << b.size();
      b += QByteArray::number(i) + ',' + note + ",2024-01-" + QByteArray::number(10 + i % 18) + ',' +
           QByteArray::number(i * 10) + ',' + (i % 2 ? "true" : "false") + '\n';
    }
    // Two parts, the second from the first line end past the middle: inside the note of the record cut there, whose
    // count is a fraction and its flag another word, of the same lengths.
    const qint64 bound = b.indexOf('\n', b.size() / 2) + 1;
    QCOMPARE(b.mid(bound, 5), QByteArray("line "));
    const qsizetype cut = std::upper_bound(starts.begin(), starts.end(), bound) - starts.begin() - 1;
    const qint64 end = b.indexOf('\n', b.indexOf("\",", bound));
    const qint64 flag = b.lastIndexOf(',', end) + 1, count = b.lastIndexOf(',', flag - 2) + 1;
    b.replace(flag - 3, 2, ".5");
    b.replace(flag, end - flag, end - flag == 4 ? "yes!" : "nope!");
    const qint64 line = b.left(starts[cut]).count('\n') + 1;
    QVERIFY(b.mid(count, flag - count).contains('.'));
    const QuoteScan parts = scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("notes.csv"), b), ',', '"');
    QVERIFY(parts.follows_quoting());
    QVERIFY(parts.quoted_line_ends > 0);
    QVERIFY(parts.columns_whole);
    QCOMPARE(parts.columns[3].first_lines[ColumnValues::DECIMAL], QList<qint64>{line});
    QCOMPARE(parts.columns[4].first_lines[ColumnValues::OTHER], (QList<qint64>{1, line}));
    QCOMPARE(parts.columns[2].count[ColumnValues::DATE], qint64(starts.size()));
    // Every value counted, as in one pass.
    const QString difference = scan_difference(scan_text(b, ',', '"', {}, false, 4 << 20), parts);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A file scanned in more parts than threads, each thread taking the next part when done, finds what one pass over
  // its bytes finds: parts joined in the file's order, records and quoted values that cross a part's start, runs of
  // records of one width and of others, line ends of every kind inside quotes and outside. A column settled as text
  // is so in both.
  void parts_scan_as_one_pass_data() {
    QTest::addColumn<QByteArray>("record");  // repeated; %1 stands for the record's number
    QTest::addColumn<QByteArray>("line");    // the line whose copies are looked for
    QTest::addColumn<bool>("regular");       // every quote opens and closes a quoted value
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("LF throughout") << QByteArray("%1,2.5,true,x\n") << QByteArray() << true << QByteArray("id,x,y,z\n");
    QTest::newRow("CRLF throughout") << QByteArray("%1,-3,2024-01-31,\r\n") << QByteArray() << true
                                     << QByteArray("id,x,y,z\n");
    QTest::newRow("mixed LF and CRLF") << QByteArray("%1,a\r\n%1,b\n%1,\n") << QByteArray() << true
                                       << QByteArray("id,x,y,z\n");
    QTest::newRow("lone CR outside quotes")
        << QByteArray("%1,a\r%1,b\n") << QByteArray() << true << QByteArray("id,x,y,z\n");
    QTest::newRow("line ends inside quotes")
        << QByteArray("%1,\"a\rb\nc\r\nd\",x\n") << QByteArray() << true << QByteArray("id,x,y,z\n");
    // Records longer than a part: parts in a row begin inside the same quoted value.
    QTest::newRow("records over many parts") << QByteArray("%1,\"" + QByteArray("note a\n").repeated(40) + "\",x\n")
                                             << QByteArray() << true << QByteArray("id,x,y\n");
    // Quoted values of some 12.6 KB and more, which parts begin inside: each counted once, as other text, at its
    // record's line; the parts around a cut begin at a value's opening quote, or inside it at a doubled quote.
    QTest::newRow("long quoted value across a part's start")
        << QByteArray("%1,\"" + QByteArray("note a\n").repeated(1800) + "\",x\n") << QByteArray() << true
        << QByteArray("id,x,y\n");
    QTest::newRow("quoted value over more than two parts")
        << QByteArray("%1,\"" + QByteArray("note a\n").repeated(3000) + "\",x\n") << QByteArray() << true
        << QByteArray("id,x,y\n");
    QTest::newRow("quoted value at a record's start")
        << QByteArray("\"%1 a\n" + QByteArray("note a\n").repeated(1800) + "\",x\n") << QByteArray() << true
        << QByteArray("note,x\n");
    QTest::newRow("doubled quotes at the lines' ends")
        << QByteArray("%1,\"" + QByteArray("\"\"note\"\" a\"\"\n").repeated(1000) + "\",x\n") << QByteArray() << true
        << QByteArray("id,x,y\n");
    QTest::newRow("widths changing") << QByteArray("%1\n%1,2\n%1,2,3\n%1,2,3\n\n%1,2\n") << QByteArray() << true
                                     << QByteArray("id,x,y,z\n");
    QTest::newRow("repeated header") << QByteArray("id,x\n%1,\"q\"\"r\"\n%1,7\n") << QByteArray("id,x") << true
                                     << QByteArray("id,x,y,z\n");
    QTest::newRow("broken quotes") << QByteArray("%1,a\"b,\"c\"d\n") << QByteArray() << false
                                   << QByteArray("id,x,y,z\n");
    // A first line of many columns: one part a thread.
    QByteArray wide_header = "id", wide_record = "%1";
    for (int c = 1; c < 300; ++c) {
      wide_header += ",c" + QByteArray::number(c);
      wide_record += c % 3 ? QByteArray(",2.5") : QByteArray(",w");
    }
    QTest::newRow("300 columns") << wide_record + "\n" << QByteArray() << true << wide_header + "\n";
  }
  void parts_scan_as_one_pass() {
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, line);
    QFETCH(bool, regular);
    QFETCH(QByteArray, header);
    QByteArray text = header;
    for (int i = 0; text.size() < 20000; ++i) text += QByteArray(record).replace("%1", QByteArray::number(i));
    // The file's end: after a line end, inside a quoted value, or in a record without a line end.
    for (const QByteArray& end : {QByteArray(), QByteArray("9,\"open\nvalue"), QByteArray("9,last")}) {
      const bool ends_inside = end.contains('"');
      const QByteArray all = text + end;
      const QString path = tavrix_test::write_file(dir_, QStringLiteral("in_parts.csv"), all);
      QuoteScan one = scan_text(all, ',', '"', line, true, 1 << 20);
      // The record still open at the end is none. The lines of records after a lone CR are not the file's (nor
      // ascending): a file of more records than line ends is not read by the scan's lines.
      QMap<qint64, QList<qint64>> first_lines;
      if (regular) QCOMPARE(one.records_by_fields, widths_of(ends_inside ? text : all, &first_lines));
      const bool lone_cr = QByteArray(all).replace("\r\n", "").contains('\r');
      if (regular && !lone_cr) QCOMPARE(one.first_lines_by_fields, first_lines);
      if (lone_cr) one.first_lines_by_fields.clear();
      for (const qint64 part_bytes : {qint64(97), qint64(1000), qint64(2500), qint64(6000), qint64(9000)}) {
        for (const qint64 threads : {1, 3}) {
          QuoteScan parts = scan_quoting_in_parts(path, ",", '"', line, part_bytes, threads).value(0);
          QVERIFY(parts.read);
          QuoteScan expected = one;
          if (lone_cr) parts.first_lines_by_fields.clear();
          if (!parts.columns_whole) {
            expected.columns_whole = false;
            expected.columns.clear();
            parts.columns.clear();
          }
          // Without the kinds, the quoting and the records as with them.
          QuoteScan quoting = scan_quoting_in_parts(path, ",", '"', line, part_bytes, threads, false).value(0);
          QVERIFY(quoting.read);
          QVERIFY(quoting.columns.empty());
          quoting.columns = parts.columns;
          quoting.columns_whole = parts.columns_whole;
          if (lone_cr) quoting.first_lines_by_fields.clear();
          QCOMPARE(scan_difference(parts, quoting), QString());
          const QString difference = scan_difference(expected, parts);
          if (!difference.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 differ in parts of %2 bytes on %3 threads%4")
                                 .arg(difference)
                                 .arg(part_bytes)
                                 .arg(threads)
                                 .arg(end.isEmpty()
                                          ? QString()
                                          : QStringLiteral(", the file ending in ") + QString::fromLatin1(end))));
        }
      }
    }
  }

  // Columns the scan settles read in their type as the checked text reads: leading zeros, a minus zero, 18 digits,
  // each spelling of true and false, empty values; a value of another kind at the first, a middle or the last line
  // keeps the column as the checks decide it.
  void settled_columns_read_as_checked_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("odd");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("cell");  // the odd line's "id|flag|price" as loaded
    QTest::addColumn<QString>("note");
    const QString none;
    QTest::newRow("none") << -1 << QByteArray() << QStringList{"int64", "bool", "float64"} << QString() << none;
    // The checks' own outcomes, whichever line holds the value.
    for (const int at : {0, 2500, 4999}) {
      QTest::addRow("a fraction in the integers, row %d", at)
          << at << QByteArray("2.5,true,1.5") << QStringList{"decimal", "bool", "float64"}
          << QStringLiteral("2.5|True|1.5") << none;
      QTest::addRow("a word in the booleans, row %d", at)
          << at << QByteArray("7,yes,1.5") << QStringList{"int64", "object", "float64"} << QStringLiteral("7|yes|1.5")
          << QStringLiteral(
                 "settled.csv: the column \"flag\" holds true/false values and other text (\"yes\") and was kept as "
                 "text: line %1.")
                 .arg(at + 5);
      QTest::addRow("20 digits in the integers, row %d", at)
          << at << QByteArray("12345678901234567890,true,1.5") << QStringList{"object", "bool", "float64"}
          << QStringLiteral("12345678901234567890|True|1.5")
          << QStringLiteral(
                 "settled.csv: the column \"id\" holds whole numbers beyond the 64-bit range and was kept as text so "
                 "that every value stays exact: line %1.")
                 .arg(at + 5);
      QTest::addRow("17 digits in the floats, row %d", at)
          << at << QByteArray("7,true,1234567.8901234567") << QStringList{"int64", "bool", "float64"}
          << QStringLiteral("7|True|1234567.8901234567") << none;
    }
  }
  void settled_columns_read_as_checked() {
    QFETCH(int, at);
    QFETCH(QByteArray, odd);
    QFETCH(QStringList, types);
    QFETCH(QString, cell);
    QFETCH(QString, note);
    QByteArray b = "id,flag,price\n7,True,0.5\n-0,FALSE,\n123456789012345678,,-2.25\n";
    QStringList rows{"7|True|0.5", "0|False|", "123456789012345678||-2.25"};
    static const char* words[] = {"true", "True", "TRUE", "false", "False", "FALSE"};
    for (int i = 0; i < 5000; ++i) {
      if (i == at) {
        b += odd + '\n';
        rows << cell;
        continue;
      }
      b += QByteArray::number(i) + ',' + words[i % 6] + ',' + QByteArray::number(i % 90) + ".25\n";
      rows << QStringLiteral("%1|%2|%3.25").arg(i).arg(i % 6 < 3 ? "True" : "False").arg(i % 90);
    }
    const ReadOutcome out = read_file(tavrix_test::write_file(dir_, QStringLiteral("settled.csv"), b));
    const auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), (QStringList{"id", "flag", "price"}));
    QCOMPARE(f->value_type_names(), types);
    QCOMPARE(out.warning, note);
    QCOMPARE(f->row_count(), qint64(rows.size()));
    // Every cell where the scan settles the columns; the odd line's where the checks decide them.
    for (qint64 r = at < 0 ? 0 : at + 3; r < (at < 0 ? f->row_count() : at + 4); ++r) {
      QStringList row;
      for (int c = 0; c < 3; ++c) row << f->value_text(r, c);
      QCOMPARE(row.join(QLatin1Char('|')), rows[r]);
    }
  }

  // Records of another width found by the scan are read as ragged from the first read: a short row padded, a long one
  // in an added column, wherever it stands, said with its line.
  // The values apostrophes wrap, counted beside the scan: a value holding the separator, a doubled apostrophe or a
  // line end, a stray (`'tis`) among them, a value longer than a read's chunk; in chunks and parts as in one pass,
  // each line where the file has it.
  void apostrophe_values_data() {
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<bool>("two_lines");  // every 17th value over two lines
    QTest::addColumn<qint64>("part_bytes");
    QTest::addColumn<qint64>("threads");
    for (const auto& [tag, separator, line_end] : {std::tuple{"commas", QByteArray(","), QByteArray("\n")},
                                                   std::tuple{"CRLF", QByteArray(","), QByteArray("\r\n")},
                                                   std::tuple{"comma-space", QByteArray(", "), QByteArray("\n")}}) {
      QTest::addRow("%s, one pass", tag) << separator << line_end << true << (qint64(1) << 30) << qint64(1);
      QTest::addRow("%s, parts", tag) << separator << line_end << false << qint64(4093) << qint64(3);
    }
  }
  void apostrophe_values() {
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, line_end);
    QFETCH(bool, two_lines);
    QFETCH(qint64, part_bytes);
    QFETCH(qint64, threads);
    QByteArray b = "id" + separator + "name" + separator + "x" + line_end;
    qint64 line = 2, values = 0, holding = 0, doubled = 0, strays = 0;
    QList<qint64> wrapped, held, separated;
    const auto keep = [](QList<qint64>& lines, qint64 l) {
      if (lines.size() < ApostropheValues::SHOWN && (lines.isEmpty() || lines.last() != l)) lines << l;
    };
    for (int i = 1; i <= 40000; ++i) {
      const QByteArray n = QByteArray::number(i);
      // Past the first part's lines, the odd values alone.
      const bool odd = i > 20000;
      QByteArray name = "'name " + n + "'";
      if (!odd) {
      } else if (i % 13 == 0) {
        name = "'tis " + n;
      } else if (two_lines && i % 17 == 0) {
        name = "'two" + line_end + "lines " + n + "'";
      } else if (i % 11 == 0) {
        name = "'it''s " + n + "'";
      } else if (i % 7 == 0) {
        name = "'a" + separator + "b " + n + "'";
      } else if (i == 30000) {
        name = "'" + QByteArray(600 << 10, 'w') + separator + "'";
      }
      if (odd && i % 13 == 0) {
        ++strays;
      } else {
        ++values;
        keep(wrapped, line);
        const bool holds = odd && ((two_lines && i % 17 == 0) || (i % 11 != 0 && (i % 7 == 0 || i == 30000)));
        holding += holds;
        doubled += odd && !holds && i % 11 == 0;
        if (holds || (odd && i % 11 == 0)) keep(held, line);
        if (holds) keep(separated, line);
      }
      b += n + separator + name + separator + "x" + line_end;
      line += 1 + name.count('\n');
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("apostrophes.csv"), b);
    const QuoteScan scan =
        scan_quoting_in_parts(path, separator.left(1), '"', {}, part_bytes, threads, true, 0, separator.size() == 2)
            .value(0);
    const ApostropheValues& a = scan.apostrophes;
    QVERIFY(a.whole);
    QVERIFY(a.counted_under(separator, 0));
    QCOMPARE(a.values, values);
    QCOMPARE(a.holding, holding);
    QCOMPARE(a.doubled, doubled);
    QCOMPARE(a.strays, strays);
    QCOMPARE(a.wrapped_lines, wrapped);
    QCOMPARE(a.holding_lines, held);
    QCOMPARE(a.wrapped_count, values);
    QCOMPARE(a.holding_count, holding + doubled);
    QCOMPARE(a.separator_lines, separated);
    QVERIFY(a.quote_likely());
  }

  void uneven_rows_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("is_short");
    for (const int at : {3, 12500, 25000}) {
      QTest::addRow("a short row at row %d", at) << at << true;
      QTest::addRow("a long row at row %d", at) << at << false;
    }
  }
  void uneven_rows() {
    QFETCH(int, at);
    QFETCH(bool, is_short);
    QByteArray b = "id,name,amount\n";
    QStringList rows;
    for (int i = 1; i <= 25000; ++i) {
      const QByteArray n = QByteArray::number(i);
      if (i == at && is_short) {
        b += n + ",name " + n + "\n";
        rows << QStringLiteral("%1|name %1|").arg(i);
      } else if (i == at) {
        b += n + ",name " + n + "," + n + "5,extra\n";
        rows << QStringLiteral("%1|name %1|%2|extra").arg(i).arg(QString::number(i) + QLatin1Char('5'));
      } else {
        b += n + ",name " + n + "," + n + "5\n";
        rows
            << QStringLiteral("%1|name %1|%2%3").arg(i).arg(QString::number(i) + QLatin1Char('5'), is_short ? "" : "|");
      }
    }
    const ReadOutcome out = read_file(tavrix_test::write_file(dir_, QStringLiteral("uneven.csv"), b));
    const auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(),
             is_short ? QStringList({"id", "name", "amount"}) : QStringList({"id", "name", "amount", "Unnamed: 3"}));
    QCOMPARE(f->value_type_names(), is_short ? QStringList({"int64", "object", "int64"})
                                             : QStringList({"int64", "object", "int64", "object"}));
    QCOMPARE(f->row_count(), qint64(rows.size()));
    for (qint64 r = 0; r < f->row_count(); ++r) {
      QStringList row;
      for (int c = 0; c < f->column_count(); ++c) row << f->value_text(r, c);
      QCOMPARE(row.join(QLatin1Char('|')), rows[r]);
    }
    QCOMPARE(out.warning, is_short ? QStringLiteral("uneven.csv: 1 row had fewer fields than the header and was padded "
                                                    "with empty values: line %1.")
                                         .arg(at + 1)
                                   : QStringLiteral("uneven.csv: 1 row had more fields, kept in the added column "
                                                    "\"Unnamed: 3\": line %1.")
                                         .arg(at + 1));
  }
};

QTEST_GUILESS_MAIN(TestCsvScan)
#include "tst_csv_scan.moc"
