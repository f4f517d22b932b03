#pragma once

// Quote marks that break a file's quoting, one in a file, at any row: before or beyond the engine's sample of the first
// 20,480 rows the file reads the same.

#include "support/reader_tables.h"

namespace tavrix_test::reader_tables {

// sqlcmd's `-s,` output of `rows` rows of id, n and name under a line of dashes, a blank line and "(N rows affected)"
// (CRLF): sqlcmd quotes no value, so every eleventh name holds quote marks as text (`say "hi" 11`), and the name at row
// `at` opens with one that nothing closes (`"Smith, J 500`). `cells` gets the rows as read.
inline QByteArray sqlcmd_stray_rows(int rows, int at, QStringList& cells) {
  QByteArray b = "id,n,name\r\n--,-,----\r\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    const QByteArray name = i == at ? "\"Smith, J " + k : i % 11 == 0 ? "say \"hi\" " + k : "name " + k;
    b += k + "," + QByteArray::number(3 * i) + "," + name + "\r\n";
    // The stray's row costs only itself: its quote opens a value that runs to the line's end.
    cells << QStringLiteral("%1|%2|%3")
                 .arg(i)
                 .arg(3 * i)
                 .arg(i == at ? QStringLiteral("Smith, J %1").arg(i) : QString::fromLatin1(name));
  }
  return b + "\r\n(" + QByteArray::number(rows) + " rows affected)\r\n";
}

// A dump's tab file (MySQL's OUTFILE) of `rows` rows of id, name and `i.5`: every eleventh name holds quote marks as
// text, the name at row `stray` opens with one that nothing closes, and the name at row `at` holds a tab or a line end
// escaped with a backslash. `cells` gets the rows as read.
inline QByteArray dump_stray_rows(int rows, int stray, int at, bool tab, QStringList& cells) {
  QByteArray b = "id\tname\tv\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    QByteArray name = i == stray ? "\"Smith, J " + k : i % 11 == 0 ? "say \"hi\" " + k : "name " + k;
    QString cell = QString::fromLatin1(name);
    if (i == at) {
      name = "first\\" + QByteArray(tab ? "\t" : "\n") + "second " + k;
      cell = QStringLiteral("first%1second %2").arg(tab ? QLatin1Char('\t') : QLatin1Char('\n')).arg(i);
    }
    b += k + "\t" + name + "\t" + k + ".5\n";
    cells << QStringLiteral("%1|%2|%1.5").arg(i).arg(cell);
  }
  return b;
}

// R's write.table with its default space separator, `rows` rows of id, a quoted name and `i.5`: the name at row `at`
// holds quote marks escaped with a backslash (`"say \"hi\" 500"`). With its default row names each row begins with its
// quoted name (`"500"`) under a header one name short. `cells` gets the rows as read.
inline QByteArray r_space_escaped_rows(int rows, int at, QStringList& cells, bool row_names = false) {
  QByteArray b = "\"id\" \"name\" \"v\"\n";
  for (int i = 1; i <= rows; ++i) {
    const QByteArray k = QByteArray::number(i);
    if (row_names) b += "\"" + k + "\" ";
    b += k + " \"" + (i == at ? "say \\\"hi\\\" " : "name ") + k + "\" " + k + ".5\n";
    cells << QStringLiteral("%1%2|%3 %2|%2.5")
                 .arg(row_names ? QStringLiteral("%1|").arg(i) : QString())
                 .arg(i)
                 .arg(i == at ? QStringLiteral("say \"hi\"") : QStringLiteral("name"));
  }
  return b;
}

// Each shape at 1,000 rows (`far`: false) or at 30,000 with the odd row among the first, past the engine's sample and
// last; the columns of file_lines_columns.
inline void late_quote_rows(TableRows& add, bool far) {
  const int rows = far ? 30000 : 1000;
  const QList<int> at_rows = far ? QList<int>{4, 20481, 25000, 30000} : QList<int>{500};
  for (const int at : at_rows) {
    QStringList cells;
    const QByteArray b = sqlcmd_stray_rows(rows, at, cells);
    add.addRow("sqlcmd's output with a quote mark nothing closes at row %d of %d", at, rows)
        << QStringLiteral("f.csv") << b << QStringList{"id", "n", "name"} << QStringList{"int64", "int64", "object"}
        << cells
        << QStringLiteral(
               "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as "
               "read; skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line "
               "%2.")
               .arg(at + 2)
               .arg(rows + 4)
        << qint64(1);
  }
  // The stray five rows above the escape, or far from it (a line end escaped above it puts it a line further down).
  QList<std::pair<int, int>> places;
  for (const int at : at_rows) places << std::pair{at, at == rows ? 4 : at + 5};
  for (const auto& [stray, at] : places)
    for (const bool tab : {true, false}) {
      QStringList cells;
      const QByteArray b = dump_stray_rows(rows, stray, at, tab, cells);
      const QString escaped =
          tab ? QStringLiteral("1 tab written as \"\\\" before it was read as a tab in its value: line %1").arg(at + 1)
              : QStringLiteral(
                    "1 line break written as \"\\\" before the line end was read as a line break in its value: line "
                    "%1")
                    .arg(at + 1);
      add.addRow("a dump's escaped %s at row %d of %d beside a quote mark nothing closes at row %d",
                 tab ? "tab" : "line end", at, rows, stray)
          << QStringLiteral("f.tsv") << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"}
          << cells
          << QStringLiteral(
                 "f.tsv: %1; 1 value begins with a quote mark that nothing closes; the file quotes no value, so the "
                 "quote mark was kept as written: line %2.")
                 .arg(escaped)
                 .arg(stray + 1 + (!tab && at < stray ? 1 : 0))
          << qint64(1);
    }
  for (const int at : at_rows) {
    QStringList cells;
    const QByteArray b = r_space_escaped_rows(rows, at, cells);
    add.addRow("R's space-separated table with quotes escaped by a backslash at row %d of %d", at, rows)
        << QStringLiteral("f.txt") << b << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"}
        << cells
        << QStringLiteral(
               "f.txt: the values are separated by spaces; quotes inside values were written escaped with \"\\\": "
               "line %1.")
               .arg(at + 1)
        << qint64(1);
  }
  // With the row names under a header one name short, the escape is named among the first lines too (the first sniff
  // reads the short header, the copy's the escape).
  for (const int at : far ? QList<int>{4} : QList<int>{4, 500}) {
    QStringList cells;
    const QByteArray b = r_space_escaped_rows(rows, at, cells, true);
    add.addRow("R's space-separated table with row names and quotes escaped by a backslash at row %d of %d", at, rows)
        << QStringLiteral("f.txt") << b << QStringList{"Unnamed: 0", "id", "name", "v"}
        << QStringList{"int64", "int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.txt: column 1 has no name in the header and was named \"Unnamed: 0\"; the values are separated by "
               "spaces; the header has one name fewer than the rows: the first column was read as the rows' names; "
               "quotes inside values were written escaped with \"\\\": line %1.")
               .arg(at + 1)
        << qint64(1);
  }
}

}  // namespace tavrix_test::reader_tables
