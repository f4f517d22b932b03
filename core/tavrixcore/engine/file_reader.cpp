#include "tavrixcore/engine/file_reader.h"

#include <QFileInfo>
#include <algorithm>
#include <random>
#include <set>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/xlsx_reader.h"

namespace tavrixcore::engine {

FileReader::Kind FileReader::kind_of(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("part"))
    return Kind::CSV;
  if (suffix == QLatin1String("tsv")) return Kind::TSV;
  if (suffix == QLatin1String("json") || suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson"))
    return Kind::JSON;
  if (suffix == QLatin1String("parquet")) return Kind::PARQUET;
  if (suffix == QLatin1String("xlsx")) return Kind::XLSX;
  return Kind::UNKNOWN;
}

std::vector<qint64> FileReader::random_positions(qint64 total, qint64 n) {
  n = std::clamp<qint64>(n, 0, total);
  std::vector<qint64> out;
  if (n == total) {
    out.resize(static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i) out[static_cast<size_t>(i)] = i;
    return out;
  }
  // Floyd's algorithm: n distinct values with n draws.
  std::mt19937_64 gen(42);
  std::set<qint64> chosen;
  for (qint64 j = total - n; j < total; ++j) {
    const qint64 t = static_cast<qint64>(gen() % static_cast<quint64>(j + 1));
    if (!chosen.insert(t).second) chosen.insert(j);
  }
  out.assign(chosen.begin(), chosen.end());
  return out;
}

namespace {

QString technique_of(const SampleSpec& spec) {
  const QString t = spec.technique.trimmed().toLower();
  if (t.isEmpty() || t == QLatin1String("all") || !spec.sample_size) return QStringLiteral("all");
  if (t == QLatin1String("top") || t == QLatin1String("bottom") || t == QLatin1String("random")) return t;
  throw InvalidInputError(QStringLiteral("Unknown sampling technique '%1'").arg(spec.technique));
}

// The staged rows' data columns as select items: a source's in the engine's canonical types (refusing the
// reserved names before any of them reaches a worksheet), a worksheet table's as they are.
QStringList data_columns(DbConnection& con, const TableHandle& staged, bool from_source) {
  QStringList names;
  std::vector<duckdb_type> types;
  {
    QueryResult probe = con.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(staged.quoted_name()));
    for (int c = 0; c < probe.column_count(); ++c) {
      const QString name = probe.column_name(c);
      if (from_source && name.startsWith(HIDDEN_PREFIX))
        throw InvalidInputError(QStringLiteral("Column names beginning with __tvx_ are reserved"));
      if (name == LABEL_COL || name == POS_COL) continue;
      names << name;
      types.push_back(probe.column_type(c));
    }
  }
  if (from_source && names.isEmpty()) throw InvalidInputError(QStringLiteral("The data has no columns"));
  const QString rowid_name = Engine::free_rowid(con, staged.name());
  QStringList parts;
  for (int c = 0; c < names.size(); ++c) {
    const QString q = quote_identifier(names[c]);
    const QString src = names[c] == rowid_name ? quote_identifier(Engine::ROWID_ALIAS) : q;
    parts << QStringLiteral("%1 AS %2").arg(from_source ? canonical_expr(src, types[static_cast<size_t>(c)]) : src, q);
  }
  return parts;
}

}  // namespace

ReadOutcome FileReader::sample_query(DbConnection& con, const QString& from_sql, const QString& table_name,
                                     const SampleSpec& spec, bool keep_labels) {
  auto& eng = Engine::instance();
  const QString technique = technique_of(spec);
  const qint64 n = spec.sample_size ? std::max<qint64>(0, *spec.sample_size) : 0;
  ReadOutcome out;
  // Rows are staged in source order (a parallel scan; preserve_insertion_order keeps the order), so the
  // staged table's rowid is the source position. That avoids numbering the rows in a single-threaded window.
  // The stage keeps the source's own types and the view over it reads them in canonical types, so a CSV is
  // sniffed once and read in one pass.
  const QString canonical = QStringLiteral("SELECT * FROM (%1)").arg(from_sql);
  QString staged_sql = canonical;
  qint64 first_position = 0;
  TableHandlePtr positions;
  if (technique == QLatin1String("top")) {
    staged_sql = QStringLiteral("%1 LIMIT %2").arg(canonical).arg(n);
  } else if (technique != QLatin1String("all")) {
    const qint64 total = con.query_int(QStringLiteral("SELECT count(*) FROM (%1)").arg(from_sql));
    out.total_rows = total;
    const qint64 take = std::min(n, total);
    if (technique == QLatin1String("bottom")) {
      first_position = total - take;
      staged_sql = QStringLiteral("%1 LIMIT %2 OFFSET %3").arg(canonical).arg(take).arg(first_position);
    } else {
      const auto pos = random_positions(total, take);
      Column pc(QStringLiteral("p"), DType::INT64);
      pc.reserve(static_cast<qint64>(pos.size()));
      for (qint64 p : pos) pc.append_int(p);
      positions = eng.register_frame(con, *DataFrame::from_columns({pc}));
    }
  }
  TableHandlePtr staged = eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")), staged_sql);
  // A top sample that filled up may have left rows out: the source's count tells the user how many.
  if (technique == QLatin1String("top") && staged->row_count() >= n) {
    try {
      out.total_rows = con.query_int(QStringLiteral("SELECT count(*) FROM (%1)").arg(from_sql));
    } catch (const Error&) {
      // Without a count the sample is still read; only the total stays unknown.
    }
  }
  // A worksheet table's columns are canonical already (and it keeps its labels).
  const QStringList data_cols = data_columns(con, *staged, !keep_labels);
  QString label_expr = keep_labels ? LABEL_COL : QStringLiteral("(rowid + %1)").arg(first_position);
  if (positions) {
    // Keep the chosen positions, in source order, and stage once more so that rowid numbers the sample.
    // Kept labels stay as they are (text or number); source positions go to a reserved helper column that
    // no data column can be named.
    const QString src_pos = quote_identifier(HIDDEN_PREFIX + QStringLiteral("src_pos"));
    staged =
        eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")),
                            QStringLiteral("SELECT %1* FROM %2 WHERE rowid IN (SELECT p FROM %3) ORDER BY rowid")
                                .arg(keep_labels ? QString() : QStringLiteral("rowid::BIGINT AS %1, ").arg(src_pos),
                                     staged->quoted_name(), positions->quoted_name()));
    if (!keep_labels) label_expr = src_pos;
  }
  // The staged rows numbered by a view: no second copy of the data.
  const QStringList items = QStringList{QStringLiteral("%1 AS %2").arg(label_expr, LABEL_COL),
                                        QStringLiteral("rowid::BIGINT AS %1").arg(POS_COL)} +
                            data_cols;
  out.table = eng.create_view_as(
      con, table_name, QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), staged->quoted_name()),
      staged);
  if (technique == QLatin1String("all")) out.total_rows = out.table->row_count();
  if (technique != QLatin1String("all") && n == 0) out.warning = QStringLiteral("Sample size is 0: no rows were read");
  return out;
}

ReadOutcome FileReader::read(DbConnection& con, const QString& path, const QString& table_name,
                             const SampleSpec& spec) {
  const QFileInfo fi(path);
  if (!fi.exists()) throw Error(QStringLiteral("File not found: %1").arg(path));
  if (!fi.isFile() || !fi.isReadable()) throw Error(QStringLiteral("Cannot read %1: not a readable file").arg(path));
  const Kind kind = kind_of(path);
  if (kind == Kind::UNKNOWN)
    throw NotSupportedError(QStringLiteral("Cannot read %1: unsupported file type '%2'").arg(path, fi.suffix()));
  if (fi.size() == 0) throw Error(QStringLiteral("Cannot read %1: the file is empty").arg(path));
  if (kind == Kind::XLSX) return XlsxReader::read(con, path, table_name, spec);

  const QString lit = quote_literal(fi.absoluteFilePath());
  auto source_for = [&](const QString& encoding) -> QString {
    switch (kind) {
      case Kind::CSV:
        return QStringLiteral("SELECT * FROM read_csv(%1, sample_size = 20480, encoding = %2)")
            .arg(lit, quote_literal(encoding));
      case Kind::TSV:
        return QStringLiteral("SELECT * FROM read_csv(%1, delim = '\t', sample_size = 20480, encoding = %2)")
            .arg(lit, quote_literal(encoding));
      case Kind::JSON:
        return QStringLiteral("SELECT * FROM read_json_auto(%1)").arg(lit);
      default:
        return QStringLiteral("SELECT * FROM read_parquet(%1)").arg(lit);
    }
  };
  auto attempt = [&](const QString& encoding) {
    ReadOutcome o = sample_query(con, source_for(encoding), table_name, spec);
    if (kind == Kind::PARQUET && !o.total_rows)
      o.total_rows = con.query_int(QStringLiteral("SELECT count(*) FROM read_parquet(%1)").arg(lit));
    return o;
  };
  try {
    try {
      return attempt(QStringLiteral("utf-8"));
    } catch (const Error& e) {
      const QString m = e.message().toLower();
      const bool encoding_problem = m.contains(QLatin1String("unicode")) || m.contains(QLatin1String("utf-8")) ||
                                    m.contains(QLatin1String("utf8")) || m.contains(QLatin1String("encoding"));
      if ((kind != Kind::CSV && kind != Kind::TSV) || !encoding_problem) throw;
      return attempt(QStringLiteral("latin-1"));
    }
  } catch (const InvalidInputError& e) {
    throw InvalidInputError(QStringLiteral("Cannot read %1: %2").arg(path, e.message()));
  } catch (const Error& e) {
    throw Error(QStringLiteral("Cannot read %1: %2").arg(path, e.message()));
  }
}

}  // namespace tavrixcore::engine
