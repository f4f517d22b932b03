#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine {

// What a step compiler sees: the current table (never changed by a step) and a connection for probing
// queries (distinct values, counts) that the SQL may need.
struct StepInput {
  DbConnection& con;
  const TableHandle& prev;
  TableHandlePtr prev_handle = {};  // the same table, for compilers that read it as a frame
};

// A compiled step: one SELECT over `prev` producing __tvx_label, __tvx_pos and then the data columns; user
// values only as bound parameters. How the new row order is given:
// - default: __tvx_pos holds the new positions 0..n-1, rows in any physical order (the runner sorts);
// - in_order: rows already come in __tvx_pos order (a projection or filter that keeps `prev`'s
//   positions, or positions from a streaming row_number() OVER ()), nothing more to do;
// - renumber: rows come in the new order (the SQL may end with ORDER BY); the runner stages them and
//   numbers them from their staged rowid, replacing the SQL's own __tvx_pos. Fastest for reorders and
//   for filters (a parallel scan instead of a sort or a single-threaded window). With new_labels the
//   labels are the new positions too.
// Every table version stores its rows in __tvx_pos order, so a scan, filter or projection of `prev`
// comes in that order without an ORDER BY. The runner stores no position column: a view over the staged
// rows supplies __tvx_pos (and new labels) from the rowid.
struct CompiledStep {
  QString sql;
  QVariantList params;
  bool in_order = false;
  bool renumber = false;
  bool new_labels = false;
  std::optional<qint64> label_from_position;  // with renumber: labels are the SQL's __tvx_label plus this
  bool same_rows = false;              // in_order, each row the row of `prev` at its position (CompiledSql::same_rows)
  bool view = false;                   // in_order and only renames or drops columns of `prev`: a view over it, no copy
  std::vector<TableHandlePtr> tables;  // other tables the SQL reads (a join's right side), kept until it ran
  // The new rows stored already (Engine::stage_frame: labels kept, no position column, rows in their order): the
  // runner numbers them as the version, without copying; sql is not used. Such a step never becomes a view.
  TableHandlePtr staged;
  // The step's parameters as the compiler changed them (a renewed token): the step is recorded with them.
  std::optional<StepParams> step_params;
  // What the user should know of how the step computed (exact decimals taken in doubles, ...).
  QStringList notes;
  // The result's text columns' origins by name (TableHandle::origins); unset: those of `prev` by name.
  std::optional<QHash<QString, QString>> origins;
};

// Step compilers by step type. A compiler throws (InvalidInputError, FilterError, ...) with a message naming
// the step's column or problem; the runner turns that into the step's failed result. The registry starts with
// the built-in compilers (every type the step language compiles, lang::StepSql, and RUN_SQL); a registered one
// replaces the built-in one for its type.
class StepCompiler {
 public:
  using Fn = std::function<CompiledStep(StepInput& input, const Step& step)>;
  // A step for which `alone` answers true never joins a chain of views: it runs on a stored version, once
  // (code steps, whose compiler runs the code).
  using AloneFn = std::function<bool(const Step& step)>;
  static bool register_compiler(StepType type, Fn fn, AloneFn alone = {});
  static bool runs_alone(const Step& step);
  static Fn builtin(StepType type);  // the built-in compiler; empty when none
  static Fn find(StepType type);     // the registered compiler, else the built-in one; empty when neither

  // Helpers for compilers.
  static QString data_columns(const TableHandle& t);  // every data column, quoted, comma-separated
  static QString quoted_column(const TableHandle& t, const QString& name);  // throws "Column 'x' does not exist"
  static QString keep_order_pos();  // __tvx_pos renumbered in scan order: row_number() OVER () - 1
};

// Runs one step into a new table (see CompiledStep for the order). The previous table stays as it was, so a
// failure changes nothing.
class StepRunner {
 public:
  struct Output {
    TableHandlePtr table;
    std::optional<StepParams> step_params;  // as the compiler amended them
    std::vector<TableHandlePtr> tables;     // other tables the step read (a join's right side)
    QStringList notes;                      // CompiledStep::notes
  };
  static Output run_step(DbConnection& con, const TableHandlePtr& prev, const Step& step, const QString& new_table);
  static TableHandlePtr run(DbConnection& con, const TableHandlePtr& prev, const Step& step, const QString& new_table);

  // A step of a chain as a view over `prev` (a version or the view of the step before), so that a chain runs as
  // one query when its last view is stored. The view's rows come in __tvx_pos order (unless unnumbered); its
  // positions need not be 0..n-1 (a filter keeps the previous ones) and its row count is unknown (-1).
  // Errors the engine finds when binding show here; errors in the data only when the view is read.
  struct Piped {
    TableHandlePtr view;  // null: the step cannot be a view (a value that SQL text cannot hold)
    bool copies = true;   // false: it only renames or drops columns, as run() gives it too
    // The rows come in their new order but __tvx_pos still holds the previous positions: fine for storing or
    // for a step that only renames or drops columns; any other step needs numbered() first.
    bool unnumbered = false;
    std::vector<TableHandlePtr> tables;     // other tables the view reads, to keep while it lives
    std::optional<StepParams> step_params;  // as the compiler amended them
    QStringList notes;                      // CompiledStep::notes
  };
  static Piped run_as_view(DbConnection& con, const TableHandlePtr& prev, const Step& step, const QString& name);
  // An unnumbered view with __tvx_pos numbered in its row order.
  static TableHandlePtr numbered(DbConnection& con, const TableHandlePtr& view, const QString& name);
  // Stores the rows of such a view as a version: positions 0..n-1 in their order, labels kept.
  static TableHandlePtr store(DbConnection& con, const TableHandlePtr& view, const QString& new_table);
};

}  // namespace tavrixcore::engine
