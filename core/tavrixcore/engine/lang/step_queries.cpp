/*
 * Compiles worksheet steps (delete, sort, filter, rename, formula) into one SELECT each and holds
 * helpers the step compilers share. A compiler checks its parameters with need and bad, builds a
 * select list and hands it to keep_rows, which adds the label, the position and an ORDER BY where
 * the scan order may be lost; a sort may write its own SELECT instead. Filters and formulas first
 * pass through compile_narrowed, which can compile again after probing the data, so their values
 * are bound only afterwards. Flags on the CompiledSql tell the writer how to treat positions and
 * labels.
 */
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
#include "tavrixcore/engine/lang/step_queries_parts.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore::engine::lang {

namespace {

// Whether a query over one table keeps its scan order without an ORDER BY: no window with an ordering or
// partition and no subquery (DuckDB keeps the order of scans, filters and projections only).
bool keeps_scan_order(const QString& sql) {
  // The test is on the text alone and errs towards sorting: a needless match costs an ORDER BY,
  // while a missed one could let rows come out of order.
  if (sql.contains(QLatin1String("(SELECT"), Qt::CaseInsensitive)) return false;
  // The lookahead lets an empty window through: "OVER ()" does not match, "OVER (PARTITION BY"
  // does.
  static const QRegularExpression window(QStringLiteral("OVER\\s*\\((?!\\s*\\))"),
                                         QRegularExpression::CaseInsensitiveOption);
  return !sql.contains(window);
}

}  // namespace

namespace step_parts {

// These names already carry their quotes and go into SQL as they are; qid would quote them a
// second time.
const QString LABEL = QStringLiteral("\"__tvx_label\"");
const QString POS = QStringLiteral("\"__tvx_pos\"");

[[noreturn]] void bad(const QString& msg) { throw InvalidInputError(msg); }

// The reference points into in.columns, so it must not outlive the StepTable.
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

QString keep_rows(const StepTable& in, const QStringList& select_list, const QString& where, const QString& order) {
  const QString list = select_list.isEmpty() ? QString() : QStringLiteral(", ") + select_list.join(", ");
  // A given order wins; otherwise the position is sorted on only when the select list or the
  // condition could disturb the scan order.
  const QString by = !order.isEmpty() ? order : keeps_scan_order(list + where) ? QString() : POS;
  // All the parts go in with a single arg call, so a column name that holds "%1" is not taken for
  // a place marker.
  return QStringLiteral("SELECT %1, %2%3 FROM %4%5%6")
      .arg(LABEL, POS, list, qid(in.name), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
           by.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + by);
}

CompiledSql renumbered(CompiledSql q) {
  q.renumber = true;
  return q;
}

CompiledSql new_rows(const QString& inner, const QStringList& out_columns, const QString& order_by) {
  CompiledSql q;
  q.sql = QStringLiteral("SELECT CAST(NULL AS BIGINT) AS %1, CAST(NULL AS BIGINT) AS %2, %3 FROM (%4) ORDER BY %5")
              .arg(LABEL, POS, out_columns.join(", "), inner, order_by);
  q.renumber = true;
  q.new_labels = true;
  return q;
}

QString unique_name(const QString& wanted_name, NameSet& taken) {
  QString wanted = wanted_name.isEmpty() ? QStringLiteral("(blank)") : wanted_name;
  while (wanted.startsWith(QLatin1String("__tvx_"))) wanted = wanted.mid(1);  // the hidden columns' prefix is reserved
  QString name = wanted;
  // Names are compared without case: with "Price" and "price.1" taken, a new "price" becomes
  // "price.2".
  for (int k = 1; taken.contains(name); ++k) name = wanted + QLatin1Char('.') + QString::number(k);
  taken.insert(name);
  return name;
}

NameSet names_of(const StepTable& in) {
  NameSet out;
  for (const auto& c : in.columns) out.insert(c.name);
  return out;
}

// No row at all gives a null text, which callers read like a null cell.
QString probe_one(const ProbeFn& probe, const CompiledSql& q) {
  const auto rows = probe(q);
  return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

QStringList probe_one_row(const ProbeFn& probe, const CompiledSql& q) {
  const auto rows = probe(q);
  return rows.isEmpty() ? QStringList() : rows.first();
}

// The words must stay the same as in bool_from_text_sql, so that a single value and a whole column
// are read alike.
std::optional<bool> bool_text(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == "true" || t == "yes" || t == "t" || t == "y" || t == "1") return true;
  if (t == "false" || t == "no" || t == "f" || t == "n" || t == "0") return false;
  return std::nullopt;
}

QString bool_from_text_sql(const QString& x) {
  return QStringLiteral(
             "CASE WHEN lower(trim(%1)) IN ('true', 'yes', 't', 'y', '1') THEN true "
             "WHEN lower(trim(%1)) IN ('false', 'no', 'f', 'n', '0') THEN false END")
      .arg(x);
}

// The pattern keeps "1.5" and "1e3" from reaching the cast, which could round them to an integer;
// they give null. Digits past 64 bits pass the pattern, but TRY_CAST makes them null too.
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

QString datetime_value(SqlParams& params, const ColumnMeta& c, const QString& iso) {
  const QString p = params.add(iso, "TIMESTAMP");
  // On a DATE column "2024-03-05 00:00:00" is cast to a date, while "2024-03-05 08:30:00" stays a
  // timestamp, since the cast would lose its time.
  if (c.sql_type.trimmed().toUpper() == "DATE" && iso == iso.left(10) + QStringLiteral(" 00:00:00"))
    return QStringLiteral("CAST(%1 AS DATE)").arg(p);
  return p;
}

}  // namespace step_parts

using namespace step_parts;

namespace {

// The position as a sort's last key, for ties. A key as narrow as the positions allow keeps the engine's sort
// keys short: a BIGINT there doubles the cost of a sort on two keys.
QString position_key(const StepTable& in) {
  // An unknown row count, or one past 32 bits, leaves the BIGINT position as the key.
  if (in.row_count < 0 || in.row_count > 0xFFFFFFFFLL) return POS;
  // The limits count rows while the key holds positions from 0: 256 rows end at 255 and fit
  // UTINYINT, 257 rows need USMALLINT.
  const char* type = in.row_count <= 0x100 ? "UTINYINT" : in.row_count <= 0x10000 ? "USMALLINT" : "UINTEGER";
  return QStringLiteral("CAST(%1 AS %2)").arg(POS, QLatin1String(type));
}

}  // namespace

StepTable StepQueries::table_of(const TableHandle& table) {
  // The values fill StepTable's fields by place, so they must follow the order in which the struct
  // declares them.
  return {table.name(), lang_columns(table.columns()), table.row_count(), table.label_offset()};
}

StepTable StepQueries::table_of(const TableHandle& table, DbConnection& connection) {
  StepTable out = table_of(table);
  const QStringList nan_free = table.nan_free_columns(connection);
  for (auto& c : out.columns) c.nan_free = c.is_float() && nan_free.contains(c.name);
  return out;
}

ProbeFn StepQueries::probe_on(DbConnection& connection) {
  // The connection is held by reference and must outlive the returned function.
  return [&connection](const CompiledSql& q) {
    QueryResult result = connection.query(q.sql, q.params);
    const int columns = result.column_count();
    // Cells are read below as duckdb_string_t, so a column of another type must be refused before
    // its memory is read as text.
    for (int c = 0; c < columns; ++c)
      if (result.column_type(c) != DUCKDB_TYPE_VARCHAR)
        throw Error(QStringLiteral("Internal: probe column %1 is not text").arg(c));
    QList<QStringList> rows;
    while (Chunk chunk = result.fetch_chunk()) {
      const qint64 n = chunk.size();
      if (n == 0) break;
      // A chunk is stored by columns: its rows are added empty first, then filled one column at a
      // time, starting at this index.
      const qsizetype first = rows.size();
      for (qint64 i = 0; i < n; ++i) rows.append(QStringList());
      for (int c = 0; c < columns; ++c) {
        duckdb_vector v = chunk.vector(c);
        auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(v));
        // DuckDB gives no validity mask when a vector has no nulls, so a null pointer here means
        // that every row is valid.
        uint64_t* validity = duckdb_vector_get_validity(v);
        for (qint64 i = 0; i < n; ++i) {
          if (validity && !duckdb_validity_row_is_valid(validity, idx_t(i))) {
            rows[first + i].append(QString());
            continue;
          }
          duckdb_string_t& str = data[i];
          // The text is copied, as the vector's memory lasts only as long as its chunk.
          rows[first + i].append(QString::fromUtf8(duckdb_string_t_data(&str), int(duckdb_string_t_length(str))));
        }
      }
    }
    return rows;
  };
}

QString StepQueries::decode_sql_code(const QString& code_block) {
  // Characters outside Latin-1 become "?", which is no Base64 character, so they fail the
  // decoding.
  const QByteArray raw = code_block.trimmed().toLatin1();
  auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
  // Empty input decodes without an error and so needs its own test.
  if (!decoded || raw.isEmpty()) bad(QStringLiteral("The SQL of the step is not valid Base64 text"));
  const QString text = QString::fromUtf8(*decoded);
  if (text.trimmed().isEmpty()) bad(QStringLiteral("Empty SQL query"));
  return text;
}

CompiledSql StepQueries::delete_columns(const StepTable& in, const QStringList& columns) {
  if (columns.isEmpty()) bad(QStringLiteral("Delete columns: no column given"));
  // Names are checked before anything is built, so an unknown column stops the step instead of
  // being passed over.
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
  // Without sort columns the rows stay as they are, and their positions need no renumbering.
  if (columns.isEmpty()) return {keep_rows(in, quoted_columns(in)), {}};
  QStringList order;
  for (int i = 0; i < columns.size(); ++i) {
    const ColumnMeta& c = need(in, columns[i]);
    const bool asc = ascending.isEmpty() || ascending[i].toBool();
    // Missing values come last in both directions; value_sql has made NaN null, so it goes with
    // them.
    order << QStringLiteral("%1 %2 NULLS LAST").arg(value_sql(c), asc ? "ASC" : "DESC");
  }
  const QString key = position_key(in);
  // With 300 rows and "a" descending, the order is a DESC NULLS LAST, then the position as
  // USMALLINT.
  order << key;  // stable
  if (in.label_offset && key != POS) {
    // Labels that follow from the positions: the sort carries the narrow position key in their place and the
    // labels are computed from it afterwards.
    CompiledSql q =
        renumbered({QStringLiteral("SELECT %1 AS %2, %3, %4 FROM %5 ORDER BY %6")
                        .arg(key, LABEL, POS, quoted_columns(in).join(", "), qid(in.name), order.join(", ")),
                    {}});
    // With an offset of 1, a row sorted up from position 4 carries 4 in the label column and gets
    // the label 5.
    q.label_from_position = in.label_offset;
    return q;
  }
  return renumbered({keep_rows(in, quoted_columns(in), {}, order.join(", ")), {}});
}

namespace {

// The columns with the width of the values of the exact decimal columns `names`: from the engine's statistics of
// them, else read (the digits of the largest magnitude's whole part, plus the scale).
ColumnMetaList with_data_widths(const StepTable& in, const QStringList& names, const ProbeFn& probe) {
  ColumnMetaList out = in.columns;
  QStringList reads;
  QList<int> at;
  const Aggregation::ReadOne read = [&](const QString& sql) { return probe_one(probe, {sql, {}}); };
  for (const QString& n : names) {
    const int i = find_column(out, n);
    if (i < 0 || out[i].exact_scale() < 0) continue;
    // The statistics need no scan, so they are asked first; only columns they leave open are read,
    // all in one query.
    out[i].data_width = Aggregation::width_from_stats(read, qid(in.name), qid(n), out[i].exact_scale());
    if (out[i].data_width > 0) continue;
    at << i;
    reads << QStringLiteral("CAST(trunc(max(abs(%1))) AS VARCHAR)").arg(qid(n));
  }
  if (at.isEmpty()) return out;
  const QStringList row =
      probe_one_row(probe, {QStringLiteral("SELECT %1 FROM %2").arg(reads.join(", "), qid(in.name)), {}});
  for (int k = 0; k < at.size(); ++k) {
    ColumnMeta& c = out[at[k]];
    const QString whole = row.value(k).section(QLatin1Char('.'), 0, 0);
    // At scale 2 a largest value of 1234.56 reads as "1234" and gives width 4 + 2 = 6, while 0.05
    // reads as "0" and gives 2. A column without values counts no digits.
    const int digits = whole.isNull() || whole == QLatin1String("0") ? 0 : int(whole.size());
    c.data_width = std::max(1, digits + c.exact_scale());
  }
  return out;
}

// Compiles with the columns' types, and again with their values' widths where an exact result is too wide by type.
// Sums at the 38-digit edge stay exact unless the values overflow them (`check` gives the query that reads every
// value of the result): then they are taken in doubles, and the note says so.
template <typename Compile, typename Check>
auto compile_narrowed(const StepTable& in, const ProbeFn& probe, SqlParams& params, CompileInfo& info, Compile compile,
                      Check check) {
  // Each compile must start from empty params and info: otherwise values and notes of the
  // discarded attempt would remain beside the new ones. Both are the caller's objects, which
  // therefore end up matching the SQL that is returned.
  const auto fresh = [&](bool edge_in_doubles) {
    params = SqlParams();
    info = CompileInfo();
    info.rows = in.row_count;
    info.edge_in_doubles = edge_in_doubles;
  };
  fresh(false);
  auto out = compile(in.columns, params, info);
  ColumnMetaList columns = in.columns;
  // Without a probe the widths cannot be read, and the first result stands.
  if (!info.widen_by_data.isEmpty() && probe) {
    columns = with_data_widths(in, info.widen_by_data, probe);
    fresh(false);
    out = compile(columns, params, info);
  }
  if (!info.at_edge || !probe) return out;
  try {
    // The count itself is not used; the query runs to see whether computing the values raises an
    // error.
    probe(params.finish(check(out)));
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    // Only these two kinds of error lead to doubles; others go on to the caller.
    if (!what.contains(QLatin1String("Overflow")) && !what.contains(QLatin1String("Out of Range"))) throw;
    fresh(true);
    // The widths read from the data are kept for this compile; only the sums at the edge change to
    // doubles.
    out = compile(columns, params, info);
  }
  return out;
}

}  // namespace

CompiledSql StepQueries::run_filter(const StepTable& in, const QString& expression, const ProbeFn& probe) {
  SqlParams params;
  CompileInfo info;
  const QString where = compile_narrowed(
      in, probe, params, info,
      [&](const ColumnMetaList& cols, SqlParams& p, CompileInfo& i) {
        return FilterCompiler::compile(expression, cols, p, &i);
      },
      [&](const QString& w) {
        // Counting the matches makes the engine work out the condition over the whole table.
        return QStringLiteral("SELECT CAST(count(*) AS VARCHAR) FROM %1 WHERE %2").arg(qid(in.name), w);
      });
  // finish must come after compile_narrowed, which may have replaced params. Rows kept from
  // positions 0, 2 and 5 still carry those numbers, hence the renumbering.
  CompiledSql out = renumbered(params.finish(keep_rows(in, quoted_columns(in), where)));
  out.notes = info.notes;
  return out;
}

CompiledSql StepQueries::rename_column(const StepTable& in, const QString& from, const QString& to) {
  return rename_columns(in, {{from, to}});
}

CompiledSql StepQueries::rename_columns(const StepTable& in, const QList<QPair<QString, QString>>& pairs) {
  if (pairs.isEmpty()) bad(QStringLiteral("Rename columns: no column given"));
  // The renames are gathered first and applied together, so two columns can swap names in one
  // step.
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
  QHash<QString, QString> renamed_from;
  for (const auto& c : in.columns) {
    const QString name = map.value(c.name, c.name);
    // The check is against the names after renaming: a to b passes when b itself becomes c, and
    // fails when b stays.
    if (result.contains(name)) bad(QStringLiteral("Column '%1' already exists").arg(name));
    result.insert(name);
    list << (name == c.name ? qid(c.name) : QStringLiteral("%1 AS %2").arg(qid(c.name), qid(name)));
    if (name != c.name) renamed_from.insert(name, c.name);
  }
  CompiledSql q{keep_rows(in, list), {}};
  q.view = true;
  q.renamed_from = renamed_from;
  return q;
}

CompiledSql StepQueries::run_formula(const StepTable& in, const QString& new_column, const QString& formula,
                                     const ProbeFn& probe) {
  if (new_column.isEmpty()) bad(QStringLiteral("Formula: the new column has no name"));
  if (new_column.startsWith(QLatin1String("__tvx_")))
    bad(QStringLiteral("Column names beginning with __tvx_ are reserved"));
  SqlParams params;
  CompileInfo info;
  const CompiledExpr e = compile_narrowed(
      in, probe, params, info,
      [&](const ColumnMetaList& cols, SqlParams& p, CompileInfo& i) {
        return FormulaCompiler::compile(formula, cols, p, &i);
      },
      [&](const CompiledExpr& x) {
        // Counting __v rather than rows ties the query to the formula, so its values are worked
        // out and an overflow shows.
        return QStringLiteral("SELECT CAST(count(__v) AS VARCHAR) FROM (SELECT %1 AS __v FROM %2)")
            .arg(x.sql, qid(in.name));
      });
  QStringList list;
  bool replaced = false;
  for (const auto& c : in.columns) {
    if (c.name == new_column) {
      // The result takes the old column's place in the list, and the formula still reads the old
      // values from the table.
      list << QStringLiteral("%1 AS %2").arg(e.sql, qid(c.name));
      replaced = true;
    } else {
      list << qid(c.name);
    }
  }
  if (!replaced) list << QStringLiteral("%1 AS %2").arg(e.sql, qid(new_column));
  // If the formula's SQL holds an ordered window or a subquery, keep_rows sorts by position, so
  // the stored positions match the row order without renumbering.
  CompiledSql out = params.finish(keep_rows(in, list));
  out.notes = info.notes;
  out.same_rows = true;
  return out;
}

}  // namespace tavrixcore::engine::lang
