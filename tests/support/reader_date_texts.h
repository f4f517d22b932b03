#pragma once

// Delimited columns of dates and times that no datetime column holds, kept as text as written: years of a sign or
// five digits (beyond 1677-09-22 to 2262-04-11), a 'T' beside a blank before the time. The note names the column, the
// first value that stops it and its line. Shared by tst_reader_whole_file and the code export tests, which run every
// file through exported code.

#include <QDate>

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// A file's bytes, the frame it reads to (columns, types, cells as "a|b") and its note, and the engine's sniffs of its
// load (-1: at least one).
inline void date_texts_named_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("warning");
  add.addColumn<int>("sniffs");
  const QStringList cols{"id", "d"}, text{"int64", "object"};
  const QString far = QStringLiteral(
      "f.csv: the column \"d\" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and "
      "was kept as text: \"%1\" at %2.");
  const QString other = QStringLiteral(
      "f.csv: the column \"d\" holds date and time values and other text (\"%1\") and was kept as text: line %2.");
  // `values` one a row after "id,d", each cell as written.
  const auto file = [](const QStringList& values) {
    QByteArray b = "id,d\n";
    QStringList rows;
    for (qsizetype i = 0; i < values.size(); ++i) {
      b += QByteArray::number(i + 1) + "," + values[i].toUtf8() + "\n";
      rows << QStringLiteral("%1|%2").arg(i + 1).arg(values[i]);
    }
    return std::pair{b, rows};
  };
  const auto row = [&](const char* tag, const QStringList& values, const QString& warning, int sniffs) {
    const auto [b, rows] = file(values);
    add.newRow(tag) << b << cols << text << rows << warning << sniffs;
  };
  row("a date of year 10000 among ISO dates", {"2024-06-02", "10000-01-01", "2024-06-03"},
      far.arg("10000-01-01", "line 3"), 0);
  row("dates before year 1 alone", {"-0044-03-15", "-0044-03-15"}, far.arg("-0044-03-15", "lines 2, 3"), 0);
  row("years of a sign and of five digits among dates and times",
      {"2024-06-02 10:30:15", "+12024-06-02T10:30:15", "2024-06-03 10:30", "-0001-12-31"},
      far.arg("+12024-06-02T10:30:15", "lines 3, 5"), -1);
  row("day-first dates and times, a 'T' beside a blank", {"13/06/2024 10:30:15", "02/06/2024T10:30:15"},
      other.arg("02/06/2024T10:30:15").arg(3), -1);
  // Text of one such value stays text, unnamed.
  row("a text column with one date of year 10000", {"ann", "10000-01-01", "bob"}, QString(), 0);
  // Wherever the value stands, every row counts.
  QStringList dates, stamps, negatives;
  for (int i = 1; i <= 1000; ++i) {
    dates << (i == 500 ? QStringLiteral("10000-01-01") : QDate(2024, 1, 1).addDays(i % 300).toString(Qt::ISODate));
    stamps << QDate(2024, 1, 1).addDays(i % 300).toString(i == 500 ? "dd/MM/yyyyT" : "dd/MM/yyyy ") + "10:30:15";
  }
  for (int i = 1; i <= 30; ++i) negatives << QStringLiteral("-%1-03-15").arg(i, 4, 10, QLatin1Char('0'));
  row("a date of year 10000 at row 500 of 1,000 ISO dates", dates, far.arg("10000-01-01", "line 501"), 0);
  row("a 'T' at row 500 of 1,000 day-first dates and times", stamps, other.arg(stamps[499]).arg(501), -1);
  row("30 dates before year 1", negatives, far.arg("-0001-03-15", "lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 20 more"),
      0);
}

}  // namespace tavrix_test::reader_tables
