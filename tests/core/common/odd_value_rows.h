// One odd value among a column's values: a row per value shape at each place asked (the odd value's data row in a
// file of so many rows), and the check that the file reads as the shape says, every cell, in the reads it gives.
#pragma once

#include <QtTest>
#include <utility>

#include "core/common/reader_checks.h"
#include "support/reader_tables.h"
#include "support/test_support.h"

namespace tavrix_test {

// Places as (rows of the file, the odd value's data row).
inline void add_odd_value_rows(const QList<std::pair<int, int>>& places) {
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("at");
  const QList<reader_tables::Shape> all = reader_tables::shapes();
  for (int s = 0; s < all.size(); ++s)
    for (const auto& [rows, at] : places)
      QTest::addRow("%s, row %d of %d", qPrintable(all[s].name), at, rows) << s << rows << at;
}

inline void check_odd_value(const QString& dir) {
  QFETCH(int, shape);
  QFETCH(int, rows);
  QFETCH(int, at);
  const reader_tables::Shape s = reader_tables::shapes()[shape];
  QStringList cells;
  const QByteArray bytes = reader_tables::shape_file(s, rows, at, &cells);
  const QString path = write_file(dir, QStringLiteral("f.csv"), bytes);
  QString note = s.note.contains(QLatin1String("%1")) ? s.note.arg(at + 1) : s.note;
  if (s.first_cell >= 0) note = note.arg(cells[at == 1 ? 1 : 0].split(QLatin1Char('|'))[s.first_cell]);
  if (s.listed) {
    note = note.arg(s.listed(rows, at));
  } else if (s.lines) {
    // No lines: the note names none ("...: %2." loses its place).
    const QList<qint64> lines = s.lines(rows, at);
    note = lines.isEmpty() ? note.replace(QStringLiteral(": %2"), QString())
                           : note.arg(reader_tables::listed_lines(lines));
  }
  check_read(path, s.columns, s.types, cells, note, s.reads);
}

}  // namespace tavrix_test
