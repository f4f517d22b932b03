#pragma once

// Lines that one odd line among plain rows decides: an apostrophe value over an escaped line end and a backslash before
// a quote in a file that doubles them, each at row 4, at the last of 1,000 rows and at row 25,000 of 30,000; and a
// comment line wider than the rows.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

inline void quoting_left_rows(TableRows& add) {
  add.add_file_read_columns();
  const QList<std::pair<int, int>> places{{4, 1000}, {1000, 1000}, {25000, 30000}};
  // An apostrophe-quoted value holding a separator carried over two lines by a backslash before its line end.
  for (const auto& [at, rows] : places) {
    QByteArray b = "id,name,v\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      b += n + ",'" + (i == at ? "first\\\nsecond, " + n : "name " + n) + "'," + n + ".5\n";
      cells << QStringLiteral("%1|%2|%1.5").arg(i).arg(i == at ? QStringLiteral("first\nsecond, %1").arg(i)
                                                                : QStringLiteral("name %1").arg(i));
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
                   .arg(i == at        ? QStringLiteral("x \",y %1").arg(i)
                        : i % 11 == 0 ? QStringLiteral("say \"hi\" %1").arg(i)
                                      : QStringLiteral("name %1").arg(i));
    }
    add.addRow("a backslash before a quote in a file that doubles them at row %d of %d", at, rows)
        << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral("f.csv: quotes inside values were written escaped with \"\\\": line %1.").arg(at + 1)
        << qint64(1);
  }
  // A comment line of more fields than the header-less rows, above them or among the first of them.
  for (const int at : {0, 4}) {
    QByteArray b = at == 0 ? "# a, b, c, d, e\n" : "";
    QStringList cells;
    for (int i = 1; i <= 1000; ++i) {
      if (i == at) b += "# a, b, c, d, e\n";
      b += QByteArray::number(i) + "," + QByteArray::number(2 * i) + "\n";
      cells << QStringLiteral("%1|%2").arg(i).arg(2 * i);
    }
    add.addRow("a comment line wider than the rows %s", at == 0 ? "above them" : "above line 4")
        << b << QStringList{"column0", "column1"} << QStringList{"int64", "int64"} << cells
        << (at == 0 ? QStringLiteral("f.csv: skipped 1 comment line (\"#\") above the header.")
                    : QStringLiteral("f.csv: skipped 1 comment line (\"#\") below the header: line 5."))
        << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
