#pragma once

// Lines that one odd line among plain rows decides: an apostrophe value over an escaped line end far down, a backslash
// before a quote in a file that doubles them (at row 4, at the last of 1,000 rows and at row 25,000 of 30,000), and a
// comment line wider than the rows.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

inline void quoting_left_rows(TableRows& add) {
  add.add_file_read_columns();
  const QList<std::pair<int, int>> places{{4, 1000}, {1000, 1000}, {25000, 30000}};
  // An apostrophe-quoted value holding a separator carried over two lines by a backslash before its line end, past
  // the engine's sample (nearer the top the apostrophes the sniff sees settle it).
  {
    const int at = 25000, rows = 30000;
    QByteArray b = "id,name,v\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      b += n + ",'" + (i == at ? "first\\\nsecond, " + n : "name " + n) + "'," + n + ".5\n";
      cells << QStringLiteral("%1|%2|%1.5")
                   .arg(i)
                   .arg(i == at ? QStringLiteral("first\nsecond, %1").arg(i) : QStringLiteral("name %1").arg(i));
    }
    add.addRow("apostrophes over an escaped line end beside a separator at row %d of %d", at, rows)
        << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
               "doubled apostrophe inside a value: line %1; 1 line break written as \"\\\" before the line end "
               "was read as a line break in its value: line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // A file that doubles its quotes, one quote in a value written with a backslash before it (as a backslash-escape
  // file writes it).
  for (const auto& [at, rows] : places) {
    QByteArray b = "id,name,v\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray name = i == at ? "x \\\",y " + n : i % 11 == 0 ? "say \"\"hi\"\" " + n : "name " + n;
      b += n + ",\"" + name + "\"," + n + ".5\n";
      cells << QStringLiteral("%1|%2|%1.5")
                   .arg(i)
                   .arg(i == at       ? QStringLiteral("x \",y %1").arg(i)
                        : i % 11 == 0 ? QStringLiteral("say \"hi\" %1").arg(i)
                                      : QStringLiteral("name %1").arg(i));
    }
    add.addRow("a backslash before a quote in a file that doubles them at row %d of %d", at, rows)
        << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral("f.csv: quotes inside values were written escaped with \"\\\": line %1.").arg(at + 1)
        << qint64(1);
  }
  // A comment line of more fields than the header-less rows below it.
  {
    QByteArray b = "# a, b, c, d, e\n";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      b += QByteArray::number(i) + "," + QByteArray::number(2 * i) + "\n";
      cells << QStringLiteral("%1|%2").arg(i).arg(2 * i);
    }
    add.newRow("a comment line wider than the header-less rows below it")
        << b << QStringList{"column0", "column1"} << QStringList{"int64", "int64"} << cells
        << QStringLiteral(
               "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as "
               "column names (it looks like the other rows).")
        << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
