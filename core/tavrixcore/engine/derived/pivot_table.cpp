#include "tavrixcore/engine/derived/pivot_table.h"

#include <QSet>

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

std::shared_ptr<const DataFrame> PivotTable::pivot_table(const DataFrame& frame, const PivotSpec& spec) {
  const QString code = pivot_code(spec.aggfunc);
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
  const QString key_list = keys.join(QStringLiteral(", "));
  QStringList order;
  for (const QString& k : keys) order << k + QStringLiteral(" ASC");
  const QString t = table->quoted_name();

  QStringList out_names = spec.index;
  QStringList sel = keys;
  QString from;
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
  } drop_cells{con, {}};
  if (!spec.columns) {
    from = QStringLiteral("(SELECT %1, %2 AS __tvx_x FROM %3 WHERE %4)")
               .arg(key_list, value_expr(vmeta), t, where.join(QStringLiteral(" AND ")));
    sel << QStringLiteral("%1 AS __tvx_a0")
               .arg(lang::Aggregation::sql(code, QStringLiteral("__tvx_x"), vmeta.lang_type()));
    out_names << spec.values;
  } else {
    const lang::ColumnMeta cmeta = meta(*spec.columns);
    where << not_missing(cmeta);
    const QString cq = quote_identifier(cmeta.name);
    // Every cell in one scan of the rows: the aggregate per index and column key. The result columns then
    // come from that small table, one per key in ascending order.
    const QString cells = quote_identifier(eng.new_table_name(QStringLiteral("pivot_cells")));
    drop_cells.name = cells;
    con.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2, __tvx_kv, %3 AS __tvx_a FROM (SELECT %2, %4 AS "
                               "__tvx_kv, %5 AS __tvx_x FROM %6 WHERE %7) GROUP BY %2, __tvx_kv")
                    .arg(cells, key_list, lang::Aggregation::sql(code, QStringLiteral("__tvx_x"), vmeta.lang_type()),
                         cq, value_expr(vmeta), t, where.join(QStringLiteral(" AND "))));
    QueryResult kr = con.query(QStringLiteral("SELECT DISTINCT __tvx_kv AS k FROM %1 ORDER BY k ASC LIMIT %2")
                                   .arg(cells)
                                   .arg(MAX_COLUMN_KEYS + 1));
    auto key_frame = result_to_frame(kr);
    if (key_frame->row_count() > MAX_COLUMN_KEYS)
      throw InvalidInputError(QStringLiteral("Column '%1' has more than %2 distinct values for a pivot table")
                                  .arg(cmeta.name)
                                  .arg(MAX_COLUMN_KEYS));
    from = QStringLiteral(
               "(SELECT c.*, k.__tvx_k FROM %1 AS c JOIN (SELECT __tvx_kv, (row_number() OVER (ORDER BY __tvx_kv ASC))"
               "::BIGINT AS __tvx_k FROM (SELECT DISTINCT __tvx_kv FROM %1)) AS k USING (__tvx_kv))")
               .arg(cells);
    for (qint64 k = 0; k < key_frame->row_count(); ++k) {
      QString name = key_frame->value_text(k, 0);
      // A key whose text equals an index name or another key gets ".1", ".2", ...
      const QString base = name;
      for (int n = 1; out_names.contains(name); ++n) name = base + QStringLiteral(".%1").arg(n);
      out_names << name;
      // One cell per index and key: any aggregate of it is the cell itself.
      sel << QStringLiteral("max(CASE WHEN __tvx_k = %1 THEN __tvx_a END) AS __tvx_a%2").arg(k + 1).arg(k);
    }
  }
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %3 ORDER BY %4")
                                .arg(sel.join(QStringLiteral(", ")), from, key_list, order.join(QStringLiteral(", "))));
  auto raw = result_to_frame(r);

  std::vector<Column> out;
  for (int c = 0; c < raw->column_count(); ++c) {
    Column col = raw->column(c);
    if (c >= spec.index.size()) {
      bool any = false;
      for (qint64 i = 0; i < col.size() && !any; ++i) any = !col.is_null(i);
      if (!any) continue;  // all-null result column
    }
    col.set_name(out_names[c]);
    out.push_back(std::move(col));
  }
  return DataFrame::from_columns(std::move(out));
}

}  // namespace tavrixcore::engine
