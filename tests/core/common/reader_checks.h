// A delimited file read as the application reads it, the engine's queries of the load counted (its reads, sniffs and
// reads of a copy), and the checks of what came out: every cell, the columns, their types and the note.
#pragma once

#include <QtTest>
#include <functional>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrix_test {

inline tavrixcore::engine::ReadOutcome read_file(const QString& path, const tavrixcore::engine::SampleSpec& spec = {}) {
  auto& eng = tavrixcore::engine::Engine::instance();
  return tavrixcore::engine::FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")),
                                              spec);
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

// The queries of the last load logged by the engine like `like`.
inline qint64 logged_queries(const char* like) {
  return tavrixcore::engine::Engine::instance().thread_connection().query_int(
      QStringLiteral("SELECT count(*) FROM duckdb_logs WHERE type = 'QueryLog' AND message LIKE %1")
          .arg(tavrixcore::engine::quote_literal(QString::fromLatin1(like))));
}

// The loads of the file the engine's reads make (sniffs of its first rows not counted), logged by the engine;
// `like`: the queries counted.
inline qint64 engine_reads(const std::function<void()>& load, const char* like = "%read_csv(%") {
  tavrixcore::engine::DbConnection& con = tavrixcore::engine::Engine::instance().thread_connection();
  con.execute(QStringLiteral("CALL enable_logging('QueryLog')"));
  con.execute(QStringLiteral("CALL truncate_duckdb_logs()"));
  try {
    load();
  } catch (...) {
    con.execute(QStringLiteral("CALL disable_logging()"));
    throw;
  }
  con.execute(QStringLiteral("CALL disable_logging()"));
  return logged_queries(like);
}

// What a load asked of the engine: its reads of the file, of them those in one part, its sniffs, and its reads of a
// rewritten copy. In what a check wants, -1 is not asked.
struct EngineCounts {
  qint64 reads = -1, in_one_part = -1, sniffs = -1, copies = -1;
};

// Reads the file at `path` (a sample by `spec`) as the application reads it into `out`, and what the load asked of the
// engine into `got`, its reads the queries like `like`; a read that throws fails the test.
inline void counted_read(const QString& path, tavrixcore::engine::ReadOutcome& out, EngineCounts& got,
                         const tavrixcore::engine::SampleSpec& spec = {}, const char* like = "%read_csv(%") {
  try {
    got.reads = engine_reads([&] { out = read_file(path, spec); }, like);
  } catch (const tavrixcore::Error& e) {
    QFAIL(qPrintable(e.message()));
  }
  got.in_one_part = logged_queries("%read_csv(%parallel = false%");
  got.sniffs = logged_queries("%sniff_csv(%");
  got.copies = logged_queries("%read_csv('%input_%");
}

// Checks the counts `want` asks against those of the load, its reads named where their count differs.
inline void check_counts(const EngineCounts& got, const EngineCounts& want, const char* like = "%read_csv(%") {
  if (want.reads >= 0 && got.reads != want.reads) {
    tavrixcore::engine::QueryResult r = tavrixcore::engine::Engine::instance().thread_connection().query(
        QStringLiteral("SELECT message FROM duckdb_logs WHERE type = 'QueryLog' AND message LIKE %1")
            .arg(tavrixcore::engine::quote_literal(QString::fromLatin1(like))));
    const auto f = tavrixcore::engine::result_to_frame(r);
    for (qint64 i = 0; i < f->row_count(); ++i) qWarning("read: %s", qPrintable(f->iat(i, 0).toString().left(600)));
    QCOMPARE(got.reads, want.reads);
  }
  if (want.in_one_part >= 0) QCOMPARE(got.in_one_part, want.in_one_part);
  if (want.sniffs >= 0) QCOMPARE(got.sniffs, want.sniffs);
  if (want.copies >= 0) QCOMPARE(got.copies, want.copies);
}

// Reads the file at `path` (a sample by `spec`) and checks it as check_frame does, and the counts `want` asks of it
// (its reads the queries like `like`).
inline void check_read(const QString& path, const QStringList& columns, const QStringList& types,
                       const QStringList& rows, const QString& note, const EngineCounts& want,
                       const tavrixcore::engine::SampleSpec& spec = {}, const char* like = "%read_csv(%") {
  tavrixcore::engine::ReadOutcome out;
  EngineCounts got;
  counted_read(path, out, got, spec, like);
  if (QTest::currentTestFailed()) return;
  check_frame(out, columns, types, rows, note);
  if (QTest::currentTestFailed()) return;
  check_counts(got, want, like);
}

// The same, asking the engine's reads alone (reads >= 0).
inline void check_read(const QString& path, const QStringList& columns, const QStringList& types,
                       const QStringList& rows, const QString& note, qint64 reads,
                       const tavrixcore::engine::SampleSpec& spec = {}, const char* like = "%read_csv(%") {
  check_read(path, columns, types, rows, note, EngineCounts{.reads = reads}, spec, like);
}

// The current test row's `bytes` written to `name` in `dir`, read and checked as check_read does against the row's
// `columns`, `types`, `rows`, `note` and `reads`.
inline void check_read_of_row(const QString& dir, const QString& name = QStringLiteral("f.csv")) {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, columns);
  QFETCH(QStringList, types);
  QFETCH(QStringList, rows);
  QFETCH(QString, note);
  QFETCH(qint64, reads);
  check_read(write_file(dir, name, bytes), columns, types, rows, note, reads);
}

}  // namespace tavrix_test
