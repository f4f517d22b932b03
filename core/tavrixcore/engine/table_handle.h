#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/file_read.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/frame/dtype.h"

namespace tavrixcore::engine {

// A column as the engine reports it.
struct EngineColumn {
  QString name;
  duckdb_type type;
};

struct ColumnMeta {
  QString name;
  DType dtype = DType::OBJECT;
  QString tz;
  bool date_only = false;  // a DATE column (dtype DATETIME)
  bool varchar = false;    // stored as VARCHAR (dtype OBJECT): read as text without a cast
  QString decimal;         // "DECIMAL(38,10)": an exact decimal the frame reads as its text (dtype OBJECT)
  // The engine type whose values this text column shows ("BLOB" as base64, "INTEGER[]", "STRUCT(...)", "MAP(...)"
  // as JSON, "UUID"): what an export to a format that holds the type writes back, where every text still converts;
  // "TIME" for a time of day shown as HH:MM:SS.
  QString origin;
};

// One engine table (worksheet version, registered frame or derived result) with its shape. Reference
// counted through shared_ptr: the table is dropped when the last handle goes.
class TableHandle {
 public:
  TableHandle(std::shared_ptr<Database> db, QString name, std::vector<ColumnMeta> columns, qint64 row_count,
              bool text_labels);
  ~TableHandle();
  TableHandle(const TableHandle&) = delete;
  TableHandle& operator=(const TableHandle&) = delete;

  // Takes ownership of an existing table with __tvx_label and __tvx_pos columns, reading its shape (and its
  // row count unless given).
  static std::shared_ptr<TableHandle> adopt(DbConnection& con, const QString& name,
                                            std::optional<qint64> row_count = std::nullopt);
  // The same for a view over `base` (by default one select of its rows, same count; else `row_count`, -1 when
  // unknown); the view holds `base` alive and takes its text columns' origins by name.
  static std::shared_ptr<TableHandle> adopt_view(DbConnection& con, const QString& name,
                                                 std::shared_ptr<TableHandle> base,
                                                 std::optional<qint64> row_count = std::nullopt);
  // A view known to show `base`'s rows and data columns as they are, beside a label column (text when
  // `text_labels`) and the position column: its shape is `base`'s, read from no query.
  static std::shared_ptr<TableHandle> view_of(const QString& name, std::shared_ptr<TableHandle> base, bool text_labels);

  const QString& name() const { return name_; }
  const std::shared_ptr<Database>& database() const { return db_; }
  // The stored table that holds this one's data: itself, or for a view the stored table under its base.
  const TableHandle& stored() const { return base_ ? base_->stored() : *this; }
  QString quoted_name() const;
  qint64 row_count() const { return row_count_; }
  const std::vector<ColumnMeta>& columns() const { return columns_; }
  QStringList column_names() const;
  // Every column, the reserved ones too, as adopt read them (empty for a handle made from a known shape).
  const std::vector<EngineColumn>& engine_columns() const { return engine_columns_; }
  int column_index(const QString& name) const;  // -1 when absent
  bool text_labels() const { return text_labels_; }
  // When known: every row's label is its position plus this offset (a file read in source order, new rows
  // numbered 0..n-1). Set once by the table's maker, before the handle is shared.
  std::optional<qint64> label_offset() const { return label_offset_; }
  void set_label_offset(std::optional<qint64> offset) { label_offset_ = offset; }
  // True when a plain scan gives the rows in position order (positions numbered by the rowid of a stored
  // table), so readers of the whole table need no sort. Set once by the table's maker.
  bool scans_in_position_order() const { return scans_in_order_; }
  void set_scans_in_position_order() { scans_in_order_ = true; }
  // A table read from a file: the formats its dates and times were read with (none needed but for a delimited
  // file). Set once by the reader, before the handle is shared.
  const std::optional<TimeFormats>& time_formats() const { return time_formats_; }
  void set_time_formats(TimeFormats f) { time_formats_ = std::move(f); }
  // A table read from a delimited file: what the reader decided (none for other tables). Set by the reader, before
  // the handle is shared.
  const std::optional<LoadRecord>& load_record() const { return load_record_; }
  void set_load_record(LoadRecord r) { load_record_ = std::move(r); }
  // The text columns' origins (ColumnMeta::origin) by name. Set by the table's maker, before the handle is shared:
  // only VARCHAR columns take one.
  QHash<QString, QString> origins() const;
  void set_origins(const QHash<QString, QString>& origins);
  // The FLOAT and DOUBLE columns that hold no NaN: one scan of those columns on first use (a table never
  // changes), so that queries need not read NaN as missing where there is none.
  QStringList nan_free_columns(DbConnection& con) const;

 private:
  std::shared_ptr<Database> db_;
  QString name_;
  std::vector<ColumnMeta> columns_;
  std::vector<EngineColumn> engine_columns_;
  qint64 row_count_;
  bool text_labels_;
  bool is_view_ = false;
  std::optional<qint64> label_offset_;
  std::optional<TimeFormats> time_formats_;
  std::optional<LoadRecord> load_record_;
  bool scans_in_order_ = false;
  std::shared_ptr<TableHandle> base_;  // released after the view is dropped
  mutable std::mutex nan_mutex_;
  mutable std::optional<QStringList> nan_free_;
};

using TableHandlePtr = std::shared_ptr<TableHandle>;

}  // namespace tavrixcore::engine
