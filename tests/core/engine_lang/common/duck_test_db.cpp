/*
 * Runs SQL through the DuckDB C API on one in-memory database and hands the results back as Qt
 * strings. Statements pass through _run, which prepares, binds and executes; exec turns the
 * outcome into an error text, while _rows turns it into cells or throws. The query methods differ
 * in how _rows writes nulls and whether it insists on text columns. A duckdb_result filled by _run
 * belongs to the caller, which must destroy it after success and failure alike.
 */
#include "duck_test_db.h"

#include <stdexcept>

#include "tavrixcore/engine/number_sql.h"

DuckTestDb::DuckTestDb() {
  duckdb_open(nullptr, &db_);
  duckdb_connect(db_, &conn_);
  tavrixcore::engine::register_number_functions(conn_);
  // A fixed zone keeps the text of zoned timestamps the same on each machine.
  exec("SET TimeZone = 'UTC'");
  // StepRunner::run reads a table back without ORDER BY and checks the row order, which relies on
  // this setting.
  exec("SET preserve_insertion_order = true");
}

DuckTestDb::~DuckTestDb() {
  // The connection goes before its database; narrowing_ is destroyed after this body, so it
  // outlives both.
  duckdb_disconnect(&conn_);
  duckdb_close(&db_);
}

bool DuckTestDb::_run(const QString& sql, const QVariantList& params, duckdb_result* result, QString* error) {
  duckdb_prepared_statement stmt = nullptr;
  const QByteArray text = sql.toUtf8();
  // Prepare resolves the functions a statement names, so whatever this sets up for the text has to
  // come first.
  narrowing_.provide_for(db_, text);
  if (duckdb_prepare(conn_, text.constData(), &stmt) == DuckDBError) {
    *error = QString::fromUtf8(duckdb_prepare_error(stmt));
    duckdb_destroy_prepare(&stmt);
    // leave an empty result behind, so that callers may destroy it either way
    duckdb_query(conn_, "SELECT 1 WHERE false", result);
    return false;
  }
  for (int i = 0; i < params.size(); ++i) {
    const QVariant& v = params[i];
    // DuckDB counts parameters from 1, so params[0] binds to $1.
    const idx_t k = idx_t(i + 1);
    if (v.isNull() || !v.isValid())
      duckdb_bind_null(stmt, k);
    else if (v.typeId() == QMetaType::Bool)
      duckdb_bind_boolean(stmt, k, v.toBool());
    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
      duckdb_bind_int64(stmt, k, v.toLongLong());
    else if (v.typeId() == QMetaType::Double)
      duckdb_bind_double(stmt, k, v.toDouble());
    else
      duckdb_bind_varchar(stmt, k, v.toString().toUtf8().constData());
  }
  const bool ok = duckdb_execute_prepared(stmt, result) == DuckDBSuccess;
  if (!ok) *error = QString::fromUtf8(duckdb_result_error(result));
  duckdb_destroy_prepare(&stmt);
  return ok;
}

QString DuckTestDb::exec(const QString& sql, const QVariantList& params) {
  duckdb_result r;
  QString error;
  _run(sql, params, &r, &error);
  duckdb_destroy_result(&r);
  return error;
}

QList<QStringList> DuckTestDb::_rows(const QString& sql, const QVariantList& params, const QString& null_text,
                                     bool text_only) {
  duckdb_result r;
  QString error;
  if (!_run(sql, params, &r, &error)) {
    duckdb_destroy_result(&r);
    throw std::runtime_error(error.toStdString());
  }
  QList<QStringList> out;
  const idx_t nc = duckdb_column_count(&r);
  // Checked before the row loop, so a wrong column type is refused even when the result has no
  // rows.
  for (idx_t c = 0; text_only && c < nc; ++c)
    if (duckdb_column_type(&r, c) != DUCKDB_TYPE_VARCHAR) {  // as the engine's probe refuses it
      duckdb_destroy_result(&r);
      throw std::runtime_error("Internal: probe column " + std::to_string(c) + " is not text");
    }
  const idx_t nr = duckdb_row_count(&r);
  for (idx_t row = 0; row < nr; ++row) {
    QStringList cells;
    for (idx_t c = 0; c < nc; ++c) {
      if (duckdb_value_is_null(&r, c, row)) {
        // With a null QString as null_text, a null cell stays distinct from an empty text, which
        // arrives empty but non-null.
        cells << null_text;
        continue;
      }
      char* v = duckdb_value_varchar(&r, c, row);
      cells << QString::fromUtf8(v);
      // The C API allocates the text and leaves it to the caller to free.
      duckdb_free(v);
    }
    out << cells;
  }
  duckdb_destroy_result(&r);
  return out;
}

QList<QStringList> DuckTestDb::rows(const QString& sql, const QVariantList& params) {
  return _rows(sql, params, QStringLiteral("NULL"));
}

QList<QPair<QString, QString>> DuckTestDb::table_columns(const QString& table) {
  QList<QPair<QString, QString>> out;
  for (const auto& row : rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = $1 "
                              "ORDER BY ordinal_position",
                              {table}))
    out.append({row[0], row[1]});
  return out;
}

QList<QStringList> DuckTestDb::probe(const tavrixcore::engine::lang::CompiledSql& q) {
  return _rows(q.sql, q.params, QString());
}

QList<QStringList> DuckTestDb::probe_text(const tavrixcore::engine::lang::CompiledSql& q) {
  return _rows(q.sql, q.params, QString(), true);
}

QString DuckTestDb::column_text(const QString& sql, const QVariantList& params) {
  QStringList out;
  // Rows holding 1 and null give "1,NULL".
  for (const auto& row : rows(sql, params)) out << row.value(0);
  return out.join(",");
}
