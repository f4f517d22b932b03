/*
 * Runs one SQL query of the user over a frame, in an in-memory DuckDB database opened for that run
 * alone, and gives the result back as a new frame. The frame is copied into a table and shown to
 * the query through a view; only then are file access and the settings locked, because the steps
 * before need them open. The query's 128-bit integer columns are then narrowed to a type the frame
 * can compute with. The code block decoder stands apart and turns a step's stored Base64 into
 * text.
 */
#include "tavrixcore/engine/user_sql.h"

#include <duckdb.h>

#include <QAtomicInt>
#include <QDir>
#include <algorithm>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/engine_settings.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/user_sql_check.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

namespace {

const QString SOURCE_TABLE = QStringLiteral("__tvx_user_sql_source");

// Opens the database with its start settings only; the locks on files and configuration are set
// later, in run. `spill` gets the folder made for it.
std::shared_ptr<Database> open_locked_database(QString& spill) {
  static QAtomicInt counter;
  // Each call in the process takes its own number, so databases open at the same time do not share
  // a spill folder. Relaxed order is enough, as only uniqueness counts.
  spill = Engine::instance().spill_dir() + QStringLiteral("/sql_%1").arg(counter.fetchAndAddRelaxed(1));
  if (!QDir().mkpath(spill)) throw Error(QStringLiteral("Could not create the folder %1").arg(spill));
  const EngineSettings s = EngineSettings::current();
  duckdb_config cfg = nullptr;
  duckdb_create_config(&cfg);
  const auto set = [&](const char* key, const QString& value) {
    if (duckdb_set_config(cfg, key, value.toUtf8().constData()) != DuckDBSuccess) {
      duckdb_destroy_config(&cfg);
      throw Error(QStringLiteral("Could not set %1 for the SQL database").arg(QLatin1String(key)));
    }
  };
  set("temp_directory", spill);
  // An empty memory limit or a thread count of 0 leaves the engine's default.
  if (!s.memory_limit.isEmpty()) set("memory_limit", s.memory_limit);
  if (s.threads > 0) set("threads", QString::number(s.threads));
  set("autoinstall_known_extensions", QStringLiteral("false"));
  set("autoload_known_extensions", QStringLiteral("false"));
  duckdb_database db = nullptr;
  char* err = nullptr;
  const auto st = duckdb_open_ext(nullptr, &db, cfg, &err);
  duckdb_destroy_config(&cfg);
  if (st != DuckDBSuccess) {
    const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("unknown error");
    if (err) duckdb_free(err);
    QDir(spill).removeRecursively();
    throw Error(QStringLiteral("Could not open the SQL database: %1").arg(msg));
  }
  return std::make_shared<Database>(db, spill);
}

}  // namespace

namespace {

// The engine's wide integers (the columns named `wide_cols`, read as their digits) as 64-bit integers where every value
// fits, as exact decimals where one needs more and every one fits 38 digits, else as doubles (their names go to
// `in_doubles`).
std::shared_ptr<const DataFrame> narrowed(std::shared_ptr<const DataFrame> df, const QStringList& wide_cols,
                                          QStringList& in_doubles) {
  if (wide_cols.isEmpty()) return df;
  std::vector<Column> cols;
  for (int c = 0; c < df->column_count(); ++c) {
    const Column& col = df->column(c);
    if (!wide_cols.contains(col.name())) {
      cols.push_back(col);
      continue;
    }
    // Two passes: the first finds the longest value and whether each parses as 64-bit, the second
    // converts. Length alone does not tell: 9223372036854775807 and 9223372036854775808 both have
    // 19 digits, but only the first fits. A column of nulls alone keeps 0 digits and becomes an
    // INT64 column of nulls.
    int digits = 0;
    bool fits64 = true;
    for (qint64 i = 0; i < col.size(); ++i) {
      if (col.is_null(i)) continue;
      const std::string_view t = col.text_view(i);
      digits = std::max(digits, static_cast<int>(t.size()) - (t.front() == '-'));
      bool ok = false;
      QByteArray(t.data(), static_cast<qsizetype>(t.size())).toLongLong(&ok);
      fits64 = fits64 && ok;
    }
    // Kept as it was read, with its digits exact: 12345678901234567890 has 20 digits and fails
    // toLongLong.
    if (digits > 0 && digits <= 38 && !fits64) {
      cols.push_back(col);
      continue;
    }
    // A 128-bit integer can have 39 digits, one more than a DECIMAL holds; a single such value
    // turns the whole column into doubles.
    if (digits > 38) in_doubles << col.name();
    Column out(col.name(), digits > 38 ? DType::FLOAT64 : DType::INT64);
    out.reserve(col.size());
    for (qint64 i = 0; i < col.size(); ++i) {
      if (col.is_null(i)) {
        out.append_null();
        continue;
      }
      const std::string_view t = col.text_view(i);
      const QByteArray b(t.data(), static_cast<qsizetype>(t.size()));
      if (digits > 38)
        out.append_double(b.toDouble());
      else
        out.append_int(b.toLongLong());
    }
    cols.push_back(std::move(out));
  }
  return DataFrame::from_columns(std::move(cols));
}

}  // namespace

std::shared_ptr<const DataFrame> UserSql::run(const DataFrame& frame, const QString& table_name, const QString& sql,
                                              QStringList* notes) {
  if (table_name.trimmed().isEmpty()) throw InvalidInputError(QStringLiteral("No SQL table name defined"));
  QString spill;
  auto db = open_locked_database(spill);
  DbConnection con(db);
  // Only the frame goes in, then the database is closed to the file system for good.
  append_frame_as_table(con, SOURCE_TABLE, frame);
  QStringList columns;
  for (const QString& name : frame.columns()) columns << quote_identifier(name);
  // The view lists the frame's own columns, so `SELECT *` does not show the position column, yet
  // it orders by it to give the rows in the frame's order. A select list cannot be empty, hence
  // `*` for a frame without columns.
  con.execute(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3 ORDER BY %4")
                  .arg(quote_identifier(table_name), columns.isEmpty() ? QStringLiteral("*") : columns.join(", "),
                       quote_identifier(SOURCE_TABLE), quote_identifier(POS_COL)));
  // The closing slash ends the folder's name, so that the path of sql_1 is no prefix of sql_10.
  const QString own = QDir::fromNativeSeparators(QDir(spill).absolutePath()) + QLatin1Char('/');
  // The order matters: the allowed folder can no longer be changed once external access is off,
  // and no setting can be once the configuration is locked. Spilling to the run's own folder stays
  // possible.
  con.execute(QStringLiteral("SET allowed_directories = [%1]").arg(quote_literal(own)));
  con.execute(QStringLiteral("SET enable_external_access = false"));
  con.execute(QStringLiteral("SET lock_configuration = true"));
  lang::UserSqlCheck::check_single_select(con, sql);
  const InterruptOnStop watch(con);  // a stop of the step's job ends the query
  QueryResult result = con.query(sql);
  QStringList wide_cols;  // a sum of integers is the engine's 128-bit integer
  // Taken from the result, as the frame made of it holds these columns as digits.
  for (int c = 0; c < result.column_count(); ++c)
    if (result.column_type(c) == DUCKDB_TYPE_HUGEINT) wide_cols << result.column_name(c);
  QStringList wide;
  auto out = narrowed(result_to_frame(result, -1, {}, true), wide_cols, wide);
  // Without `notes` the conversion to doubles still takes place, only unreported.
  if (!wide.isEmpty() && notes) {
    QStringList q;
    for (const QString& c : wide) q << QStringLiteral("'%1'").arg(c);
    *notes << QStringLiteral(
                  "SQL: integers of more than 38 digits were computed in doubles (about 16 significant "
                  "digits): %1.")
                  .arg(q.join(QStringLiteral(", ")));
  }
  return out;
}

}  // namespace tavrixcore::engine

namespace tavrixcore::engine {

QString UserSql::decode_code_block(const QVariant& code_block) {
  // Without the abort option Qt skips invalid characters and decodes the rest, giving a different
  // text. Characters outside Latin-1 become `?` here, which is not Base64 either, so they are
  // refused too.
  const auto decoded =
      QByteArray::fromBase64Encoding(code_block.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw InvalidInputError(QStringLiteral("The SQL step's code block is not Base64 text"));
  return QString::fromUtf8(*decoded);
}

}  // namespace tavrixcore::engine
