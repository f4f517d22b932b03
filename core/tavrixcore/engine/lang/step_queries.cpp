#include "tavrixcore/engine/lang/step_queries.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/sql_forms.h"
#include "tavrixcore/engine/lang/sql_text.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore::engine::lang {

namespace {

const QString LABEL = QStringLiteral("\"__tvx_label\"");
const QString POS = QStringLiteral("\"__tvx_pos\"");

[[noreturn]] void bad(const QString& msg) { throw InvalidInputError(msg); }

const ColumnMeta& need(const StepTable& in, const QString& name) {
  const int i = find_column(in.columns, name);
  if (i < 0) bad(QStringLiteral("Column '%1' does not exist").arg(name));
  return in.columns[i];
}

QStringList quoted_columns(const StepTable& in) {
  QStringList out;
  for (const auto& c : in.columns) out << qid(c.name);
  return out;
}

// Whether a query over one table keeps its scan order without an ORDER BY: no window with an ordering or
// partition and no subquery (DuckDB keeps the order of scans, filters and projections only).
bool keeps_scan_order(const QString& sql) {
  if (sql.contains(QLatin1String("(SELECT"), Qt::CaseInsensitive)) return false;
  static const QRegularExpression window(QStringLiteral("OVER\\s*\\((?!\\s*\\))"),
                                         QRegularExpression::CaseInsensitiveOption);
  return !sql.contains(window);
}

// Rows keep their identity: labels kept, positions renumbered in the given order (default: as they are).
// A table's rows are stored in __tvx_pos order, so keeping that order needs no sort unless the select list
// or condition could reorder them.
QString keep_rows(const StepTable& in, const QStringList& select_list, const QString& where = {},
                  const QString& order = {}) {
  const QString list = select_list.isEmpty() ? QString() : QStringLiteral(", ") + select_list.join(", ");
  const QString by = !order.isEmpty() ? order : keeps_scan_order(list + where) ? QString() : POS;
  return QStringLiteral("SELECT %1, %2%3 FROM %4%5%6")
      .arg(LABEL, POS, list, qid(in.name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
           by.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + by);
}

// The position as a sort's last key, for ties. A key as narrow as the positions allow keeps the engine's sort
// keys short: a BIGINT there doubles the cost of a sort on two keys.
QString position_key(const StepTable& in) {
  if (in.row_count < 0 || in.row_count > 0xFFFFFFFFLL) return POS;
  const char* type = in.row_count <= 0x100 ? "UTINYINT" : in.row_count <= 0x10000 ? "USMALLINT" : "UINTEGER";
  return QStringLiteral("CAST(%1 AS %2)").arg(POS, QLatin1String(type));
}

CompiledSql renumbered(CompiledSql q) {
  q.renumber = true;
  return q;
}

// New rows numbered 0..n-1: `inner` yields the output columns and a leading "__tvx_ord" column giving the order
// (helper names carry the reserved prefix, so no data column can clash with them). The writer numbers the
// ordered rows (labels too), so the result is marked renumber and new_labels.
CompiledSql new_rows(const QString& inner, const QStringList& out_columns) {
  CompiledSql q;
  q.sql =
      QStringLiteral("SELECT CAST(NULL AS BIGINT) AS %1, CAST(NULL AS BIGINT) AS %2, %3 FROM (%4) ORDER BY __tvx_ord")
          .arg(LABEL, POS, out_columns.join(", "), inner);
  q.renumber = true;
  q.new_labels = true;
  return q;
}

// Column names as DuckDB compares them: without regard to case.
class NameSet {
 public:
  bool contains(const QString& name) const { return names_.contains(name.toLower()); }
  void insert(const QString& name) { names_.insert(name.toLower()); }

 private:
  QSet<QString> names_;
};

// A new column name that clashes gets ".1", ".2", ...; an empty one (a value of empty text) is "(blank)".
QString unique_name(const QString& wanted_name, NameSet& taken) {
  QString wanted = wanted_name.isEmpty() ? QStringLiteral("(blank)") : wanted_name;
  while (wanted.startsWith(QLatin1String("__tvx_"))) wanted = wanted.mid(1);  // the hidden columns' prefix is reserved
  QString name = wanted;
  for (int k = 1; taken.contains(name); ++k) name = wanted + QLatin1Char('.') + QString::number(k);
  taken.insert(name);
  return name;
}

NameSet names_of(const StepTable& in) {
  NameSet out;
  for (const auto& c : in.columns) out.insert(c.name);
  return out;
}

QString probe_one(const ProbeFn& probe, const CompiledSql& q) {
  const auto rows = probe(q);
  return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

QStringList probe_one_row(const ProbeFn& probe, const CompiledSql& q) {
  const auto rows = probe(q);
  return rows.isEmpty() ? QStringList() : rows.first();
}

std::optional<bool> bool_text(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == "true" || t == "yes" || t == "t" || t == "y" || t == "1") return true;
  if (t == "false" || t == "no" || t == "f" || t == "n" || t == "0") return false;
  return std::nullopt;
}

// SQL for a Boolean from text, null when the text is none of the accepted words.
QString bool_from_text_sql(const QString& x) {
  return QStringLiteral(
             "CASE WHEN lower(trim(%1)) IN ('true', 'yes', 't', 'y', '1') THEN true "
             "WHEN lower(trim(%1)) IN ('false', 'no', 'f', 'n', '0') THEN false END")
      .arg(x);
}

QString strict_int_from_text_sql(const QString& x) {
  return QStringLiteral("CASE WHEN regexp_full_match(%1, '\\s*[+-]?\\d+\\s*') THEN TRY_CAST(trim(%1) AS BIGINT) END")
      .arg(x);
}

QString lang_type_sql(LangType t) {
  switch (t) {
    case LangType::Integer:
      return "BIGINT";
    case LangType::Decimal:
      return "DOUBLE";
    case LangType::Boolean:
      return "BOOLEAN";
    case LangType::DateTime:
      return "TIMESTAMP";
    default:
      return "VARCHAR";
  }
}

// A "Date Time" value (ISO text) for column `c`: a DATE column keeps a date where the value is midnight.
QString datetime_value(SqlParams& params, const ColumnMeta& c, const QString& iso) {
  const QString p = params.add(iso, "TIMESTAMP");
  if (c.sql_type.trimmed().toUpper() == "DATE" && iso == iso.left(10) + QStringLiteral(" 00:00:00"))
    return QStringLiteral("CAST(%1 AS DATE)").arg(p);
  return p;
}

}  // namespace

StepTable StepQueries::table_of(const TableHandle& table) {
  return {table.name(), lang_columns(table.columns()), table.row_count()};
}

StepTable StepQueries::table_of(const TableHandle& table, DbConnection& connection) {
  StepTable out = table_of(table);
  const QStringList nan_free = table.nan_free_columns(connection);
  for (auto& c : out.columns) c.nan_free = c.is_float() && nan_free.contains(c.name);
  return out;
}

ProbeFn StepQueries::probe_on(DbConnection& connection) {
  return [&connection](const CompiledSql& q) {
    QueryResult result = connection.query(q.sql, q.params);
    const int columns = result.column_count();
    for (int c = 0; c < columns; ++c)
      if (result.column_type(c) != DUCKDB_TYPE_VARCHAR)
        throw Error(QStringLiteral("Internal: probe column %1 is not text").arg(c));
    QList<QStringList> rows;
    while (Chunk chunk = result.fetch_chunk()) {
      const qint64 n = chunk.size();
      if (n == 0) break;
      const qsizetype first = rows.size();
      for (qint64 i = 0; i < n; ++i) rows.append(QStringList());
      for (int c = 0; c < columns; ++c) {
        duckdb_vector v = chunk.vector(c);
        auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(v));
        uint64_t* validity = duckdb_vector_get_validity(v);
        for (qint64 i = 0; i < n; ++i) {
          if (validity && !duckdb_validity_row_is_valid(validity, idx_t(i))) {
            rows[first + i].append(QString());
            continue;
          }
          duckdb_string_t& str = data[i];
          rows[first + i].append(QString::fromUtf8(duckdb_string_t_data(&str), int(duckdb_string_t_length(str))));
        }
      }
    }
    return rows;
  };
}

QString StepQueries::decode_sql_code(const QString& code_block) {
  const QByteArray raw = code_block.trimmed().toLatin1();
  auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || raw.isEmpty()) bad(QStringLiteral("The SQL of the step is not valid Base64 text"));
  const QString text = QString::fromUtf8(*decoded);
  if (text.trimmed().isEmpty()) bad(QStringLiteral("Empty SQL query"));
  return text;
}

CompiledSql StepQueries::delete_columns(const StepTable& in, const QStringList& columns) {
  if (columns.isEmpty()) bad(QStringLiteral("Delete columns: no column given"));
  for (const auto& c : columns) need(in, c);
  QStringList keep;
  for (const auto& c : in.columns)
    if (!columns.contains(c.name)) keep << qid(c.name);
  if (keep.isEmpty()) bad(QStringLiteral("A worksheet needs at least one column"));
  CompiledSql q{keep_rows(in, keep), {}};
  q.view = true;
  return q;
}

CompiledSql StepQueries::sort(const StepTable& in, const QStringList& columns, const QVariantList& ascending) {
  if (!ascending.isEmpty() && ascending.size() != columns.size())
    bad(QStringLiteral("Sort: %1 columns but %2 directions").arg(columns.size()).arg(ascending.size()));
  if (columns.isEmpty()) return {keep_rows(in, quoted_columns(in)), {}};
  QStringList order;
  for (int i = 0; i < columns.size(); ++i) {
    const ColumnMeta& c = need(in, columns[i]);
    const bool asc = ascending.isEmpty() || ascending[i].toBool();
    order << QStringLiteral("%1 %2 NULLS LAST").arg(value_sql(c), asc ? "ASC" : "DESC");
  }
  order << position_key(in);  // stable
  return renumbered({keep_rows(in, quoted_columns(in), {}, order.join(", ")), {}});
}

CompiledSql StepQueries::run_filter(const StepTable& in, const QString& expression) {
  SqlParams params;
  const QString where = FilterCompiler::compile(expression, in.columns, params);
  return renumbered(params.finish(keep_rows(in, quoted_columns(in), where)));
}

CompiledSql StepQueries::rename_column(const StepTable& in, const QString& from, const QString& to) {
  return rename_columns(in, {{from, to}});
}

CompiledSql StepQueries::rename_columns(const StepTable& in, const QList<QPair<QString, QString>>& pairs) {
  if (pairs.isEmpty()) bad(QStringLiteral("Rename columns: no column given"));
  QHash<QString, QString> map;
  for (const auto& p : pairs) {
    need(in, p.first);
    if (p.second.trimmed().isEmpty()) bad(QStringLiteral("The new name of column '%1' is empty").arg(p.first));
    if (p.second.startsWith(QLatin1String("__tvx_")))
      bad(QStringLiteral("Column names beginning with __tvx_ are reserved"));
    if (map.contains(p.first)) bad(QStringLiteral("Column '%1' is renamed twice").arg(p.first));
    map.insert(p.first, p.second);
  }
  NameSet result;
  QStringList list;
  for (const auto& c : in.columns) {
    const QString name = map.value(c.name, c.name);
    if (result.contains(name)) bad(QStringLiteral("Column '%1' already exists").arg(name));
    result.insert(name);
    list << (name == c.name ? qid(c.name) : QStringLiteral("%1 AS %2").arg(qid(c.name), qid(name)));
  }
  CompiledSql q{keep_rows(in, list), {}};
  q.view = true;
  return q;
}

QString StepQueries::datetime_from_text(const StepTable& in, const QString& column, const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  QStringList candidates = {DateTimeText::sql_iso(x)};
  for (int g = 0; g < DateTimeText::group_count(); ++g) candidates << DateTimeText::sql_group(x, g);
  // one pass: for each format, whether some non-empty value fails it
  QStringList checks;
  for (const auto& cand : candidates) checks << QStringLiteral("CAST(bool_or(%1 IS NULL) AS VARCHAR)").arg(cand);
  const QString where = QStringLiteral("%1 IS NOT NULL AND trim(%1) <> ''").arg(x);
  const auto rows =
      probe({QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(checks.join(", "), qid(in.name), where), {}});
  const QStringList fails = rows.value(0);
  for (int i = 0; i < candidates.size(); ++i)
    if (fails.value(i).isNull() || fails.value(i) == "false")
      return QStringLiteral("CASE WHEN trim(%1) <> '' THEN %2 END").arg(x, candidates[i]);
  const QString first_bad =
      probe_one(probe, {QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 IS NULL ORDER BY %5 LIMIT 1")
                            .arg(x, qid(in.name), where, DateTimeText::sql_any(x), POS),
                        {}});
  bad(QStringLiteral("Value '%1' in column '%2' is not a Date Time")
          .arg(first_bad.isNull() ? QStringLiteral("?") : first_bad, column));
}

CompiledSql StepQueries::change_column_type(const StepTable& in, const QString& column, const QString& column_type,
                                            const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const LangType from = c.lang_type();
  const QString x = value_sql(c);
  QString conv;
  if (column_type == "Text") {
    conv = column_text_sql(c);
  } else if (column_type == "Integer") {
    if (from == LangType::Integer)
      conv = QStringLiteral("CAST(%1 AS BIGINT)").arg(x);
    else if (from == LangType::Decimal)
      conv = QStringLiteral("CASE WHEN isfinite(%1) AND abs(%1) < 9.2e18 THEN CAST(trunc(%1) AS BIGINT) END").arg(x);
    else if (from == LangType::Boolean)
      conv = QStringLiteral("CAST(%1 AS BIGINT)").arg(x);
    else if (from == LangType::Text)
      conv = strict_int_from_text_sql(x);
  } else if (column_type == "Decimal") {
    if (is_numeric(from) || from == LangType::Boolean)
      conv = QStringLiteral("CAST(%1 AS DOUBLE)").arg(x);
    else if (from == LangType::Text)
      conv = QStringLiteral("TRY_CAST(trim(%1) AS DOUBLE)").arg(x);
  } else if (column_type == "Date Time") {
    if (from == LangType::DateTime)
      conv = QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(x);
    else if (from == LangType::Text)
      conv = datetime_from_text(in, column, probe);
  } else if (column_type == "Boolean") {
    if (from == LangType::Boolean)
      conv = x;
    else if (is_numeric(from))
      conv = QStringLiteral("(%1 <> 0)").arg(x);
    else if (from == LangType::Text)
      conv = bool_from_text_sql(x);
  } else {
    bad(QStringLiteral("Unknown column type '%1'").arg(column_type));
  }
  if (conv.isEmpty())
    bad(QStringLiteral("Column '%1' of type %2 cannot become %3").arg(column, to_string(from), column_type));
  // The first value that does not convert fails the step.
  // (an empty text is missing and becomes null)
  const QString failing = QStringLiteral("SELECT %1 FROM %2 WHERE NOT %3 AND (%4) IS NULL ORDER BY %5 LIMIT 1")
                              .arg(text_form_sql(x, from), qid(in.name), missing_sql(x, from), conv, POS);
  const auto rows = probe({failing, {}});
  if (!rows.isEmpty())
    bad(QStringLiteral("Value '%1' in column '%2' is not a%3 %4")
            .arg(rows.first().value(0), column, column_type == "Integer" ? "n" : "", column_type));
  QStringList list;
  for (const auto& k : in.columns)
    list << (k.name == column ? QStringLiteral("%1 AS %2").arg(conv, qid(k.name)) : qid(k.name));
  return {keep_rows(in, list), {}};
}

CompiledSql StepQueries::update_values(const StepTable& in, const QString& column, const QVariant& old_value,
                                       const QVariant& new_value) {
  const ColumnMeta& c = need(in, column);
  const LangType t = c.lang_type();
  const QString x = value_sql(c);
  SqlParams params;
  // condition: the old value read in the column's type
  QString match;
  const int old_type = old_value.typeId();
  const bool old_null = !old_value.isValid() || old_value.isNull();
  if (old_null) {
    match = QStringLiteral("%1 IS NULL").arg(x);
  } else if (t == LangType::Text) {
    QString text = old_value.toString();
    if (old_type == QMetaType::Bool) text = old_value.toBool() ? "True" : "False";
    if (old_type == QMetaType::Double)  // the number's text form, as the column shows it
      match = QStringLiteral("%1 = CAST(%2 AS VARCHAR)").arg(x, params.add(old_value, "DOUBLE"));
    else if (old_value.canConvert<Timestamp>() && old_type != QMetaType::QString)
      match = QStringLiteral("%1 = %2").arg(x, params.add(old_value.value<Timestamp>().to_string(), "VARCHAR"));
    else
      match = QStringLiteral("%1 = %2").arg(x, params.add(text, "VARCHAR"));
  } else if (is_numeric(t) || t == LangType::Boolean) {
    QVariant v = old_value;
    if (old_type == QMetaType::QString) {
      bool ok = false;
      const double d = old_value.toString().trimmed().toDouble(&ok);
      if (!ok) bad(QStringLiteral("Value '%1' is not a number for column '%2'").arg(old_value.toString(), column));
      v = d;
    }
    if (v.typeId() == QMetaType::Bool) v = QVariant::fromValue<qint64>(v.toBool() ? 1 : 0);
    const QString lhs = QStringLiteral("CAST(%1 AS DOUBLE)").arg(x);
    match = QStringLiteral("%1 = %2").arg(lhs, params.add(v.toDouble(), "DOUBLE"));
    if (t == LangType::Integer && v.typeId() == QMetaType::LongLong)  // exact for large integers
      match = QStringLiteral("%1 = %2").arg(x, params.add(v, "BIGINT"));
  } else if (t == LangType::DateTime) {
    QString text = old_value.canConvert<Timestamp>() && old_type != QMetaType::QString
                       ? old_value.value<Timestamp>().to_string()
                       : old_value.toString();
    const auto parsed = DateTimeText::parse(text);
    if (!parsed) bad(QStringLiteral("Value '%1' is not a Date Time for column '%2'").arg(text, column));
    match = QStringLiteral("%1 = %2").arg(x, params.add(*parsed, "TIMESTAMP"));
  } else {
    match = QStringLiteral("CAST(%1 AS VARCHAR) = %2").arg(x, params.add(old_value.toString(), "VARCHAR"));
  }
  // the new value in the column's type, or the column widened
  const int new_type = new_value.typeId();
  const bool new_null = !new_value.isValid() || new_value.isNull();
  LangType out = t;
  QString nv;
  if (new_null) {
    nv = "NULL";
  } else if (new_type == QMetaType::QString) {
    const QString s = new_value.toString();
    if (t == LangType::DateTime && DateTimeText::parse(s)) {
      nv = datetime_value(params, c, *DateTimeText::parse(s));
    } else {
      out = LangType::Text;
      nv = params.add(s, "VARCHAR");
    }
  } else if (new_type == QMetaType::LongLong || new_type == QMetaType::Int || new_type == QMetaType::Double) {
    const double d = new_value.toDouble();
    const bool integral =
        new_type != QMetaType::Double || (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e15);
    if (t == LangType::Text) {
      nv = new_type == QMetaType::Double
               ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(d, "DOUBLE"))
               : QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(new_value.toLongLong(), "BIGINT"));
    } else if (t == LangType::Integer && integral) {
      // Each branch converts on its own: a conditional over a double and an integer would be a double.
      const qint64 whole = new_type == QMetaType::Double ? static_cast<qint64>(d) : new_value.toLongLong();
      nv = params.add(QVariant::fromValue<qint64>(whole), "BIGINT");
    } else if (t == LangType::Integer || t == LangType::Decimal || t == LangType::Boolean) {
      out = (t == LangType::Boolean && integral) ? LangType::Integer : LangType::Decimal;
      nv = out == LangType::Integer ? params.add(QVariant::fromValue<qint64>(qint64(d)), "BIGINT")
                                    : params.add(d, "DOUBLE");
    } else {
      out = LangType::Text;
      nv = new_type == QMetaType::Double
               ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(d, "DOUBLE"))
               : QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(new_value.toLongLong(), "BIGINT"));
    }
  } else {
    bad(QStringLiteral("Unsupported new value for column '%1'").arg(column));
  }
  QString keep;
  if (out == t)
    keep = qid(c.name);  // unchanged cells stay as they are (NaN included)
  else if (out == LangType::Text)
    keep = column_text_sql(c);
  else
    keep = QStringLiteral("CAST(%1 AS %2)").arg(x, lang_type_sql(out));
  const QString expr = QStringLiteral("CASE WHEN coalesce(%1, false) THEN %2 ELSE %3 END").arg(match, nv, keep);
  QStringList list;
  for (const auto& k : in.columns)
    list << (k.name == column ? QStringLiteral("%1 AS %2").arg(expr, qid(k.name)) : qid(k.name));
  return params.finish(keep_rows(in, list));
}

CompiledSql StepQueries::split_column(const StepTable& in, const QString& column, const QString& split_using,
                                      int number_of_splits, const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  if (number_of_splits < -1) bad(QStringLiteral("Split: the number of splits must be -1 or more"));
  SqlParams params;
  const QString text = column_text_sql(c);
  QString parts;
  if (split_using.isEmpty()) {
    const QString stripped = QStringLiteral("regexp_replace(%1, '^\\s+|\\s+$', '', 'g')").arg(text);
    parts =
        QStringLiteral("CASE WHEN %1 = '' THEN []::VARCHAR[] ELSE regexp_split_to_array(%1, '\\s+') END").arg(stripped);
    if (number_of_splits >= 0)  // the last part keeps the rest of the text from where splitting stopped
      parts = QStringLiteral(
                  "CASE WHEN len(%1) > %2 THEN list_concat(%1[1:%3], [regexp_replace(%4, '^(\\s*\\S+\\s+){%3}', '')]) "
                  "ELSE %1 END")
                  .arg(parts)
                  .arg(number_of_splits + 1)
                  .arg(number_of_splits)
                  .arg(stripped);
  } else {
    const QString sep = params.add(split_using, "VARCHAR");
    parts = QStringLiteral("string_split(%1, %2)").arg(text, sep);
    if (number_of_splits >= 0)
      parts = QStringLiteral(
                  "CASE WHEN len(%1) > %2 THEN list_concat(%1[1:%3], [array_to_string(%1[%2:], %4)]) ELSE %1 END")
                  .arg(parts)
                  .arg(number_of_splits + 1)
                  .arg(number_of_splits)
                  .arg(sep);
  }
  if (number_of_splits == 0) parts = QStringLiteral("CASE WHEN %1 IS NOT NULL THEN [%1] END").arg(text);
  const CompiledSql count_q = params.finish(
      QStringLiteral("SELECT CAST(coalesce(max(len(%1)), 0) AS VARCHAR) FROM %2").arg(parts, qid(in.name)));
  const qint64 count = probe_one(probe, count_q).toLongLong();
  if (count > MAX_NEW_COLUMNS)
    bad(QStringLiteral("Splitting column '%1' gives %2 parts; at most %3 are allowed")
            .arg(column)
            .arg(count)
            .arg(MAX_NEW_COLUMNS));
  NameSet taken = names_of(in);
  QStringList list = quoted_columns(in);
  for (qint64 i = 0; i < count; ++i)
    list << QStringLiteral("(%1)[%2] AS %3")
                .arg(parts)
                .arg(i + 1)
                .arg(qid(unique_name(column + "_" + QString::number(i), taken)));
  return params.finish(keep_rows(in, list));
}

CompiledSql StepQueries::group_by(const StepTable& in, const QStringList& keys,
                                  const QList<QPair<QString, QStringList>>& aggregations, const ProbeFn& probe) {
  if (keys.isEmpty()) bad(QStringLiteral("Group by: no column to group by"));
  if (aggregations.isEmpty()) bad(QStringLiteral("Group by: no aggregation given"));
  QStringList key_vals, not_null, src_cols;
  for (int i = 0; i < keys.size(); ++i) {
    const ColumnMeta& k = need(in, keys[i]);
    key_vals << QStringLiteral("__k%1").arg(i);
    src_cols << QStringLiteral("%1 AS __k%2").arg(value_sql(k)).arg(i);
    not_null << QStringLiteral("%1 IS NOT NULL").arg(value_sql(k));
  }
  const QString partition = key_vals.join(", ");
  QStringList outer, out_names;
  NameSet taken;
  for (int i = 0; i < keys.size(); ++i) {
    outer << QStringLiteral("__k%1 AS %2").arg(i).arg(qid(keys[i]));
    out_names << qid(keys[i]);
    taken.insert(keys[i]);
  }
  struct Out {
    QString code, val, name;
    LangType type;
  };
  QList<Out> outs;
  QStringList stage2;  // the mad deviations need the group mean first
  for (const auto& agg : aggregations) {
    const ColumnMeta& c = need(in, agg.first);
    if (agg.second.isEmpty()) bad(QStringLiteral("Group by: no aggregation for column '%1'").arg(agg.first));
    for (const QString& code : agg.second) {
      Aggregation::check(code, c.lang_type(), c.name);
      const QString name = c.name + "_" + code;
      if (taken.contains(name)) bad(QStringLiteral("Group by: output column '%1' would appear twice").arg(name));
      taken.insert(name);
      const QString val = QStringLiteral("__v%1").arg(outs.size());
      src_cols << QStringLiteral("%1 AS %2").arg(value_sql(c), val);
      QString over = val;
      if (code == "mad") {
        stage2 << QStringLiteral("%1 AS %2_dev").arg(Aggregation::mad_deviation(val, c.lang_type(), partition), val);
        over = val + "_dev";
      }
      outs.append({code, over, name, c.lang_type()});
    }
  }
  const QString src =
      QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(src_cols.join(", "), qid(in.name), not_null.join(" AND "));
  const QString staged = stage2.isEmpty() ? src : QStringLiteral("SELECT *, %1 FROM (%2)").arg(stage2.join(", "), src);
  // Integer sums and products stay BIGINT unless a group's result does not fit; then they become DOUBLE.
  QList<int> checked;
  QStringList check_aggs, check_flags;
  for (int i = 0; i < outs.size(); ++i) {
    if (outs[i].type != LangType::Integer || (outs[i].code != "sum" && outs[i].code != "prod")) continue;
    checked << i;
    const QString wide = outs[i].code == "sum" ? QStringLiteral("sum(CAST(%1 AS HUGEINT))").arg(outs[i].val)
                                               : QStringLiteral("product(CAST(%1 AS DOUBLE))").arg(outs[i].val);
    check_aggs << QStringLiteral("%1 AS __c%2").arg(wide).arg(i);
    check_flags << QStringLiteral("CAST(coalesce(max(abs(CAST(__c%1 AS DOUBLE))) >= 9.2e18, false) AS VARCHAR)").arg(i);
  }
  if (probe && !checked.isEmpty()) {
    const QStringList flags =
        probe_one_row(probe, {QStringLiteral("SELECT %1 FROM (SELECT %2 FROM (%3) GROUP BY %4)")
                                  .arg(check_flags.join(", "), check_aggs.join(", "), staged, partition),
                              {}});
    for (int k = 0; k < checked.size(); ++k)
      if (flags.value(k) == "true") outs[checked[k]].type = LangType::Decimal;
  }
  for (const Out& o : outs) {
    outer << QStringLiteral("%1 AS %2").arg(Aggregation::sql(o.code, o.val, o.type), qid(o.name));
    out_names << qid(o.name);
  }
  QStringList order;
  for (const auto& k : key_vals) order << k + " ASC NULLS LAST";
  const QString inner = QStringLiteral("SELECT row_number() OVER (ORDER BY %1) AS __tvx_ord, %2 FROM (%3) GROUP BY %4")
                            .arg(order.join(", "), outer.join(", "), staged, partition);
  return new_rows(inner, out_names);
}

CompiledSql StepQueries::time_sample(const StepTable& in, const QString& date_column, const QString& summary_column,
                                     const QString& agg_method, const QString& frequency, const ProbeFn& probe) {
  const ColumnMeta& d = need(in, date_column);
  const ColumnMeta& s = need(in, summary_column);
  if (date_column == summary_column) bad(QStringLiteral("Time sample: the date and summary columns must differ"));
  const TimeFrequency f = TimeFrequency::parse(frequency);
  Aggregation::check(agg_method, s.lang_type(), s.name);
  QString ts;
  if (d.lang_type() == LangType::DateTime)
    ts = value_sql(d);
  else if (d.lang_type() == LangType::Text)
    ts = datetime_from_text(in, date_column, probe);
  else
    bad(QStringLiteral("Time sample: column '%1' is not a date and time").arg(date_column));
  const qint64 k = f.multiple();
  // A date column keeps dates when the periods start at midnight.
  static const QStringList clock_units{"N", "U", "L", "S", "T", "H", "BH"};
  QString label = f.label_sql("__series.__b");
  if (d.sql_type.trimmed().toUpper() == "DATE" && !clock_units.contains(f.unit()))
    label = QStringLiteral("CAST(%1 AS DATE)").arg(label);
  const QString src =
      QStringLiteral("SELECT %1 AS __o, %2 AS __v, %3 AS __mid FROM %4 WHERE (%5) IS NOT NULL")
          .arg(f.ordinal_sql("__tvx_t"), value_sql(s), f.ordinal_sql("date_trunc('day', __tvx_t)"), "__src", ts);
  // origin: midnight of the first day for fixed-size buckets, else the first period present
  const QString origin = f.fixed_size() ? QStringLiteral("min(__mid)") : QStringLiteral("min(__o)");
  QString value = "__v";
  QString dev;
  if (agg_method == "mad") {
    dev = QStringLiteral(", %1 AS __dev").arg(Aggregation::mad_deviation("__v", s.lang_type(), "__b"));
    value = "__dev";
  }
  const QString sql =
      QStringLiteral(
          "WITH __src AS (SELECT %1 AS __tvx_t, * FROM %2), "
          "__rows AS (%3), "
          "__bounds AS (SELECT %4 AS __origin, min(__o) AS __lo, max(__o) AS __hi FROM __rows), "
          "__bucketed AS (SELECT __origin + ((__o - __origin) // %5) * %5 AS __b, __v FROM __rows, __bounds), "
          "__dev AS (SELECT *%6 FROM __bucketed), "
          "__agg AS (SELECT __b, %7 AS __a FROM __dev GROUP BY __b), "
          "__series AS (SELECT unnest(range(__origin + ((__lo - __origin) // %5) * %5, CASE WHEN (__hi - __lo) // %5 > "
          "10000000 "
          "THEN error('Time sample: more than 10,000,000 time buckets') ELSE __hi + 1 END, %5)) AS __b FROM __bounds "
          "WHERE __origin IS NOT NULL) "
          "SELECT CAST(row_number() OVER (ORDER BY __series.__b) - 1 AS BIGINT) AS %8, "
          "CAST(row_number() OVER (ORDER BY __series.__b) - 1 AS BIGINT) AS %9, %10 AS %11, %12 AS %13 "
          "FROM __series LEFT JOIN __agg ON __series.__b = __agg.__b ORDER BY 2")
          .arg(ts, qid(in.name), src, origin)
          .arg(k)
          .arg(dev, Aggregation::sql(agg_method, value, s.lang_type()), LABEL, POS, label, qid(date_column),
               QStringLiteral("coalesce(__a, %1)").arg(Aggregation::empty_value(agg_method)), qid(summary_column));
  return {sql, {}};
}

CompiledSql StepQueries::one_hot(const StepTable& in, const QString& column, const QString& prefix,
                                 const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  const QString tf = column_text_sql(c);
  const auto values =
      probe({QStringLiteral("SELECT __t FROM (SELECT DISTINCT %1 AS __t, %2 AS __x FROM %3 WHERE %2 IS NOT "
                            "NULL) ORDER BY __x LIMIT %4")
                 .arg(tf, x, qid(in.name))
                 .arg(MAX_NEW_COLUMNS + 1),
             {}});
  if (values.size() > MAX_NEW_COLUMNS)
    bad(QStringLiteral("Column '%1' has more than %2 distinct values").arg(column).arg(MAX_NEW_COLUMNS));
  SqlParams params;
  NameSet taken = names_of(in);
  QStringList list = quoted_columns(in);
  for (const auto& row : values) {
    const QString v = row.value(0);
    const QString name = unique_name(prefix.isEmpty() ? v : prefix + "_" + v, taken);
    list << QStringLiteral("CAST(coalesce(%1 = %2, false) AS UTINYINT) AS %3")
                .arg(tf, params.add(v, "VARCHAR"), qid(name));
  }
  return params.finish(keep_rows(in, list));
}

CompiledSql StepQueries::categorical_map(const StepTable& in, const QString& column, const QString& suffix) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  NameSet taken = names_of(in);
  const QString name = unique_name(column + "_" + suffix, taken);
  QStringList list = quoted_columns(in);
  list << QStringLiteral(
              "CAST(CASE WHEN %1 IS NULL THEN -1 ELSE dense_rank() OVER (PARTITION BY %1 IS NULL ORDER BY %1) "
              "- 1 END AS BIGINT) AS %2")
              .arg(x, qid(name));
  return {keep_rows(in, list), {}};
}

CompiledSql StepQueries::handle_missing(const StepTable& in, const QString& technique, const QStringList& columns,
                                        const QVariant& custom_value, const ProbeFn& probe) {
  const QString tech = technique.trimmed().toLower();
  for (const auto& name : columns) need(in, name);
  const bool all = columns.isEmpty();
  auto listed = [&](const ColumnMeta& c) { return all || columns.contains(c.name); };
  if (tech == "delete") {
    QStringList any;
    for (const auto& c : in.columns)
      if (listed(c)) any << missing_sql(value_sql(c), c.lang_type());
    return renumbered({keep_rows(in, quoted_columns(in), QStringLiteral("NOT (%1)").arg(any.join(" OR "))), {}});
  }
  if (tech == "polynomial")
    throw NotSupportedError(QStringLiteral("Polynomial interpolation of missing values runs on a Cloud Worker"));
  SqlParams params;
  QStringList list;
  if (tech == "average" || tech == "minimum" || tech == "maximum") {
    const QString fn = tech == "average" ? "avg" : tech == "minimum" ? "min" : "max";
    for (const auto& c : in.columns) {
      const LangType t = c.lang_type();
      if (!listed(c) || (all && !is_numeric(t))) {
        list << qid(c.name);
        continue;
      }
      if (!is_numeric(t)) bad(QStringLiteral("Column '%1' is not numeric; %2 needs numbers").arg(c.name, tech));
      const QString x = value_sql(c);
      QString fill = QStringLiteral("(SELECT %1(%2) FROM %3)").arg(fn, x, qid(in.name));
      QString filled = QStringLiteral("coalesce(%1, %2)").arg(x, fill);
      if (t == LangType::Integer && tech == "average") {
        // an integer column stays integer unless its mean has a fraction
        const QString mean =
            probe_one(probe, {QStringLiteral("SELECT CAST(avg(%1) AS VARCHAR) FROM %2").arg(x, qid(in.name)), {}});
        const double m = mean.toDouble();
        if (mean.isNull() || m == std::trunc(m))
          filled = QStringLiteral("coalesce(%1, CAST(%2 AS BIGINT))").arg(x, fill);
        else
          filled = QStringLiteral("coalesce(CAST(%1 AS DOUBLE), %2)").arg(x, fill);
      }
      list << QStringLiteral("%1 AS %2").arg(filled, qid(c.name));
    }
    return {keep_rows(in, list), {}};
  }
  if (tech == "custom") {
    if (!custom_value.isValid() || custom_value.isNull())
      bad(QStringLiteral("Handle missing values: no custom value given"));
    const QString text = custom_value.toString();
    for (const auto& c : in.columns) {
      if (!listed(c)) {
        list << qid(c.name);
        continue;
      }
      const LangType t = c.lang_type();
      QString v;
      bool ok = true;
      if (t == LangType::Integer) {
        const qint64 i = text.trimmed().toLongLong(&ok);
        if (ok) v = params.add(QVariant::fromValue<qint64>(i), "BIGINT");
      } else if (t == LangType::Decimal) {
        const double d = text.trimmed().toDouble(&ok);
        if (ok) v = params.add(d, "DOUBLE");
      } else if (t == LangType::Boolean) {
        const auto b = bool_text(text);
        ok = b.has_value();
        if (ok) v = *b ? "true" : "false";
      } else if (t == LangType::DateTime) {
        const auto ts = DateTimeText::parse(text);
        ok = ts.has_value();
        if (ok) v = datetime_value(params, c, *ts);
      } else if (t == LangType::Text) {
        v = params.add(text, "VARCHAR");
      } else {
        ok = false;
      }
      if (!ok) {
        bad(QStringLiteral("Value '%1' does not fit column '%2' (%3)").arg(text, c.name, to_string(t)));
      }
      const QString x = value_sql(c);
      list << QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END AS %4")
                  .arg(missing_sql(x, t), v, qid(c.name), qid(c.name));
    }
    return params.finish(keep_rows(in, list));
  }
  bad(QStringLiteral("Unknown technique '%1' for missing values").arg(technique));
}

CompiledSql StepQueries::join(const StepTable& left, const StepTable& right, const QString& left_key,
                              const QString& right_key, const QString& technique, const QString& suffix,
                              bool summary_column, const ProbeFn& probe) {
  const QString tech = technique.trimmed().toLower();
  static const QHash<QString, QString> kinds = {{"left", "LEFT JOIN"},
                                                {"right", "RIGHT JOIN"},
                                                {"inner", "INNER JOIN"},
                                                {"outer", "FULL OUTER JOIN"},
                                                {"cross", "CROSS JOIN"}};
  if (!kinds.contains(tech)) bad(QStringLiteral("Unknown join technique '%1'").arg(technique));
  const bool cross = tech == "cross";
  const ColumnMeta* lk = nullptr;
  const ColumnMeta* rk = nullptr;
  if (!cross) {
    lk = &need(left, left_key);
    rk = &need(right, right_key);
    const LangType a = lk->lang_type(), b = rk->lang_type();
    if (!(a == b || (is_numeric(a) && is_numeric(b))))
      bad(QStringLiteral("Cannot join '%1' (%2) with '%3' (%4): the keys have different types")
              .arg(left_key, to_string(a), right_key, to_string(b)));
  }
  const bool same_key = !cross && left_key == right_key;
  NameSet taken = names_of(left);
  QStringList list;
  for (const auto& c : left.columns) {
    if (same_key && c.name == left_key && (tech == "right" || tech == "outer"))
      list << QStringLiteral("coalesce(l.%1, r.%2) AS %1").arg(qid(c.name), qid(right_key));
    else
      list << QStringLiteral("l.%1 AS %1").arg(qid(c.name));
  }
  for (const auto& c : right.columns) {
    if (same_key && c.name == right_key) continue;
    QString name = c.name;
    if (taken.contains(name)) name += suffix;
    if (taken.contains(name))
      bad(QStringLiteral("Join: column '%1' of the right data still clashes as '%2'").arg(c.name, name));
    taken.insert(name);
    list << QStringLiteral("r.%1 AS %2").arg(qid(c.name), qid(name));
  }
  if (summary_column) {
    if (taken.contains("_merge")) bad(QStringLiteral("Join: column '_merge' already exists"));
    list << QStringLiteral(
        "CASE WHEN l.\"__tvx_pos\" IS NULL THEN 'right_only' WHEN r.\"__tvx_pos\" IS NULL THEN 'left_only' ELSE 'both' "
        "END "
        "AS \"_merge\"");
  }
  const QString on = cross ? QString() : QStringLiteral(" ON %1 = %2").arg(value_sql(*lk, "l"), value_sql(*rk, "r"));
  // Rows in the left rows' order, then the right rows' order; a left row meets at most one right row when the
  // right keys are all different, and then its position alone decides.
  const bool unique_right =
      probe && !cross && (tech == "left" || tech == "inner") && lk->sql_type == rk->sql_type &&
      probe_one(probe, {QStringLiteral("SELECT CAST(count(*) = count(DISTINCT __k) AS VARCHAR) FROM (SELECT %1 AS __k "
                                       "FROM %2) WHERE __k IS NOT NULL")
                            .arg(value_sql(*rk), qid(right.name)),
                        {}}) == QLatin1String("true");
  const QString order = unique_right ? QStringLiteral("l.\"__tvx_pos\" ASC NULLS LAST")
                                     : QStringLiteral("l.\"__tvx_pos\" ASC NULLS LAST, r.\"__tvx_pos\" ASC NULLS LAST");
  CompiledSql q;
  q.sql = QStringLiteral(
              "SELECT CAST(NULL AS BIGINT) AS %1, CAST(NULL AS BIGINT) AS %2, %3 FROM %4 AS l %5 %6 AS r%7 ORDER BY %8")
              .arg(LABEL, POS, list.join(", "), qid(left.name), kinds.value(tech), qid(right.name), on, order);
  q.renumber = true;
  q.new_labels = true;
  return q;
}

CompiledSql StepQueries::run_formula(const StepTable& in, const QString& new_column, const QString& formula) {
  if (new_column.isEmpty()) bad(QStringLiteral("Formula: the new column has no name"));
  if (new_column.startsWith(QLatin1String("__tvx_")))
    bad(QStringLiteral("Column names beginning with __tvx_ are reserved"));
  SqlParams params;
  const CompiledExpr e = FormulaCompiler::compile(formula, in.columns, params);
  QStringList list;
  bool replaced = false;
  for (const auto& c : in.columns) {
    if (c.name == new_column) {
      list << QStringLiteral("%1 AS %2").arg(e.sql, qid(c.name));
      replaced = true;
    } else {
      list << qid(c.name);
    }
  }
  if (!replaced) list << QStringLiteral("%1 AS %2").arg(e.sql, qid(new_column));
  return params.finish(keep_rows(in, list));
}

}  // namespace tavrixcore::engine::lang
