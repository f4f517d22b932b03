#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

// The process's data engine: one in-memory DuckDB database, one connection per thread.
class Engine {
 public:
  static Engine& instance();

  // The calling thread's own connection (created on first use, closed when the thread ends).
  DbConnection& thread_connection();
  // A fresh connection for the caller (e.g. a job that wants to interrupt its own query).
  std::unique_ptr<DbConnection> connect();
  const std::shared_ptr<Database>& database() const { return db_; }
  const QString& spill_dir() const { return spill_dir_; }
  // Removes the spill folders of processes that are gone, beside own_dir in the application's spill folder.
  static void remove_stale_spill_dirs(const QString& own_dir);
  // Gives the memory the C library holds free (in every thread's heap) back to the system, e.g. after a
  // worksheet's tables were dropped; the engine's own allocator gives its back by itself within seconds.
  static void give_back_free_memory();

  // A table name not used before in this process: "<prefix>_<n>".
  QString new_table_name(const QString& prefix);
  // A worksheet's table prefix: "w_<8 hex>". Needs no running engine, so that a worksheet manager can be made
  // (and report a failed load) when the engine cannot start.
  static QString new_worksheet_prefix();

  // The table of a frame: an engine-backed frame's own table, or an in-memory frame copied in once through
  // the appender and kept with the frame.
  TableHandlePtr table_of(DbConnection& con, const DataFrame& frame);
  // Copies a frame into a new table named `name` (labels and positions kept).
  TableHandlePtr register_frame(DbConnection& con, const DataFrame& frame, const QString& name = {});
  // Copies a frame into a new staged table: labels and columns, no position column, rows in the frame's order
  // (CompiledStep::staged). `decimal_sources`: the DECIMAL types of the columns, by name, that its exact decimals
  // came from (append_frame_as_table).
  TableHandlePtr stage_frame(DbConnection& con, const DataFrame& frame,
                             const QHash<QString, QString>& decimal_sources = {});
  // CREATE TABLE name AS <select> and adopt it. The select must produce __tvx_label and __tvx_pos first.
  TableHandlePtr create_table_as(DbConnection& con, const QString& name, const QString& select_sql,
                                 const QVariantList& params = {});
  // CREATE VIEW name AS <select> over `base` (which the view keeps) and adopt it: numbers a staged table's rows
  // by its rowid without copying them.
  TableHandlePtr create_view_as(DbConnection& con, const QString& name, const QString& select_sql, TableHandlePtr base);
  // The same for a view that shows `base`'s data columns unchanged beside the label and position columns (its
  // shape taken from `base`).
  TableHandlePtr create_numbered_view(DbConnection& con, const QString& name, const QString& select_sql,
                                      TableHandlePtr base, bool text_labels);
  // DuckDB reads a column named "rowid" (any case) in place of the row id. Renames such a column of a staged
  // table (its columns named in `column_names`) to ROWID_ALIAS so that rowid numbers its rows again; returns the
  // column's name, or an empty text.
  static QString free_rowid(DbConnection& con, const QString& table_name, const QStringList& column_names);
  static inline const QString ROWID_ALIAS = QStringLiteral("__tvx_rowid");

 private:
  Engine();
  std::shared_ptr<Database> db_;
  QString spill_dir_;
  QString home_dir_;
};

}  // namespace tavrixcore::engine
