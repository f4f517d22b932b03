// A delimited file read as the application reads it, and the checks of what came out: every cell, the columns,
// their types and the note.
#pragma once

#include <QtTest>

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrix_test {

inline tavrixcore::engine::ReadOutcome read_file(const QString& path) {
  auto& eng = tavrixcore::engine::Engine::instance();
  return tavrixcore::engine::FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")),
                                              {});
}

// Every row's cells joined with '|'.
inline QStringList joined_rows(const tavrixcore::DataFramePtr& f) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) {
    QStringList row;
    for (int c = 0; c < f->column_count(); ++c) row << f->value_text(r, c);
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

// Checks a read's every cell, its columns, their types and its note.
inline void check_frame(const tavrixcore::engine::ReadOutcome& out, const QStringList& columns,
                        const QStringList& types, const QStringList& rows, const QString& note) {
  auto f = tavrixcore::DataFrame::from_table(out.table);
  QCOMPARE(f->columns(), columns);
  QCOMPARE(f->column_count(), columns.size());
  QCOMPARE(f->value_type_names(), types);
  const QStringList got = joined_rows(f);
  QCOMPARE(got.size(), rows.size());
  for (int r = 0; r < rows.size(); ++r)
    if (got[r] != rows[r]) QFAIL(qPrintable(QStringLiteral("row %1: %2 != %3").arg(r).arg(got[r], rows[r])));
  QCOMPARE(out.warning, note);
}

}  // namespace tavrix_test
