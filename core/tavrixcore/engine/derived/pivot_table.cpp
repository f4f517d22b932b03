#include "tavrixcore/engine/derived/pivot_table.h"

#include <QSet>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine {

namespace {

const QStringList kPivotCodes{"mean", "sum", "median", "min", "max", "std", "var", "prod"};

QString pivot_code(const QString& aggfunc) {
  const QString a = aggfunc.trimmed().toLower();
  if (kPivotCodes.contains(a)) return a;
  const QString q = lang::Aggregation::from_quick_pivot(aggfunc);  // throws for unknown texts
  return q;
}

// The column as SQL with NaN read as null.
QString value_expr(const lang::ColumnMeta& c) {
  const QString q = quote_identifier(c.name);
  return c.may_hold_nan() ? QStringLiteral("CASE WHEN isnan(%1) THEN NULL ELSE %1 END").arg(q) : q;
}

QString not_missing(const lang::ColumnMeta& c) {
  const QString q = quote_identifier(c.name);
  return c.may_hold_nan() ? QStringLiteral("(%1 IS NOT NULL AND NOT isnan(%1))").arg(q)
                          : QStringLiteral("%1 IS NOT NULL").arg(q);
}

}  // namespace

namespace {

void check_spec(const DataFrame& frame, const PivotSpec& spec) {
  if (spec.index.isEmpty()) throw InvalidInputError(QStringLiteral("A pivot table needs at least one index column"));
  QStringList needed = spec.index;
  needed << spec.values;
  if (spec.columns) needed << *spec.columns;
  for (const QString& n : needed)
    if (frame.column_index(n) < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(n));
  QSet<QString> seen;
  for (const QString& n : spec.index) {
    if (seen.contains(n)) throw InvalidInputError(QStringLiteral("Index column '%1' is listed twice").arg(n));
    seen.insert(n);
  }
  if (seen.contains(spec.values) || (spec.columns && (seen.contains(*spec.columns) || *spec.columns == spec.values)))
    throw InvalidInputError(QStringLiteral("The values, index and column keys of a pivot table must differ"));
}

struct DropTable {
  DbConnection& con;
  QString name;
  ~DropTable() {
    if (name.isEmpty()) return;
    try {
      con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    } catch (...) {
    }
  }
};

// What a pivot's aggregate runs on, and the row keys as SQL.
struct PivotSource {
  QString table;     // the frame's quoted table
  QString key_list;  // the index columns, quoted
  QStringList where;
  QString code;
  lang::ColumnMeta vmeta;
  int exact_scale = -1;  // an exact decimal's sum or mean: its scale
  bool wide = false;     // an integer sum past 64 bits in some cell: the engine's wide integer, exact
  QString aggregate(const QString& x) const {
    return wide ? lang::Aggregation::wide_integer_sum_sql(x)
                : lang::Aggregation::sql(code, x, vmeta.lang_type(), exact_scale);
  }
};

// Whether an integer sum passes 64 bits in a cell of the index keys (and the column key `column`, when given).
bool passes_64_bits(DbConnection& con, const PivotSource& src, const std::optional<lang::ColumnMeta>& column) {
  if (src.code != "sum" || src.vmeta.lang_type() != lang::LangType::Integer) return false;
  QStringList where = src.where;
  QString keys = src.key_list;
  if (column) {
    where << not_missing(*column);
    keys += QStringLiteral(", ") + quote_identifier(column->name);
  }
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM (SELECT %2 AS __c FROM %3 WHERE %4 GROUP BY %5)")
                                .arg(lang::Aggregation::wide_sum_past_64_bits(QStringLiteral("__c")),
                                     lang::Aggregation::wide_integer_sum_sql(value_expr(src.vmeta)), src.table,
                                     where.join(QStringLiteral(" AND ")), keys));
  return result_to_frame(r)->iat(0, 0).toBool();
}

// The scale an exact decimal's sum or mean keeps; -1 (doubles) for other columns and codes, and where the column's
// sum might leave 38 digits (its type and the row count tell, else the whole column's bound, which holds for every
// cell).
int exact_scale_of(DbConnection& con, const QString& table, qint64 rows, const QString& code,
                   const lang::ColumnMeta& vmeta) {
  const int scale = lang::Aggregation::keeps_exact(code) ? vmeta.exact_scale() : -1;
  if (scale < 0) return -1;
  const lang::Aggregation::ReadOne read = [&con](const QString& sql) {
    QueryResult r = con.query(sql);
    const auto f = result_to_frame(r);
    return f->row_count() == 0 || f->is_null(0, 0) ? QString() : f->value_text(0, 0);
  };
  if (lang::Aggregation::exact_sum_fits(read, table, quote_identifier(vmeta.name), vmeta.exact_width(), scale, rows))
    return scale;
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2")
                                .arg(lang::Aggregation::exact_sum_at_risk(quote_identifier(vmeta.name), scale), table));
  return result_to_frame(r)->iat(0, 0).toBool() ? -1 : scale;
}

// With column keys: every cell in one scan of the rows (the aggregate per index and column key) into a temporary
// table that drop_cells removes; the result columns then come from it, one per key in ascending order. Adds the
// output names and select terms, returns the FROM clause.
QString column_keys_from(DbConnection& con, PivotSource& src, const lang::ColumnMeta& cmeta, QStringList& out_names,
                         QStringList& sel, DropTable& drop_cells) {
  src.where << not_missing(cmeta);
  const QString cq = quote_identifier(cmeta.name);
  const QString cells = quote_identifier(Engine::instance().new_table_name(QStringLiteral("pivot_cells")));
  drop_cells.name = cells;
  con.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2, __tvx_kv, %3 AS __tvx_a FROM (SELECT %2, %4 AS "
                             "__tvx_kv, %5 AS __tvx_x FROM %6 WHERE %7) GROUP BY %2, __tvx_kv")
                  .arg(cells, src.key_list, src.aggregate(QStringLiteral("__tvx_x")), cq, value_expr(src.vmeta),
                       src.table, src.where.join(QStringLiteral(" AND "))));
  QueryResult kr = con.query(QStringLiteral("SELECT DISTINCT __tvx_kv AS k FROM %1 ORDER BY k ASC LIMIT %2")
                                 .arg(cells)
                                 .arg(PivotTable::MAX_COLUMN_KEYS + 1));
  auto key_frame = result_to_frame(kr);
  if (key_frame->row_count() > PivotTable::MAX_COLUMN_KEYS)
    throw InvalidInputError(QStringLiteral("Column '%1' has more than %2 distinct values for a pivot table")
                                .arg(cmeta.name)
                                .arg(PivotTable::MAX_COLUMN_KEYS));
  for (qint64 k = 0; k < key_frame->row_count(); ++k) {
    QString name = key_frame->value_text(k, 0);
    // A key whose text equals an index name or another key gets ".1", ".2", ...
    const QString base = name;
    for (int n = 1; out_names.contains(name); ++n) name = base + QStringLiteral(".%1").arg(n);
    out_names << name;
    // One cell per index and key: any aggregate of it is the cell itself.
    sel << QStringLiteral("max(CASE WHEN __tvx_k = %1 THEN __tvx_a END) AS __tvx_a%2").arg(k + 1).arg(k);
  }
  return QStringLiteral(
             "(SELECT c.*, k.__tvx_k FROM %1 AS c JOIN (SELECT __tvx_kv, (row_number() OVER (ORDER BY __tvx_kv ASC))"
             "::BIGINT AS __tvx_k FROM (SELECT DISTINCT __tvx_kv FROM %1)) AS k USING (__tvx_kv))")
      .arg(cells);
}

// The result columns under their output names; value columns that are all null are left out.
std::shared_ptr<const DataFrame> named_result(const DataFrame& raw, qsizetype index_count,
                                              const QStringList& out_names) {
  std::vector<Column> out;
  for (int c = 0; c < raw.column_count(); ++c) {
    Column col = raw.column(c);
    if (c >= index_count) {
      bool any = false;
      for (qint64 i = 0; i < col.size() && !any; ++i) any = !col.is_null(i);
      if (!any) continue;  // all-null result column
    }
    col.set_name(out_names[c]);
    out.push_back(std::move(col));
  }
  return DataFrame::from_columns(std::move(out));
}

}  // namespace

std::shared_ptr<const DataFrame> PivotTable::pivot_table(const DataFrame& frame, const PivotSpec& spec) {
  const QString code = pivot_code(spec.aggfunc);
  check_spec(frame, spec);

  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, frame);
  const lang::ColumnMetaList cols = lang::lang_columns(table->columns());
  auto meta = [&](const QString& n) { return cols.at(lang::find_column(cols, n)); };
  const lang::ColumnMeta vmeta = meta(spec.values);
  lang::Aggregation::check(code, vmeta.lang_type(), spec.values);

  QStringList keys, where;
  for (const QString& n : spec.index) {
    keys << quote_identifier(n);
    where << not_missing(meta(n));
  }
  PivotSource src{table->quoted_name(),
                  keys.join(QStringLiteral(", ")),
                  where,
                  code,
                  vmeta,
                  exact_scale_of(con, table->quoted_name(), frame.row_count(), code, vmeta)};
  src.wide = passes_64_bits(con, src, spec.columns ? std::optional(meta(*spec.columns)) : std::nullopt);
  QStringList order;
  for (const QString& k : keys) order << k + QStringLiteral(" ASC");

  QStringList out_names = spec.index;
  QStringList sel = keys;
  QString from;
  DropTable drop_cells{con, {}};
  if (!spec.columns) {
    from = QStringLiteral("(SELECT %1, %2 AS __tvx_x FROM %3 WHERE %4)")
               .arg(src.key_list, value_expr(vmeta), src.table, src.where.join(QStringLiteral(" AND ")));
    sel << QStringLiteral("%1 AS __tvx_a0").arg(src.aggregate(QStringLiteral("__tvx_x")));
    out_names << spec.values;
  } else {
    from = column_keys_from(con, src, meta(*spec.columns), out_names, sel, drop_cells);
  }
  QueryResult r =
      con.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %3 ORDER BY %4")
                    .arg(sel.join(QStringLiteral(", ")), from, src.key_list, order.join(QStringLiteral(", "))));
  auto raw = result_to_frame(r);
  return named_result(*raw, spec.index.size(), out_names);
}

}  // namespace tavrixcore::engine
