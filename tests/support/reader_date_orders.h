#pragma once

// Dates of day and month then the year, whose every day is 12 or less: either order reads them. Such a column is read
// day first and the note says so; one date of a day past 12 anywhere decides the order, and nothing is said.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// How a file's `when` column is written: its separator, a time of day, the order (month first as a US export writes
// it, with CRLF), and quotes.
struct DateOrderForm {
  QString sep;   // "/", "-" or "."
  QString time;  // "", " HH:mm:ss" or " HH:mm"
  bool month_first = true;
  bool quoted = false;
  QString name() const {
    const QString d = month_first ? QStringLiteral("m%1d%1Y").arg(sep) : QStringLiteral("d%1m%1Y").arg(sep);
    const QString t = time.isEmpty()                       ? QString()
                      : time.endsWith(QLatin1String("ss")) ? QStringLiteral(" with seconds")
                                                           : QStringLiteral(" with minutes");
    return d + t + (quoted ? QStringLiteral(", quoted") : QString());
  }
};

inline QList<DateOrderForm> date_order_forms() {
  QList<DateOrderForm> out;
  for (const char* sep : {"/", "-", "."})
    for (const char* time : {"", " HH:mm:ss", " HH:mm"})
      for (const bool quoted : {false, true})
        out << DateOrderForm{QString::fromLatin1(sep), QString::fromLatin1(time), true, quoted};
  // Written day first: read as written, said all the same.
  for (const char* sep : {"/", "-", "."}) out << DateOrderForm{QString::fromLatin1(sep), QString(), false, false};
  return out;
}

// `rows` rows `id,when` of days and months of 1 to 12 alone, but data row `at` (0: none) on the 13th; `cells` gets each
// row as read: as written where the 13th tells the order, else day first.
inline QByteArray date_order_file(const DateOrderForm& f, int rows, int at, QStringList& cells) {
  const QByteArray end = f.month_first ? "\r\n" : "\n";
  QByteArray b = "id,when" + end;
  const QString write = (f.month_first ? QStringLiteral("MM%1dd%1yyyy") : QStringLiteral("dd%1MM%1yyyy")).arg(f.sep);
  const bool told = at > 0;
  for (int i = 1; i <= rows; ++i) {
    const QDate d(2024, 1 + i % 12, i == at ? 13 : 1 + (5 * i) % 12);
    const QTime t(i % 24, i % 60, f.time.endsWith(QLatin1String("ss")) ? i % 60 : 0);
    const QString v = d.toString(write) + (f.time.isEmpty() ? QString() : t.toString(f.time.mid(1)).prepend(u' '));
    b += QByteArray::number(i) + "," + (f.quoted ? '"' + v.toLatin1() + '"' : v.toLatin1()) + end;
    const QDate read = told || !f.month_first ? d : QDate(2024, d.day(), d.month());
    cells << QStringLiteral("%1|%2").arg(i).arg(
        read.toString(Qt::ISODate) + (f.time.isEmpty() ? QString() : t.toString(QStringLiteral(" HH:mm:ss"))));
  }
  return b;
}

// Small files of such dates beside other values and columns: bytes, columns, types, rows, warning, reads.
inline void date_order_files_rows(TableRows& add) {
  add.add_file_read_columns();
  const QStringList id_when{"id", "when"}, dated{"int64", "datetime64[ns]"};
  add.newRow("every day the same as its month")
      << QByteArray("id,when\n1,01/01/2020\n2,02/02/2021\n3,12/12/2022\n") << id_when << dated
      << QStringList{"1|2020-01-01", "2|2021-02-02", "3|2022-12-12"} << QString() << qint64(1);
  add.newRow("beside n/a and an empty field")
      << QByteArray("id,when\n1,02/06/2024\n2,n/a\n3,03/11/2024\n4,\n") << id_when << dated
      << QStringList{"1|2024-06-02", "2|", "3|2024-11-03", "4|"}
      << "f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line 3; " +
             day_first_note(QStringLiteral("when"), QStringLiteral("/"), QStringLiteral("lines 2, 4")) + "."
      << qint64(1);
  add.newRow("beside a blank, semicolons")
      << QByteArray("id;when\n1;02.06.2024\n2; \n3;03.11.2024\n") << id_when << dated
      << QStringList{"1|2024-06-02", "2|", "3|2024-11-03"}
      << "f.csv: the date column \"when\" holds \" \" for a missing value, read as missing: line 3; " +
             day_first_note(QStringLiteral("when"), QStringLiteral("."), QStringLiteral("lines 2, 4")) + "."
      << qint64(1);
  add.newRow("beside a date with a time of day")
      << QByteArray("id,when\n1,02/06/2024\n2,03/11/2024 10:00\n3,04/05/2024\n") << id_when << dated
      << QStringList{"1|2024-06-02 00:00:00", "2|2024-11-03 10:00:00", "3|2024-05-04 00:00:00"}
      << "f.csv: the date column \"when\" holds dates with a time of day too and was read as dates and times: line "
         "3; " +
             day_first_note(QStringLiteral("when"), QStringLiteral("/"), QStringLiteral("lines 2, 3, 4")) + "."
      << qint64(1);
  add.newRow("with a T before the time of day")
      << QByteArray("id,when\n1,02/06/2024T10:00\n2,03/11/2024T11:00\n") << id_when << dated
      << QStringList{"1|2024-06-02 10:00:00", "2|2024-11-03 11:00:00"}
      << "f.csv: " + day_first_note(QStringLiteral("when"), QStringLiteral("/"), QStringLiteral("lines 2, 3")) + "."
      << qint64(1);
  add.newRow("two columns, each said")
      << QByteArray("a,b\n02/06/2024,02/06/2024\n03/11/2024,03/04/2024\n") << QStringList{"a", "b"}
      << QStringList{"datetime64[ns]", "datetime64[ns]"}
      << QStringList{"2024-06-02|2024-06-02", "2024-11-03|2024-04-03"}
      << "f.csv: " + day_first_note(QStringLiteral("a"), QStringLiteral("/"), QStringLiteral("lines 2, 3")) + "; " +
             day_first_note(QStringLiteral("b"), QStringLiteral("/"), QStringLiteral("lines 2, 3")) + "."
      << qint64(1);
  // One format serves every date column: the 13th of the other column tells the order of both.
  for (const char* at : {"2", "4"}) {
    const bool last = QLatin1String(at) == QLatin1String("4");
    const QByteArray b = QByteArray("a,b\n02/06/2024,") + (last ? "02/03/2024" : "02/13/2024") +
                         "\n03/11/2024,03/04/2024\n04/05/2024," + (last ? "04/13/2024" : "04/05/2024") + "\n";
    add.addRow("month first told by the other column's 13th at line %s", at)
        << b << QStringList{"a", "b"} << QStringList{"datetime64[ns]", "datetime64[ns]"}
        << QStringList{QStringLiteral("2024-02-06|2024-02-%1").arg(QLatin1String(last ? "03" : "13")),
                       "2024-03-11|2024-03-04",
                       QStringLiteral("2024-04-05|2024-04-%1").arg(QLatin1String(last ? "13" : "05"))}
        << "f.csv: the dates in \"a\" read as day/month or month/day alike; they were read as month/day "
           "(12/31/2024): lines 2, 3, 4."
        << qint64(1);
  }
}

// `rows` rows `id,a,b` of day-first dates in `a` (its first row on the 25th) and month-first dates in `b`, whose
// first day past 12 stands at data row `at`; `cells` gets each row as read, each column in its own order.
inline QByteArray opposite_orders_file(int rows, int at, QStringList& cells) {
  QByteArray b = "id,a,b\n";
  for (int i = 1; i <= rows; ++i) {
    const QDate a(2024, 1 + i % 12, i == 1 ? 25 : 1 + (5 * i) % 12),
        m(2024, 1 + (7 * i) % 12, i == at ? 13 : 1 + i % 12);
    b += QByteArray::number(i) + "," + a.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + "," +
         m.toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + "\n";
    cells << QStringLiteral("%1|%2|%3").arg(i).arg(a.toString(Qt::ISODate), m.toString(Qt::ISODate));
  }
  return b;
}

// Date columns that no one date format reads: ISO dates beside dates either order reads, and columns of opposite
// orders. Each column is read in its own order; the one read by a guess is named.
inline void date_orders_per_column_rows(TableRows& add) {
  add.add_file_read_columns();
  const QStringList dated{"int64", "datetime64[ns]", "datetime64[ns]"};
  add.newRow("ISO dates, then dates either order reads")
      << QByteArray("id,iso,dm\n1,2024-01-15,02/06/2024\n2,2024-02-20,03/11/2024\n3,2024-03-25,04/05/2024\n")
      << QStringList{"id", "iso", "dm"} << dated
      << QStringList{"1|2024-01-15|2024-06-02", "2|2024-02-20|2024-11-03", "3|2024-03-25|2024-05-04"}
      << "f.csv: " + day_first_note(QStringLiteral("dm"), QStringLiteral("/"), QStringLiteral("lines 2, 3, 4")) + "."
      << qint64(1);
  add.newRow("dates either order reads, then ISO dates, semicolons and dots")
      << QByteArray("id;dm;iso\n1;02.06.2024;2024-01-15\n2;03.11.2024;2024-02-20\n") << QStringList{"id", "dm", "iso"}
      << dated << QStringList{"1|2024-06-02|2024-01-15", "2|2024-11-03|2024-02-20"}
      << "f.csv: " + day_first_note(QStringLiteral("dm"), QStringLiteral("."), QStringLiteral("lines 2, 3")) + "."
      << qint64(1);
  add.newRow("ISO dates beside day-first dates told by a 25th")
      << QByteArray("id,iso,dm\n1,2024-01-15,25/06/2024\n2,2024-02-20,03/11/2024\n") << QStringList{"id", "iso", "dm"}
      << dated << QStringList{"1|2024-01-15|2024-06-25", "2|2024-02-20|2024-11-03"} << QString() << qint64(1);
  add.newRow("ISO dates beside either-order dates and n/a")
      << QByteArray("id,iso,dm\n1,2024-01-15,02/06/2024\n2,2024-02-20,n/a\n3,2024-03-25,04/05/2024\n")
      << QStringList{"id", "iso", "dm"} << dated
      << QStringList{"1|2024-01-15|2024-06-02", "2|2024-02-20|", "3|2024-03-25|2024-05-04"}
      << "f.csv: the date column \"dm\" holds \"n/a\" for a missing value, read as missing: line 3; " +
             day_first_note(QStringLiteral("dm"), QStringLiteral("/"), QStringLiteral("lines 2, 4")) + "."
      << qint64(1);
  add.newRow("day first beside month first, each told")
      << QByteArray("id,a,b\n1,25/03/2024,03/25/2024\n2,02/06/2024,02/06/2024\n3,13/11/2024,11/13/2024\n")
      << QStringList{"id", "a", "b"} << dated
      << QStringList{"1|2024-03-25|2024-03-25", "2|2024-06-02|2024-02-06", "3|2024-11-13|2024-11-13"} << QString()
      << qint64(1);
  add.newRow("day first with dashes beside month first with slashes")
      << QByteArray("id,a,b\n1,25-03-2024,02/06/2024\n2,02-06-2024,11/13/2024\n") << QStringList{"id", "a", "b"}
      << dated << QStringList{"1|2024-03-25|2024-02-06", "2|2024-06-02|2024-11-13"} << QString() << qint64(1);
  add.newRow("month first beside day first, n/a among the latter")
      << QByteArray("id,a,b\n1,03/25/2024,25/03/2024\n2,02/06/2024,n/a\n3,11/13/2024,02/06/2024\n")
      << QStringList{"id", "a", "b"} << dated
      << QStringList{"1|2024-03-25|2024-03-25", "2|2024-02-06|", "3|2024-11-13|2024-06-02"}
      << "f.csv: the date column \"b\" holds \"n/a\" for a missing value, read as missing: line 3." << qint64(1);
  // Dates and times alike, with seconds or hours and minutes alone.
  const QStringList stamped{"int64", "datetime64[ns]", "datetime64[ns]"};
  add.newRow("day first beside month first, dates and times")
      << QByteArray("id,a,b\n1,25/03/2024 10:00:00,03/25/2024 10:00:00\n2,02/06/2024 11:00:00,02/06/2024 11:00:00\n")
      << QStringList{"id", "a", "b"} << stamped
      << QStringList{"1|2024-03-25 10:00:00|2024-03-25 10:00:00", "2|2024-06-02 11:00:00|2024-02-06 11:00:00"}
      << QString() << qint64(1);
  add.newRow("day first beside month first, hours and minutes")
      << QByteArray("id,a,b\n1,25/03/2024 10:00,03/25/2024 10:30\n2,02/06/2024 11:00,02/06/2024 11:30\n")
      << QStringList{"id", "a", "b"} << stamped
      << QStringList{"1|2024-03-25 10:00:00|2024-03-25 10:30:00", "2|2024-06-02 11:00:00|2024-02-06 11:30:00"}
      << QString() << qint64(1);
  add.newRow("ISO dates and times beside dates and times either order reads")
      << QByteArray("id,iso,dm\n1,2024-01-15 10:00:00,02/06/2024 10:00:00\n2,2024-02-20 11:00:00,03/11/2024 11:00:00\n")
      << QStringList{"id", "iso", "dm"} << stamped
      << QStringList{"1|2024-01-15 10:00:00|2024-06-02 10:00:00", "2|2024-02-20 11:00:00|2024-11-03 11:00:00"}
      << "f.csv: " + day_first_note(QStringLiteral("dm"), QStringLiteral("/"), QStringLiteral("lines 2, 3")) + "."
      << qint64(1);
  add.newRow("day-first dates told by a 25th, then ISO dates")
      << QByteArray("id,dm,iso\n1,25/06/2024,2024-01-15\n2,03/11/2024,2024-02-20\n") << QStringList{"id", "dm", "iso"}
      << dated << QStringList{"1|2024-06-25|2024-01-15", "2|2024-11-03|2024-02-20"} << QString() << qint64(1);
  for (const int rows : {1000, 30000}) {
    QByteArray b = "id,iso,dm\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QDate iso = QDate(2020, 1, 1).addDays(i), d(2024, 1 + i % 12, 1 + (5 * i) % 12);
      b += QByteArray::number(i) + "," + iso.toString(Qt::ISODate).toLatin1() + "," +
           d.toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + "\n";
      cells << QStringLiteral("%1|%2|%3")
                   .arg(i)
                   .arg(iso.toString(Qt::ISODate), QDate(2024, d.day(), d.month()).toString(Qt::ISODate));
    }
    add.addRow("ISO dates beside dates either order reads, %d rows", rows)
        << b << QStringList{"id", "iso", "dm"} << dated << cells
        << "f.csv: " + day_first_note(QStringLiteral("dm"), QStringLiteral("/"), listed_lines(rows_but(rows, 0))) + "."
        << qint64(1);
  }
  for (const auto& [rows, at] : {std::pair{1000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}}) {
    QStringList cells;
    const QByteArray bytes = opposite_orders_file(rows, at, cells);
    add.addRow("day first beside month first told at row %d of %d", at, rows)
        << bytes << QStringList{"id", "a", "b"} << dated << cells << QString() << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
