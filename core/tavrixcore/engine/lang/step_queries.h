#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine {
class DbConnection;
class TableHandle;
}  // namespace tavrixcore::engine

namespace tavrixcore::engine::lang {

// The current worksheet table a step reads ("prev"): its raw name and visible columns. The table also
// holds __tvx_label and __tvx_pos.
struct StepTable {
  QString name;
  ColumnMetaList columns;
  qint64 row_count = -1;               // -1 when unknown; when known, the positions are 0..row_count-1
  std::optional<qint64> label_offset;  // when known: every row's label is its position plus this
};

// Runs a small read-only query on the step's connection. Every column of a probe query is VARCHAR;
// a null cell comes back as a null QString.
using ProbeFn = std::function<QList<QStringList>(const CompiledSql& query)>;

// Step compilers: each returns one SELECT that yields __tvx_label, __tvx_pos and the output columns in the
// new row order, for the engine to write as the next table version; CompiledSql::renumber says whether
// __tvx_pos still needs renumbering (filters, sorts, deleted rows) or already holds 0..n-1. Bad
// parameters throw InvalidInputError (FilterError/FormulaError for expressions) naming the step and column.
class StepQueries {
 public:
  inline static const int MAX_NEW_COLUMNS = 1000;

  // Glue for the engine: a table version as compilers see it, and probes run on a connection.
  static StepTable table_of(const TableHandle& table);
  // The same with its NaN-free float columns marked (found once per table on `connection`).
  static StepTable table_of(const TableHandle& table, DbConnection& connection);
  static ProbeFn probe_on(DbConnection& connection);

  static CompiledSql delete_columns(const StepTable& in, const QStringList& columns);
  static CompiledSql sort(const StepTable& in, const QStringList& columns, const QVariantList& ascending);
  // With a probe, an exact result too wide for 38 digits by its columns' types reads their values' widths first.
  static CompiledSql run_filter(const StepTable& in, const QString& expression, const ProbeFn& probe = {});
  static CompiledSql rename_column(const StepTable& in, const QString& from, const QString& to);
  static CompiledSql rename_columns(const StepTable& in, const QList<QPair<QString, QString>>& pairs);
  // column_type: "Text", "Integer", "Decimal", "Date Time", "Boolean"
  static CompiledSql change_column_type(const StepTable& in, const QString& column, const QString& column_type,
                                        const ProbeFn& probe);
  // old_value: null, qint64, double, bool, QString or Timestamp; new_value: null, qint64, double or QString
  static CompiledSql update_values(const StepTable& in, const QString& column, const QVariant& old_value,
                                   const QVariant& new_value);
  static CompiledSql split_column(const StepTable& in, const QString& column, const QString& split_using,
                                  int number_of_splits, const ProbeFn& probe);
  // With a probe, integer sums and products that overflow BIGINT become DOUBLE columns.
  static CompiledSql group_by(const StepTable& in, const QStringList& keys,
                              const QList<QPair<QString, QStringList>>& aggregations, const ProbeFn& probe = {});
  static CompiledSql time_sample(const StepTable& in, const QString& date_column, const QString& summary_column,
                                 const QString& agg_method, const QString& frequency, const ProbeFn& probe);
  static CompiledSql one_hot(const StepTable& in, const QString& column, const QString& prefix, const ProbeFn& probe);
  static CompiledSql categorical_map(const StepTable& in, const QString& column, const QString& suffix);
  // technique: "delete", "average", "minimum", "maximum", "custom" ("polynomial" runs on a worker only)
  static CompiledSql handle_missing(const StepTable& in, const QString& technique, const QStringList& columns,
                                    const QVariant& custom_value, const ProbeFn& probe);
  // technique: "left", "right", "inner", "outer", "cross"
  // With a probe, a left or inner join on right keys that are all different orders its rows by the left
  // row alone.
  static CompiledSql join(const StepTable& left, const StepTable& right, const QString& left_key,
                          const QString& right_key, const QString& technique, const QString& suffix,
                          bool summary_column, const ProbeFn& probe = {});
  static CompiledSql run_formula(const StepTable& in, const QString& new_column, const QString& formula,
                                 const ProbeFn& probe = {});

  // Text of the SQL a RUN_SQL step carries (always Base64 of UTF-8); throws InvalidInputError when it is not.
  static QString decode_sql_code(const QString& code_block);

  // The TIMESTAMP expression for a text column in "Date Time" conversion: the first format that reads
  // every non-null value. Throws InvalidInputError naming the first value no format reads.
  static QString datetime_from_text(const StepTable& in, const QString& column, const ProbeFn& probe);
};

}  // namespace tavrixcore::engine::lang
