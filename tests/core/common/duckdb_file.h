#pragma once

#include <duckdb.h>

#include <QFile>
#include <QString>

namespace tavrix_test {

// A new DuckDB database file at `path` (an earlier one is replaced) after running `sql` in it; "" when all went
// well, else the engine's reason.
inline QString make_duckdb_file(const QString& path, const char* sql) {
  QFile::remove(path);
  duckdb_database db = nullptr;
  duckdb_connection con = nullptr;
  if (duckdb_open(path.toUtf8().constData(), &db) != DuckDBSuccess) return QStringLiteral("cannot open ") + path;
  QString error;
  if (duckdb_connect(db, &con) != DuckDBSuccess) {
    error = QStringLiteral("cannot connect to ") + path;
  } else {
    duckdb_result r;
    if (duckdb_query(con, sql, &r) != DuckDBSuccess) error = QString::fromUtf8(duckdb_result_error(&r));
    duckdb_destroy_result(&r);
    duckdb_disconnect(&con);
  }
  duckdb_close(&db);
  return error;
}

}  // namespace tavrix_test
