#include "tavrixcore/engine/duckdb_file_reader.h"

#include <duckdb.h>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/typed_text.h"

namespace tavrixcore::engine {

namespace {

// True for a column a frame cannot hold as it is: bytes, nested values, UUIDs and the other exotic types, read as
// their text instead (canonical_expr).
bool read_as_text(duckdb_type t) { return dtype_of(t) == DType::OBJECT && t != DUCKDB_TYPE_VARCHAR; }

// `query`'s result read again with its date and time columns that hold values beyond a frame's range as text
// (their names, of `names`, go to `as_text`) and its exotic columns as their text (`origins` takes the engine type
// of those that keep one, by name). `first` is the first result; it ends when this runs a query.
std::shared_ptr<const DataFrame> read_again(DbConnection& src, const QString& query, QueryResult& first,
                                            const QStringList& names, QStringList* as_text,
                                            QHash<QString, QString>* origins) {
  QStringList aliases;
  std::vector<duckdb_type> types;
  for (int c = 0; c < first.column_count(); ++c) {
    aliases << quote_identifier(QStringLiteral("c%1").arg(c));
    types.push_back(first.column_type(c));
  }
  QString body = query.trimmed();
  while (body.endsWith(QLatin1Char(';'))) body = body.chopped(1).trimmed();
  // Positional names for the query's columns: its own may repeat. A comment on its last line ends there.
  const QString from = QStringLiteral("(%1\n) AS t(%2)").arg(body, aliases.join(QStringLiteral(", ")));
  const QList<bool> text = FileReader::far_time_columns(src, from, aliases, types);
  QStringList items, kept;
  for (int c = 0; c < names.size(); ++c) {
    const duckdb_type t = types[static_cast<size_t>(c)];
    if (text[c]) *as_text << names[c];
    if (!text[c] && keeps_origin(t)) kept << QStringLiteral("c%1").arg(c);
    const QString expr = text[c]           ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(aliases[c])
                         : read_as_text(t) ? canonical_expr(aliases[c], t)
                                           : aliases[c];
    items << QStringLiteral("%1 AS %2").arg(expr, quote_identifier(names[c]));
  }
  const QHash<QString, QString> types_of = engine_type_names(src, from, kept);
  for (auto it = types_of.cbegin(); it != types_of.cend(); ++it)
    origins->insert(names[it.key().mid(1).toInt()], it.value());
  QueryResult all =
      src.query(QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), from), {}, true);
  return result_to_frame(all);
}

}  // namespace

ReadOutcome read_duckdb_file(DbConnection& con, const QString& db_file, const QString& query, const QString& table_name,
                             const SampleSpec& spec, const QString& who) {
  duckdb_config cfg = nullptr;
  duckdb_create_config(&cfg);
  duckdb_set_config(cfg, "access_mode", "READ_ONLY");
  duckdb_set_config(cfg, "enable_external_access", "false");
  duckdb_database raw = nullptr;
  char* open_err = nullptr;
  const QByteArray path = db_file.toUtf8();
  const bool ok = duckdb_open_ext(path.constData(), &raw, cfg, &open_err) == DuckDBSuccess;
  duckdb_destroy_config(&cfg);
  if (!ok) {
    const QString e = QString::fromUtf8(open_err ? open_err : "");
    if (open_err) duckdb_free(open_err);
    throw Error(QStringLiteral("Could not open %1: %2").arg(who, e));
  }
  auto db = std::make_shared<Database>(raw, QString());
  DbConnection src(db);
  std::shared_ptr<const DataFrame> frame;
  QStringList as_text, notes;
  // The text columns standing for bytes, nested values or UUIDs: their engine types, by name.
  QHash<QString, QString> origins;
  // The frame holds an exact decimal as its text: its table takes the type back, (column, type) pairs.
  QList<QPair<QString, QString>> exact;
  try {
    QueryResult r = src.query(query, {}, true);
    // Repeated column names (a join's two "id" columns) become "id", "id.1", as from the servers.
    QStringList given, names;
    for (int c = 0; c < r.column_count(); ++c) {
      given << r.column_name(c);
      names << FileReader::unique_name(given.last(), names);
      duckdb_logical_type lt = r.column_logical_type(c);
      if (duckdb_get_type_id(lt) == DUCKDB_TYPE_DECIMAL && decimal_as_text(duckdb_decimal_width(lt)))
        exact.append({names.last(),
                      QStringLiteral("DECIMAL(%1,%2)").arg(duckdb_decimal_width(lt)).arg(duckdb_decimal_scale(lt))});
      duckdb_destroy_logical_type(&lt);
    }
    if (names != given) notes << FileReader::repeated_names_note(given, names);
    bool exotic = false;
    for (int c = 0; c < r.column_count(); ++c) exotic = exotic || read_as_text(r.column_type(c));
    if (exotic) {
      frame = read_again(src, query, r, names, &as_text, &origins);
    } else {
      try {
        frame = result_to_frame(r, -1, names);
      } catch (const BeyondFrameTimesError& far) {
        try {
          frame = read_again(src, query, r, names, &as_text, &origins);
        } catch (const Error&) {
          throw far;  // a query that cannot be read again that way keeps the value's own message
        }
      }
    }
  } catch (const Error& e) {
    throw Error(QStringLiteral("%1: %2").arg(who, e.message()));
  }
  auto registered = Engine::instance().register_frame(con, *frame);
  for (const auto& [name, type] : exact)
    con.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING CAST(%2 AS %3)")
                    .arg(registered->quoted_name(), quote_identifier(name), type));
  if (!as_text.isEmpty()) notes << FileReader::times_as_text_note(as_text);
  SampleSpec s = spec;
  if (!spec.sample_size) s.technique = SamplingTechnique::ALL;
  ReadOutcome out = FileReader::sample_query(
      con, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(registered->quoted_name(), POS_COL), table_name, s, true,
      {}, notes);
  out.table->set_origins(origins);
  out.total_rows = frame->row_count();
  out.times_as_text = as_text;
  return out;
}

}  // namespace tavrixcore::engine
