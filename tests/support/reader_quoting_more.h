#pragma once

// Quoting that one record decides: a comment line wider than the one header-less row below it, and a quote mark a
// backslash escapes inside a value over two lines, beside doubled quotes or right before the line end (at row 4 of 4,
// 500 of 1,000 and 25,000 of 30,000).

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

inline void quoting_left_over_rows(TableRows& add) {
  read_of_row_columns(add);
  const QString skipped = QStringLiteral(
      "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as column "
      "names (it looks like the other rows).");
  // One row of numbers under a comment of more fields: the row is data, the comment no header.
  for (const char* d : {",", ";"}) {
    const QByteArray s(d);
    for (const QByteArray& end : {QByteArray("\n"), QByteArray()})
      add.addRow("a comment wider than the one header-less row, '%s'%s", d, end.isEmpty() ? ", no line end" : "")
          << "# a" + s + " b" + s + " c" + s + " d\n1" + s + "2" + end << QStringList{"column0", "column1"}
          << QStringList{"int64", "int64"} << QStringList{"1|2"} << skipped << qint64(1);
  }
  // `id,name,v` rows quoted, row `at` holding `odd` over two lines, read as `cell`; row 2 `second`, read as `cell2`.
  const auto file = [](int at, int rows, const QByteArray& odd, const QString& cell, const QByteArray& second,
                       const QString& cell2, QStringList& cells) {
    QByteArray b = "id,name,v\n";
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      b += n + "," + (i == at ? odd : i == 2 ? second : "\"name " + n + "\"") + "," + n + "\n";
      cells << QStringLiteral("%1|%2|%1")
                   .arg(i)
                   .arg(i == at  ? cell
                        : i == 2 ? cell2
                                 : QStringLiteral("name %1").arg(i));
    }
    return b;
  };
  const QString note = QStringLiteral("f.csv: quotes inside values were written escaped with \"\\\": line %1.");
  for (const auto& [at, rows] : QList<std::pair<int, int>>{{4, 4}, {500, 1000}, {25000, 30000}}) {
    QStringList doubled, before_end;
    const QByteArray over = file(at, rows, "\"a \\\"b\\\"\nc\"", QStringLiteral("a \"b\"\nc"), "\"x \"\"y\"\"\"",
                                 QStringLiteral("x \"y\""), doubled);
    add.addRow("an escaped quote over two lines beside doubled quotes at row %d of %d", at, rows)
        << over << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "int64"} << doubled
        << note.arg(at + 1) << qint64(1);
    const QByteArray end =
        file(at, rows, "\"a \\\"\nc\"", QStringLiteral("a \"\nc"), "\"plain\"", QStringLiteral("plain"), before_end);
    add.addRow("an escaped quote before the line end in a value at row %d of %d", at, rows)
        << end << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "int64"} << before_end
        << note.arg(at + 1) << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
