/*
 * Has DuckDB split a query text into statements and prepare the only one, so its type can be read
 * without running it.
 */
#include "tavrixcore/engine/lang/user_sql_check.h"

#include <duckdb.h>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"

namespace tavrixcore::engine::lang {

namespace {

struct Extracted {
  duckdb_extracted_statements s = nullptr;
  ~Extracted() { duckdb_destroy_extracted(&s); }
};

struct Prepared {
  duckdb_prepared_statement p = nullptr;
  ~Prepared() { duckdb_destroy_prepare(&p); }
};

}  // namespace

void UserSqlCheck::check_single_select(DbConnection& connection, const QString& sql) {
  const QByteArray text = sql.toUtf8();
  // Declared before `prep`, so the prepared statement is destroyed first; both are released on
  // each throw below.
  Extracted ex;
  const idx_t count = duckdb_extract_statements(connection.raw(), text.constData(), &ex.s);
  // Zero means either a parse failure, which leaves a message, or text without a statement.
  if (count == 0) {
    const char* err = duckdb_extract_statements_error(ex.s);
    if (err && *err) throw Error(QString::fromUtf8(err));
    throw InvalidInputError(QStringLiteral("Empty SQL query"));
  }
  if (count != 1) throw InvalidInputError(QStringLiteral("Only a single SELECT query is allowed"));
  Prepared prep;
  // Binding happens here, so an unknown table already fails with DuckDB's message.
  if (duckdb_prepare_extracted_statement(connection.raw(), ex.s, 0, &prep.p) != DuckDBSuccess)
    throw Error(QString::fromUtf8(duckdb_prepare_error(prep.p)));
  if (duckdb_prepared_statement_type(prep.p) != DUCKDB_STATEMENT_TYPE_SELECT)
    throw InvalidInputError(QStringLiteral("Only a single SELECT query is allowed"));
}

}  // namespace tavrixcore::engine::lang
