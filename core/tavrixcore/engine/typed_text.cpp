#include "tavrixcore/engine/typed_text.h"

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine {

namespace {

bool is_bytes(const QString& origin) { return origin == QLatin1String("BLOB"); }
bool is_uuid(const QString& origin) { return origin == QLatin1String("UUID"); }
// A time of day is written as its text: the frame's text is the engine's own.
bool stays_text(const QString& origin) { return origin == QLatin1String("TIME"); }

// The text the reader shows for a value of `origin` (as canonical_expr reads it).
QString text_of_typed(const QString& expr, const QString& origin) {
  if (is_bytes(origin)) return QStringLiteral("base64(%1)").arg(expr);
  if (is_uuid(origin)) return QStringLiteral("CAST(%1 AS VARCHAR)").arg(expr);
  return QStringLiteral("CAST(to_json(%1) AS VARCHAR)").arg(expr);
}

}  // namespace

bool keeps_origin(duckdb_type t) {
  switch (t) {
    case DUCKDB_TYPE_BLOB:
    case DUCKDB_TYPE_UUID:
    case DUCKDB_TYPE_LIST:
    case DUCKDB_TYPE_STRUCT:
    case DUCKDB_TYPE_MAP:
    case DUCKDB_TYPE_ARRAY:
    case DUCKDB_TYPE_TIME:
      return true;
    default:
      return false;
  }
}

QHash<QString, QString> engine_type_names(DbConnection& con, const QString& from, const QStringList& columns) {
  QHash<QString, QString> out;
  if (columns.isEmpty()) return out;
  QueryResult r =
      con.query(QStringLiteral("SELECT column_name, column_type FROM (DESCRIBE SELECT * FROM %1)").arg(from));
  auto f = result_to_frame(r);
  for (qint64 i = 0; i < f->row_count(); ++i)
    if (columns.contains(f->value_text(i, 0))) out.insert(f->value_text(i, 0), f->value_text(i, 1));
  return out;
}

// The engine's try() blanks its argument's column in the rows it catches (1.4): each conversion is guarded instead.
QString typed_from_text(const QString& q, const QString& origin) {
  if (is_bytes(origin))
    return QStringLiteral(
               "CASE WHEN regexp_full_match(%1, '([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?') "
               "THEN from_base64(%1) END")
        .arg(q);
  if (is_uuid(origin)) return QStringLiteral("TRY_CAST(%1 AS UUID)").arg(q);
  return QStringLiteral("CASE WHEN json_valid(%1) THEN TRY_CAST(CAST(%1 AS JSON) AS %2) END").arg(q, origin);
}

QStringList columns_typed_back(DbConnection& con, const QString& from, const QHash<QString, QString>& origins) {
  QStringList names;
  for (auto it = origins.cbegin(); it != origins.cend(); ++it)
    if (!stays_text(it.value())) names << it.key();
  names.sort();
  if (names.isEmpty()) return {};
  QStringList checks;
  for (const QString& n : names) {
    const QString q = quote_identifier(n);
    const QString& origin = origins.value(n);
    checks << QStringLiteral("coalesce(bool_and(%1 IS NOT DISTINCT FROM %2), true)")
                  .arg(text_of_typed(typed_from_text(q, origin), origin), q);
  }
  QStringList out;
  try {
    QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(checks.join(QStringLiteral(", ")), from));
    auto f = result_to_frame(r);
    for (int c = 0; c < names.size(); ++c)
      if (f->iat(0, c).toBool()) out << names[c];
  } catch (const Error&) {
    // A type the engine no longer parses leaves every column as text.
    return {};
  }
  return out;
}

}  // namespace tavrixcore::engine
