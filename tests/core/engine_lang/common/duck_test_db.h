#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "duckdb.h"
#include "tavrixcore/engine/lang/sql_params.h"
#include "tavrixcore/engine/number_sql.h"

// An in-memory DuckDB for the compiler tests, opened as the engine opens its database (UTC session).
class DuckTestDb {
 public:
  DuckTestDb();
  ~DuckTestDb();
  DuckTestDb(const DuckTestDb&) = delete;
  DuckTestDb& operator=(const DuckTestDb&) = delete;

  // Runs a statement; returns the error text ("" on success).
  QString exec(const QString& sql, const QVariantList& params = {});
  // Runs a query and returns its rows, each cell as text ("NULL" for null); throws std::runtime_error on error.
  QList<QStringList> rows(const QString& sql, const QVariantList& params = {});
  QList<QStringList> rows(const tavrixcore::engine::lang::CompiledSql& q) { return rows(q.sql, q.params); }
  // Column names and DuckDB type texts of a table, in order.
  QList<QPair<QString, QString>> table_columns(const QString& table);
  // Rows with null cells as null QStrings (the step compilers' probe contract).
  QList<QStringList> probe(const tavrixcore::engine::lang::CompiledSql& q);
  // probe, refusing a column that is not text as the engine's probe does
  QList<QStringList> probe_text(const tavrixcore::engine::lang::CompiledSql& q);
  // One text cell per row of the first column, joined by ",".
  QString column_text(const QString& sql, const QVariantList& params = {});

 private:
  bool _run(const QString& sql, const QVariantList& params, duckdb_result* result, QString* error);
  // Rows of a query, each cell as text and null cells as `null_text`; throws std::runtime_error on error.
  QList<QStringList> _rows(const QString& sql, const QVariantList& params, const QString& null_text,
                           bool text_only = false);

  duckdb_database db_ = nullptr;
  duckdb_connection conn_ = nullptr;
  tavrixcore::engine::NarrowingFunctions narrowing_;
};
