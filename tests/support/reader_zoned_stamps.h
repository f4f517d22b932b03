#pragma once

// Timestamps with a UTC offset beside timestamps without one in a delimited file, shared by the whole-file reader
// test and the code export tests that run every file through exported code.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// An instant (with a UTC offset) and a local time are no one kind: the column is text, each value as written, and
// the note names the instants, wherever the first stands (the first row, the middle, past the rows a sample reads,
// the last). A column of instants alone is read as instants in UTC. Columns: bytes, columns, types, rows, warning,
// reads; `sniffs` the engine's sniffs (-1: not pinned).
inline void zoned_beside_local_stamps_rows(TableRows& add) {
  add.add_file_read_columns();
  add.addColumn<int>("sniffs");
  const QStringList columns{"id", "t"}, text{"int64", "object"};
  const auto note = [](const QString& values, const QString& lines) {
    return QStringLiteral(
               "f.csv: the column \"t\" holds date and time values and other text (%1) and was kept as "
               "text: %2.")
        .arg(values, lines);
  };
  add.newRow("an instant above two local times")
      << QByteArray("id,t\n1,2024-06-02 10:30:15+02:00\n2,2024-06-02 11:00:00\n3,2024-06-03 09:00:00\n") << columns
      << text << QStringList{"1|2024-06-02 10:30:15+02:00", "2|2024-06-02 11:00:00", "3|2024-06-03 09:00:00"}
      << note(QStringLiteral("\"2024-06-02 10:30:15+02:00\""), QStringLiteral("line 2")) << qint64(1) << -1;
  add.newRow("instants in Z and -0530 between local times after a T")
      << QByteArray(
             "id,t\n1,2024-06-02T11:00:00\n2,2024-06-02T10:30:15Z\n3,2024-06-03T09:00:00\n"
             "4,2024-06-03T09:15:00-0530\n")
      << columns << text
      << QStringList{"1|2024-06-02T11:00:00", "2|2024-06-02T10:30:15Z", "3|2024-06-03T09:00:00",
                     "4|2024-06-03T09:15:00-0530"}
      << note(QStringLiteral("\"2024-06-02T10:30:15Z\", \"2024-06-03T09:15:00-0530\""), QStringLiteral("lines 3, 5"))
      << qint64(1) << -1;
  {
    // A local date past the rows a sample reads, among instants: the instants are the other text.
    QByteArray b = "id,t\n";
    QStringList rows;
    for (int i = 1; i <= 30000; ++i) {
      const QString t = i == 25000 ? QStringLiteral("2024-06-02") : QStringLiteral("2024-06-02T10:30:15+02:00");
      b += QByteArray::number(i) + ',' + t.toLatin1() + '\n';
      rows << QStringLiteral("%1|%2").arg(i).arg(t);
    }
    add.newRow("a local date at row 25000 of 30000 among instants")
        << b << columns << text << rows
        << note(QStringLiteral("\"2024-06-02T10:30:15+02:00\""),
                QStringLiteral("lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 29989 more"))
        << qint64(1) << -1;
  }
  // One instant among many local times, at row `at` of `n`.
  const auto one_instant = [&](const char* tag, int n, int at) {
    QByteArray b = "id,t\n";
    QStringList rows;
    for (int i = 1; i <= n; ++i) {
      const QString local = QStringLiteral("2024-06-%1 %2:%3:00")
                                .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                .arg(i % 24, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'));
      const QString t = i == at ? QStringLiteral("2024-06-02 10:30:15+02:00") : local;
      b += QByteArray::number(i) + ',' + t.toLatin1() + '\n';
      rows << QStringLiteral("%1|%2").arg(i).arg(t);
    }
    add.newRow(tag) << b << columns << text << rows
                    << note(QStringLiteral("\"2024-06-02 10:30:15+02:00\""), QStringLiteral("line %1").arg(at + 1))
                    << qint64(1) << -1;
  };
  one_instant("an instant at row 500 of 1000", 1000, 500);
  one_instant("an instant at row 4 of 30000", 30000, 4);
  one_instant("an instant at the last row of 30000", 30000, 30000);
  add.newRow("instants alone") << QByteArray("id,t\n1,2024-06-02T10:30:00+02:30\n2,2024-06-03T10:30:00+05:45\n")
                               << columns << QStringList{"int64", "datetime64[ns, UTC]"}
                               << QStringList{"1|2024-06-02 08:00:00+00:00", "2|2024-06-03 04:45:00+00:00"} << QString()
                               << qint64(1) << -1;
}

}  // namespace tavrix_test::reader_tables
