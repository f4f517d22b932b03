#pragma once

#include <duckdb.h>

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/engine/number_sql.h"

namespace tavrixcore::engine {

// The process's DuckDB database; closed when the engine and the last connection let it go.
class Database {
 public:
  Database(duckdb_database db, QString spill_dir) : db_(db), spill_dir_(std::move(spill_dir)) {}
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  duckdb_database raw() const { return db_; }
  // Registers the narrowing functions a statement's text names that the database does not hold yet.
  void provide_functions_for(const QByteArray& sql) { narrowing_.provide_for(db_, sql); }

 private:
  duckdb_database db_;
  QString spill_dir_;
  NarrowingFunctions narrowing_;
};

// One data chunk of a result (RAII).
class Chunk {
 public:
  explicit Chunk(duckdb_data_chunk c = nullptr) : c_(c) {}
  ~Chunk() {
    if (c_) duckdb_destroy_data_chunk(&c_);
  }
  Chunk(Chunk&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  Chunk& operator=(Chunk&& o) noexcept {
    std::swap(c_, o.c_);
    return *this;
  }
  Chunk(const Chunk&) = delete;
  explicit operator bool() const { return c_ != nullptr; }
  duckdb_data_chunk raw() const { return c_; }
  qint64 size() const { return c_ ? static_cast<qint64>(duckdb_data_chunk_get_size(c_)) : 0; }
  duckdb_vector vector(int col) const { return duckdb_data_chunk_get_vector(c_, static_cast<idx_t>(col)); }

 private:
  duckdb_data_chunk c_;
};

// A query result read chunk by chunk (RAII, move-only).
class QueryResult {
 public:
  QueryResult() = default;
  ~QueryResult();
  QueryResult(QueryResult&& o) noexcept;
  QueryResult& operator=(QueryResult&& o) noexcept;
  QueryResult(const QueryResult&) = delete;

  int column_count();
  QString column_name(int col);
  duckdb_type column_type(int col);
  duckdb_logical_type column_logical_type(int col);  // caller destroys
  Chunk fetch_chunk();                               // empty Chunk at the end
  duckdb_result* raw() { return &res_; }

 private:
  friend class DbConnection;
  duckdb_result res_{};
  bool valid_ = false;
};

// The columns a statement gives, from its prepared plan alone (the statement is not run), or a stored table's
// columns read from the catalog (RAII, move-only).
class StatementColumns {
 public:
  explicit StatementColumns(duckdb_prepared_statement stmt) : stmt_(stmt) {}
  StatementColumns(duckdb_appender appender, duckdb_table_description table) : appender_(appender), table_(table) {}
  ~StatementColumns();
  StatementColumns(StatementColumns&& o) noexcept
      : stmt_(std::exchange(o.stmt_, nullptr)),
        appender_(std::exchange(o.appender_, nullptr)),
        table_(std::exchange(o.table_, nullptr)) {}
  StatementColumns& operator=(StatementColumns&&) = delete;
  StatementColumns(const StatementColumns&) = delete;

  int column_count();
  QString column_name(int col);
  duckdb_type column_type(int col);
  duckdb_logical_type column_logical_type(int col);  // caller destroys

 private:
  duckdb_prepared_statement stmt_ = nullptr;
  // a table's: its types from an appender (nothing is appended), its names from its description
  duckdb_appender appender_ = nullptr;
  duckdb_table_description table_ = nullptr;
};

// A connection for one thread (never shared across threads). Every failing call throws Error with DuckDB's
// message.
class DbConnection {
 public:
  explicit DbConnection(std::shared_ptr<Database> db);
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  void execute(const QString& sql, const QVariantList& params = {});
  QueryResult query(const QString& sql, const QVariantList& params = {}, bool streaming = false);
  QVariant query_value(const QString& sql, const QVariantList& params = {});  // first cell, or invalid
  qint64 query_int(const QString& sql, const QVariantList& params = {});
  StatementColumns columns_of(const QString& sql);
  // The columns of a table of the default schema, read from the catalog without a statement (which costs a plan);
  // nullopt when the catalog has no such table there.
  std::optional<StatementColumns> table_columns(const QString& table);
  void interrupt();
  duckdb_connection raw() const { return con_; }
  const std::shared_ptr<Database>& database() const { return db_; }

 private:
  std::shared_ptr<Database> db_;
  duckdb_connection con_ = nullptr;
};

// While alive, interrupts the connection's query once the thread that made it is asked to stop
// (QThread::requestInterruption).
class InterruptOnStop {
 public:
  explicit InterruptOnStop(DbConnection& con);
  ~InterruptOnStop();
  InterruptOnStop(const InterruptOnStop&) = delete;
  InterruptOnStop& operator=(const InterruptOnStop&) = delete;

  // Starts the one thread that watches for stops (the first watch does it otherwise).
  static void start_watch();

 private:
  quint64 id_;
};

}  // namespace tavrixcore::engine
