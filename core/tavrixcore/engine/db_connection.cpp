/*
 * Runs SQL on DuckDB through its C interface, ties the handles it gets to objects that release
 * them, and throws failures as Error. A connection shares ownership of the database, has it
 * register the functions a statement's text names, then runs the text directly or prepares, binds
 * and executes it. Results are read chunk by chunk or reduced to their first cell, and a
 * statement's columns can be learned without running it. Beside this, one background thread polls
 * the registered Qt threads and interrupts the connection of a thread asked to stop; a mutex
 * guards the list it shares with them.
 */
#include "tavrixcore/engine/db_connection.h"

#include <QDir>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"

namespace tavrixcore::engine {

Database::~Database() {
  // With the allocator's background threads on, the close gives every freed block back to the system on this
  // thread alone (0.23-0.26 s for 2 GB of tables); off, the engine's own threads share that work (0.12 s).
  duckdb_connection con = nullptr;
  if (duckdb_connect(db_, &con) == DuckDBSuccess) {
    duckdb_result res;
    duckdb_query(con, "SET GLOBAL allocator_background_threads = false", &res);  // a failure only costs time
    duckdb_destroy_result(&res);
    duckdb_disconnect(&con);
  }
  duckdb_close(&db_);
  // Comes after the close, since the engine may use the folder until then. The emptiness check
  // matters: QDir of an empty path is the current directory, which would be deleted.
  if (!spill_dir_.isEmpty()) QDir(spill_dir_).removeRecursively();
}

QueryResult::~QueryResult() {
  if (valid_) duckdb_destroy_result(&res_);
}

// The C struct is copied as it is, so clearing the other's flag is what keeps the result from
// being destroyed twice.
QueryResult::QueryResult(QueryResult&& o) noexcept : res_(o.res_), valid_(o.valid_) { o.valid_ = false; }

QueryResult& QueryResult::operator=(QueryResult&& o) noexcept {
  std::swap(res_, o.res_);
  std::swap(valid_, o.valid_);
  return *this;
}

int QueryResult::column_count() { return valid_ ? static_cast<int>(duckdb_column_count(&res_)) : 0; }

QString QueryResult::column_name(int col) {
  return QString::fromUtf8(duckdb_column_name(&res_, static_cast<idx_t>(col)));
}

duckdb_type QueryResult::column_type(int col) { return duckdb_column_type(&res_, static_cast<idx_t>(col)); }

duckdb_logical_type QueryResult::column_logical_type(int col) {
  return duckdb_column_logical_type(&res_, static_cast<idx_t>(col));
}

StatementColumns::~StatementColumns() {
  if (stmt_) duckdb_destroy_prepare(&stmt_);
  if (appender_) duckdb_appender_destroy(&appender_);
  if (table_) duckdb_table_description_destroy(&table_);
}

int StatementColumns::column_count() {
  return static_cast<int>(stmt_ ? duckdb_prepared_statement_column_count(stmt_)
                                : duckdb_appender_column_count(appender_));
}

QString StatementColumns::column_name(int col) {
  // Both calls hand over a string the caller frees, hence the cast of the prepared statement's
  // const pointer. QueryResult::column_name frees nothing, as its name belongs to the result.
  char* name = stmt_ ? const_cast<char*>(duckdb_prepared_statement_column_name(stmt_, static_cast<idx_t>(col)))
                     : duckdb_table_description_get_column_name(table_, static_cast<idx_t>(col));
  const QString out = QString::fromUtf8(name);
  duckdb_free(name);
  return out;
}

duckdb_type StatementColumns::column_type(int col) {
  if (stmt_) return duckdb_prepared_statement_column_type(stmt_, static_cast<idx_t>(col));
  // For a table the appender gives only the logical type, so it is fetched, read and destroyed
  // here.
  duckdb_logical_type t = column_logical_type(col);
  const duckdb_type id = duckdb_get_type_id(t);
  duckdb_destroy_logical_type(&t);
  return id;
}

duckdb_logical_type StatementColumns::column_logical_type(int col) {
  return stmt_ ? duckdb_prepared_statement_column_logical_type(stmt_, static_cast<idx_t>(col))
               : duckdb_appender_column_type(appender_, static_cast<idx_t>(col));
}

Chunk QueryResult::fetch_chunk() {
  if (!valid_) return Chunk();
  return Chunk(duckdb_fetch_chunk(res_));
}

DbConnection::DbConnection(std::shared_ptr<Database> db) : db_(std::move(db)) {
  if (duckdb_connect(db_->raw(), &con_) != DuckDBSuccess)
    throw Error(QStringLiteral("Could not connect to the data engine"));
}

DbConnection::~DbConnection() {
  // Runs before the member db_ is released, so the database cannot close while this connection is
  // open.
  if (con_) duckdb_disconnect(&con_);
}

namespace {

// Frees the statement on every way out, also after a failed prepare, whose handle holds the error
// message and needs freeing too.
struct Prepared {
  duckdb_prepared_statement stmt = nullptr;
  ~Prepared() {
    if (stmt) duckdb_destroy_prepare(&stmt);
  }
};

// Binds by the variant's stored type; a type without a branch of its own goes as text. i counts
// from 1.
void bind_param(duckdb_prepared_statement stmt, idx_t i, const QVariant& v) {
  duckdb_state st = DuckDBSuccess;
  if (!v.isValid() || v.isNull()) {
    st = duckdb_bind_null(stmt, i);
  } else {
    const int id = v.metaType().id();
    if (id == QMetaType::Bool) {
      st = duckdb_bind_boolean(stmt, i, v.toBool());
    } else if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Long || id == QMetaType::Short ||
               id == QMetaType::UInt || id == QMetaType::UShort || id == QMetaType::UChar || id == QMetaType::SChar) {
      st = duckdb_bind_int64(stmt, i, v.toLongLong());
    } else if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
      // Kept unsigned: as a signed value 2^64 - 1 would turn into -1.
      st = duckdb_bind_uint64(stmt, i, v.toULongLong());
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
      st = duckdb_bind_double(stmt, i, v.toDouble());
    } else if (id == qMetaTypeId<Timestamp>()) {
      const Timestamp ts = v.value<Timestamp>();
      duckdb_value val = duckdb_create_timestamp_ns(duckdb_timestamp_ns{ts.ns_since_epoch});
      st = duckdb_bind_value(stmt, i, val);
      duckdb_destroy_value(&val);
    } else if (id == qMetaTypeId<Timedelta>()) {
      const qint64 ns = v.value<Timedelta>().ns;
      // The engine's interval counts microseconds, so the rest below one is dropped: 1500 ns binds
      // as 1.
      st = duckdb_bind_interval(stmt, i, duckdb_interval{0, 0, ns / 1000});
    } else {
      const QByteArray u = v.toString().toUtf8();
      st = duckdb_bind_varchar_length(stmt, i, u.constData(), static_cast<idx_t>(u.size()));
    }
  }
  if (st != DuckDBSuccess) throw Error(QStringLiteral("Could not bind query parameter %1").arg(i));
}

}  // namespace

QueryResult DbConnection::query(const QString& sql, const QVariantList& params, bool streaming) {
  QueryResult r;
  const QByteArray text = sql.toUtf8();
  // Must come first: a statement naming a function the database does not hold would be refused.
  db_->provide_functions_for(text);
  // The direct way takes several statements in one text; duckdb_prepare takes one, so SQL with
  // parameters or streaming has to be a single statement.
  if (params.isEmpty() && !streaming) {
    const auto st = duckdb_query(con_, text.constData(), &r.res_);
    // Set before the check, because a failed result needs destroying too: the throw copies the
    // message, then the destructor frees the result.
    r.valid_ = true;
    if (st != DuckDBSuccess) throw Error(QString::fromUtf8(duckdb_result_error(&r.res_)));
    return r;
  }
  Prepared p;
  if (duckdb_prepare(con_, text.constData(), &p.stmt) != DuckDBSuccess)
    throw Error(QString::fromUtf8(duckdb_prepare_error(p.stmt)));
  for (int i = 0; i < params.size(); ++i) bind_param(p.stmt, static_cast<idx_t>(i + 1), params[i]);
  const auto st =
      streaming ? duckdb_execute_prepared_streaming(p.stmt, &r.res_) : duckdb_execute_prepared(p.stmt, &r.res_);
  r.valid_ = true;
  if (st != DuckDBSuccess) throw Error(QString::fromUtf8(duckdb_result_error(&r.res_)));
  return r;
}

void DbConnection::execute(const QString& sql, const QVariantList& params) { query(sql, params); }

StatementColumns DbConnection::columns_of(const QString& sql) {
  Prepared p;
  const QByteArray text = sql.toUtf8();
  db_->provide_functions_for(text);
  if (duckdb_prepare(con_, text.constData(), &p.stmt) != DuckDBSuccess)
    throw Error(QString::fromUtf8(duckdb_prepare_error(p.stmt)));
  StatementColumns out(p.stmt);
  // The statement now belongs to out; left here as well, it would be destroyed twice.
  p.stmt = nullptr;
  return out;
}

std::optional<StatementColumns> DbConnection::table_columns(const QString& table) {
  const QByteArray name = table.toUtf8();
  duckdb_appender appender = nullptr;
  duckdb_table_description description = nullptr;
  const bool found = duckdb_appender_create(con_, nullptr, name.constData(), &appender) == DuckDBSuccess;
  const bool described =
      found && duckdb_table_description_create(con_, nullptr, name.constData(), &description) == DuckDBSuccess;
  // Takes both handles before any check, so each return below frees them, also when only one was
  // created.
  StatementColumns out(appender, description);
  if (!described) return std::nullopt;
  // The two read the catalog apart: a table replaced between them is read by a statement instead.
  const idx_t n = duckdb_appender_column_count(appender);
  const auto has_column = [&](idx_t c) {
    char* name_c = duckdb_table_description_get_column_name(description, c);
    duckdb_free(name_c);
    return name_c != nullptr;
  };
  // With three columns by the appender, index 2 must have a name and index 3 none; otherwise the
  // two disagree.
  if (n == 0 || !has_column(n - 1) || has_column(n)) return std::nullopt;
  return out;
}

namespace {

// A result's first cell as the frame reads it, or invalid.
QVariant first_cell(QueryResult& r) {
  auto frame = result_to_frame(r);
  if (frame->row_count() == 0 || frame->column_count() == 0) return {};
  return frame->iat(0, 0);
}

}  // namespace

QVariant DbConnection::query_value(const QString& sql, const QVariantList& params) {
  QueryResult r = query(sql, params);
  return first_cell(r);
}

// No rows or a null cell give 0, so the caller cannot tell them from a real zero.
qint64 DbConnection::query_int(const QString& sql, const QVariantList& params) {
  QueryResult r = query(sql, params);
  if (r.column_count() > 0 && r.column_type(0) == DUCKDB_TYPE_BIGINT) {  // counts, read from the chunk itself
    const Chunk c = r.fetch_chunk();
    if (c.size() == 0) return 0;
    duckdb_vector v = c.vector(0);
    // A null mask means that every row is valid.
    const uint64_t* valid = duckdb_vector_get_validity(v);
    if (valid && !duckdb_validity_row_is_valid(const_cast<uint64_t*>(valid), 0)) return 0;
    return static_cast<const int64_t*>(duckdb_vector_get_data(v))[0];
  }
  return first_cell(r).toLongLong();
}

void DbConnection::interrupt() { duckdb_interrupt(con_); }

namespace {

// One thread for the process watches every connection whose query a stop should end: each entry's thread is
// checked every 20 ms while there are entries, and its query interrupted once.
class StopWatch {
 public:
  static StopWatch& instance() {
    static StopWatch* const watch = new StopWatch;  // never destroyed: its thread runs to the process's end
    return *watch;
  }

  void start() {
    const std::lock_guard lock(mutex_);
    start_locked();
  }

  quint64 add(QThread* thread, DbConnection* con) {
    const std::lock_guard lock(mutex_);
    const quint64 id = ++last_id_;
    const bool idle = entries_.empty();
    entries_.push_back(Entry{id, thread, con, false});
    start_locked();
    if (idle) wake_.notify_one();  // a busy watch looks again within its interval
    return id;
  }

  // Once this returns the watch no longer touches the connection.
  void remove(quint64 id) {
    // The loop holds this mutex while it interrupts, so waiting for it here is what keeps the
    // promise above.
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }

 private:
  struct Entry {
    quint64 id;
    QThread* thread;
    DbConnection* con;
    // Stays set for the entry's life: later queries under the same InterruptOnStop are not
    // interrupted again.
    bool interrupted;
  };

  // The caller holds mutex_. The thread can be detached because the watch it uses is never
  // destroyed.
  void start_locked() {
    if (started_) return;
    started_ = true;
    std::thread([this] { loop(); }).detach();
  }

  // Holds the mutex except while waiting, when add() and remove() get their turn. Without entries
  // it sleeps with no time limit, which is why add() has to wake it for the first one.
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (Entry& e : entries_)
        if (!e.interrupted && e.thread->isInterruptionRequested()) {
          e.con->interrupt();
          e.interrupted = true;
        }
      if (entries_.empty())
        wake_.wait(lock, [this] { return !entries_.empty(); });
      else
        wake_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;
  quint64 last_id_ = 0;
  bool started_ = false;
};

}  // namespace

// Registers the calling thread, so it has to be made on the thread that will be asked to stop, and
// the connection has to outlive it.
InterruptOnStop::InterruptOnStop(DbConnection& con) : id_(StopWatch::instance().add(QThread::currentThread(), &con)) {}

InterruptOnStop::~InterruptOnStop() { StopWatch::instance().remove(id_); }

void InterruptOnStop::start_watch() { StopWatch::instance().start(); }

}  // namespace tavrixcore::engine
