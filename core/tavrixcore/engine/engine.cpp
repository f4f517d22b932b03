#include "tavrixcore/engine/engine.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <atomic>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine_settings.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/number_sql.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine {

namespace {

std::atomic<qint64> g_table_counter{0};

void set_config(duckdb_config cfg, const char* key, const QString& value) {
  const QByteArray v = value.toUtf8();
  if (duckdb_set_config(cfg, key, v.constData()) != DuckDBSuccess)
    throw Error(QStringLiteral("Invalid data engine setting %1 = %2").arg(QString::fromLatin1(key), value));
}

}  // namespace

Engine& Engine::instance() {
  static Engine engine;
  return engine;
}

// Spill folders are named after their process; a process that was killed never removed its own. Only
// numeric siblings in the application's own spill folder whose process is gone are removed.
void Engine::remove_stale_spill_dirs(const QString& own_dir) {
  const QFileInfo own(own_dir);
  QDir parent = own.absoluteDir();
  if (parent.dirName() != QLatin1String("engine_spill")) return;
  for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = name.toLongLong(&ok);
    if (!ok || pid <= 0 || name == own.fileName()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    QDir(parent.filePath(name)).removeRecursively();
  }
}

void Engine::give_back_free_memory() { malloc_trim(0); }

Engine::Engine() {
  // Batches of rows and their text are allocated and freed megabytes at a time on many threads. The C library's
  // own thresholds rise to these values only once it happens to free a block that large; until then it hands
  // each batch's memory back to the system and takes it again page by page (an export of 5,000,000 rows as
  // JSON met 0.85 million page faults and took 0.96-1.06 s, against 0.42 million and 0.88-0.91 s).
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  const EngineSettings s = EngineSettings::current();
  spill_dir_ = s.spill_dir;
  // Spilled rows are user data; the engine's own home and extension folders live inside ours.
  // A folder we cannot tighten (e.g. a configured shared spill folder) is still used.
  for (const QString& dir : {spill_dir_, s.home_dir, s.extension_dir}) {
    if (dir.isEmpty()) continue;
    if (!QDir().mkpath(dir))
      throw Error(QStringLiteral("Could not start the data engine: cannot create the folder %1").arg(dir));
    CorePaths::make_private_dir(dir);
  }
  remove_stale_spill_dirs(spill_dir_);
  duckdb_config cfg = nullptr;
  duckdb_create_config(&cfg);
  try {
    set_config(cfg, "temp_directory", spill_dir_);
    if (!s.extension_dir.isEmpty()) set_config(cfg, "extension_directory", s.extension_dir);
    if (!s.home_dir.isEmpty()) set_config(cfg, "secret_directory", s.home_dir + QStringLiteral("/secrets"));
    if (!s.memory_limit.isEmpty()) set_config(cfg, "memory_limit", s.memory_limit);
    if (s.threads > 0) set_config(cfg, "threads", QString::number(s.threads));
    set_config(cfg, "preserve_insertion_order", QStringLiteral("true"));
    // Freed memory goes back to the system in the background instead of staying with the query threads.
    set_config(cfg, "allocator_background_threads", QStringLiteral("true"));
    set_config(cfg, "autoinstall_known_extensions", QStringLiteral("false"));
    set_config(cfg, "autoload_known_extensions", QStringLiteral("false"));
  } catch (...) {
    duckdb_destroy_config(&cfg);
    throw;
  }
  duckdb_database db = nullptr;
  char* err = nullptr;
  const auto st = duckdb_open_ext(nullptr, &db, cfg, &err);
  duckdb_destroy_config(&cfg);
  if (st != DuckDBSuccess) {
    const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("unknown error");
    if (err) duckdb_free(err);
    throw Error(QStringLiteral("Could not start the data engine: %1").arg(msg));
  }
  db_ = std::make_shared<Database>(db, spill_dir_);
  home_dir_ = s.home_dir;
  DbConnection& con = thread_connection();
  register_number_functions(con.raw());
  const qint64 loaded = con.query_int(QStringLiteral(
      "SELECT count(*) FROM duckdb_extensions() WHERE loaded AND extension_name IN ('parquet', 'json', 'icu')"));
  if (loaded < 3)
    throw Error(QStringLiteral("The data engine library lacks one of the built-in extensions parquet, json, icu"));
  // A thread started here, not in the user's first step.
  InterruptOnStop::start_watch();
}

DbConnection& Engine::thread_connection() {
  thread_local std::unique_ptr<DbConnection> con;
  if (!con) con = connect();
  return *con;
}

std::unique_ptr<DbConnection> Engine::connect() {
  auto con = std::make_unique<DbConnection>(db_);
  con->execute(QStringLiteral("SET TimeZone = 'UTC'"));
  // DuckDB's own home is a session setting; the process's home folder may not exist.
  if (!home_dir_.isEmpty()) con->execute(QStringLiteral("SET home_directory = %1").arg(quote_literal(home_dir_)));
  return con;
}

QString Engine::new_table_name(const QString& prefix) {
  return QStringLiteral("%1_%2").arg(prefix).arg(g_table_counter.fetch_add(1) + 1);
}

QString Engine::new_worksheet_prefix() {
  return QStringLiteral("w_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

namespace {

// `decimals`: the DECIMAL type each column was stored as, "" for the others.
std::vector<ColumnMeta> column_metas(const DataFrame& frame, const QStringList& decimals) {
  std::vector<ColumnMeta> cols;
  for (int c = 0; c < frame.column_count(); ++c) {
    const QString decimal = decimals.value(c);
    cols.push_back(ColumnMeta{frame.column_name(c), frame.dtype(c), frame.column_tz(c), frame.column_date_only(c),
                              frame.dtype(c) == DType::OBJECT && decimal.isEmpty(),  // stored as VARCHAR
                              decimal});
  }
  return cols;
}

}  // namespace

TableHandlePtr Engine::register_frame(DbConnection& con, const DataFrame& frame, const QString& name) {
  const QString table = name.isEmpty() ? new_table_name(QStringLiteral("f")) : name;
  const QStringList decimals = append_frame_as_table(con, table, frame);
  return std::make_shared<TableHandle>(db_, table, column_metas(frame, decimals), frame.row_count(),
                                       frame.index().is_text());
}

TableHandlePtr Engine::stage_frame(DbConnection& con, const DataFrame& frame,
                                   const QHash<QString, QString>& decimal_sources) {
  const QString table = new_table_name(QStringLiteral("stage"));
  const QStringList decimals = append_frame_as_table(con, table, frame, false, decimal_sources);
  return std::make_shared<TableHandle>(db_, table, column_metas(frame, decimals), frame.row_count(),
                                       frame.index().is_text());
}

TableHandlePtr Engine::table_of(DbConnection& con, const DataFrame& frame) {
  if (auto t = frame.table_handle()) return t;
  if (auto t = frame.registered_table()) return t;
  return frame.set_registered_table(register_frame(con, frame));
}

TableHandlePtr Engine::create_table_as(DbConnection& con, const QString& name, const QString& select_sql,
                                       const QVariantList& params) {
  // The statement answers with the count of rows it stored.
  const qint64 rows =
      con.query_int(QStringLiteral("CREATE TABLE %1 AS %2").arg(quote_identifier(name), select_sql), params);
  try {
    return TableHandle::adopt(con, name, rows);
  } catch (...) {
    con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(name)));
    throw;
  }
}

TableHandlePtr Engine::create_view_as(DbConnection& con, const QString& name, const QString& select_sql,
                                      TableHandlePtr base) {
  con.execute(QStringLiteral("CREATE VIEW %1 AS %2").arg(quote_identifier(name), select_sql));
  try {
    return TableHandle::adopt_view(con, name, std::move(base));
  } catch (...) {
    con.execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quote_identifier(name)));
    throw;
  }
}

TableHandlePtr Engine::create_numbered_view(DbConnection& con, const QString& name, const QString& select_sql,
                                            TableHandlePtr base, bool text_labels) {
  con.execute(QStringLiteral("CREATE VIEW %1 AS %2").arg(quote_identifier(name), select_sql));
  return TableHandle::view_of(name, std::move(base), text_labels);
}

QString Engine::free_rowid(DbConnection& con, const QString& table_name, const QStringList& column_names) {
  QString found;
  for (const QString& name : column_names) {
    if (name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0) continue;
    found = name;
    break;
  }
  if (!found.isEmpty())
    con.execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                    .arg(quote_identifier(table_name), quote_identifier(found), quote_identifier(ROWID_ALIAS)));
  return found;
}

}  // namespace tavrixcore::engine
