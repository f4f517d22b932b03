/*
 * Copies rows between SQL databases and the engine: a query or table becomes an engine table, and
 * a frame becomes rows of a database table. A read opens a Qt connection of its own in read-only
 * mode, streams the rows through a Sampler into a staging table, closes the connection, and then
 * samples the staging table into the final one; DuckDB files skip all this and go to their own
 * reader. A write opens a writable connection, checks the target's columns, and creates the table
 * if needed and inserts inside one transaction. Column kinds are settled twice on a read, first
 * from what the driver reports and then from the values seen. Bytes read are marked with the
 * origin "BLOB", which the write looks for to turn their base64 text back into bytes.
 */
#include "tavrixcore/engine/relational_reader.h"

#include <duckdb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <deque>
#include <limits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/engine/duckdb_file_reader.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/relational_cells.h"
#include "tavrixcore/engine/relational_rows.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/typed_text.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore::engine {

namespace {

enum class Driver { SQLITE, PSQL, MYSQL, DUCKDB };

// The kind of a custom connection's file from its header.
Driver file_driver(const QString& path, const QString& who) {
  // The content decides, not the file's extension. SQLite's mark is at the very start of the file,
  // DuckDB's in bytes 8 to 11, so 16 bytes are enough; a shorter or empty file matches neither and
  // ends in the error.
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("%1: the database file does not exist or cannot be read").arg(who));
  const QByteArray head = f.read(16);
  if (head.startsWith(QByteArrayLiteral("SQLite format 3"))) return Driver::SQLITE;
  if (head.mid(8, 4) == QByteArrayLiteral("DUCK")) return Driver::DUCKDB;
  throw Error(QStringLiteral("%1: the file is neither a SQLite nor a DuckDB database").arg(who));
}

// Redshift and CockroachDB speak PostgreSQL's protocol and share its driver. Only a custom
// connection looks at `file`; for the others the kind settles it.
Driver driver_of(TVXConn kind, const QString& file, const QString& who) {
  switch (kind) {
    case TVXConn::SQLITE:
      return Driver::SQLITE;
    case TVXConn::POSTGRESQL:
    case TVXConn::REDSHIFT:
    case TVXConn::COCKROACHDB:
      return Driver::PSQL;
    case TVXConn::MYSQL:
      return Driver::MYSQL;
    case TVXConn::CUSTOM_DB:
      return file_driver(file, who);
    default:
      throw NotSupportedError(QStringLiteral("%1 databases are read through their driver simulation only")
                                  .arg(TVXConnNames::get_name(kind)));
  }
}

// DuckDB has no Qt driver and gives an empty name, so both read_table and write must branch off
// for it before they make a QtSession.
QString qt_driver_name(Driver d) {
  switch (d) {
    case Driver::SQLITE:
      return QStringLiteral("QSQLITE");
    case Driver::PSQL:
      return QStringLiteral("QPSQL");
    case Driver::MYSQL:
      return QStringLiteral("QMYSQL");
    default:
      return {};
  }
}

// One table or column name as a single identifier in the driver's quoting. The drivers' own escapeIdentifier
// splits a name at its dots and leaves a name that already looks quoted alone, so the quote character is
// applied here.
QString ident(Driver d, const QString& name) {
  // C interfaces end a text at a NUL, so such a name would reach the database cut short.
  if (name.contains(QChar(0))) throw InvalidInputError(QStringLiteral("A name holds a NUL character"));
  const QChar q = d == Driver::MYSQL ? QLatin1Char('`') : QLatin1Char('"');
  QString out = name;
  // A quote character inside the name is doubled: a"b becomes "a""b", and under MySQL a`b becomes
  // `a``b`. The name can therefore not end its own quoting.
  out.replace(q, QString(2, q));
  return q + out + q;
}

// A Qt SQL connection of its own, made and removed on the calling thread.
class QtSession {
 public:
  // Qt keeps its connections in a registry by name for the whole process, so each session takes a
  // fresh UUID; two reads at the same time cannot replace each other's connection.
  explicit QtSession(Driver d) : name_(QStringLiteral("tvx_rel_") + QUuid::createUuid().toString(QUuid::Id128)) {
    QSqlDatabase::addDatabase(qt_driver_name(d), name_);
  }
  ~QtSession() {
    {
      // The handle lives in a block of its own because removeDatabase expects no QSqlDatabase or
      // query of the connection to be left. Callers owe the same: what they make from db() must be
      // declared after the session, so that it is destroyed first.
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  QtSession(const QtSession&) = delete;
  QtSession& operator=(const QtSession&) = delete;
  // The `false` keeps Qt from opening the connection here; open_qt sets its options first and
  // opens it itself.
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

 private:
  QString name_;
};

// The servers' exact decimal types, by the type id the Qt driver reports.
constexpr int PSQL_NUMERIC_OID = 1700;
constexpr int MYSQL_TYPE_DECIMAL_ID = 0;
constexpr int MYSQL_TYPE_NEWDECIMAL_ID = 246;

// SQLite is left out: its cells come as Qt's values.
bool read_as_server_text(Driver d, const QSqlField& f) {
  return (d == Driver::PSQL || d == Driver::MYSQL) && server_text_type(d == Driver::PSQL, f.typeID());
}

// One cell of the current row: the server's text (a QByteArray) for the columns read so, else Qt's value.
QVariant cell_value(const QSqlQuery& q, int c, ColKind k, bool server_text) {
  // A NULL becomes an invalid QVariant whatever the column's kind, before any text is asked for.
  if (q.isNull(c)) return {};
  if (server_text) {
    if (const char* t = server_cell_text(q, c)) {
      // A timestamp text the engine's timestamps cannot take (a BC or zero date) goes through Qt's value.
      if (k != ColKind::TIMESTAMP || timestamp_micros(t)) return QByteArray(t);
    }
  }
  // Also the way out for a server-text column whose driver keeps no text for the cell.
  return q.value(c);
}

// The ids are compared per driver, because the same number means different types on PostgreSQL and
// MySQL.
bool is_exact_decimal(Driver d, const QSqlField& f) {
  if (d == Driver::PSQL) return f.typeID() == PSQL_NUMERIC_OID;
  if (d == Driver::MYSQL) return f.typeID() == MYSQL_TYPE_NEWDECIMAL_ID || f.typeID() == MYSQL_TYPE_DECIMAL_ID;
  return false;
}

// Maps the type Qt reports to the kind a column is staged as. This is a first guess:
// stage_query_rows corrects it for exact decimals, for MySQL text that arrives as byte arrays and
// for PostgreSQL's oid, xid and cid. Types not listed are read as text.
ColKind col_kind(const QSqlField& f) {
  switch (f.metaType().id()) {
    case QMetaType::Bool:
      return ColKind::BOOL;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return ColKind::INT;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return ColKind::UINT;
    case QMetaType::Double:
    case QMetaType::Float:
      return ColKind::DOUBLE;
    case QMetaType::QDateTime:
      return ColKind::TIMESTAMP;
    case QMetaType::QDate:
      return ColKind::DATE;
    case QMetaType::QTime:
      return ColKind::TIME;
    case QMetaType::QByteArray:
      return ColKind::BLOB;
    default:
      return ColKind::TEXT;
  }
}

// Column names made usable as engine columns: unique, and none with the reserved prefix.
QStringList engine_names(const QStringList& names) {
  // The result has one name per input name in the same order, since rows are appended by position.
  // Each name is checked against those already taken, and an empty one is called after its
  // position: an unnamed third column becomes "column_2".
  QStringList out;
  for (const QString& raw : names) {
    QString n = raw.isEmpty() ? QStringLiteral("column_%1").arg(out.size()) : raw;
    if (n.startsWith(HIDDEN_PREFIX, Qt::CaseInsensitive)) n = FileReader::free_reserved_name(n, out);
    out << FileReader::unique_name(n, out);
  }
  return out;
}

}  // namespace

RelationalReader::RelationalReader(const RelationalConnConf& conf, QString db_file)
    : conf_(conf), db_file_(std::move(db_file)) {}

// This text opens the reader's error messages and notes, so conf_.password must stay out of it.
QString RelationalReader::describe() const {
  const QString kind = TVXConnNames::get_name(conf_.conn_type);
  if (conf_.conn_type == TVXConn::SQLITE || conf_.conn_type == TVXConn::CUSTOM_DB)
    return QStringLiteral("%1 database %2")
        .arg(kind, conf_.conn_type == TVXConn::SQLITE ? conf_.database_file : conf_.connection_string);
  QString port = conf_.port;
  // An empty port is shown as the kind's default, the same one open_qt falls back to.
  if (port.isEmpty()) port = QString::number(RelationalConnConf::default_port(conf_.conn_type));
  return QStringLiteral("%1 database %2 on %3:%4 as user %5").arg(kind, conf_.database, conf_.host, port, conf_.user);
}

// Walks the text once, stepping over comments and quoted parts, and reports true at the first
// thing that follows a semicolon. "SELECT 1; -- done" is one statement, "SELECT 1; SELECT 2" is
// found at the second S, and "SELECT ';'" never sees a semicolon. `backslash_escapes` stands for
// MySQL's rules as a whole: it also switches on # comments and switches off nested comments and
// dollar quoting.
bool RelationalReader::has_several_statements(const QString& sql, bool backslash_escapes) {
  const qsizetype n = sql.size();
  bool ended = false;  // a semicolon was seen outside quotes and comments
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char('#') && backslash_escapes) {  // MySQL line comment
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')) {
          --depth;
          ++i;
        } else if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*') && !backslash_escapes) {
          ++depth;
          ++i;
        }
        ++i;
      }
      // `i` already stands after the comment, and the loop's ++i would skip one character of the
      // statement.
      --i;
      continue;
    }
    if (c.isSpace()) continue;
    // Comes after the comment and space checks, so these may follow the last semicolon, and before
    // the semicolon check, so a second semicolon counts as another statement.
    if (ended) return true;
    if (c == QLatin1Char(';')) {
      ended = true;
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      // PostgreSQL E'...' strings take backslash escapes too.
      const bool escapes = c != QLatin1Char('`') &&
                           (backslash_escapes || (c == QLatin1Char('\'') && i > 0 &&
                                                  (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e'))));
      // Runs to the closing quote. A doubled quote stays inside, as in 'it''s', and so does a
      // character after a backslash where escapes apply. A quote that is never closed takes the
      // rest of the text.
      for (++i; i < n; ++i) {
        if (escapes && sql[i] == QLatin1Char('\\')) {
          ++i;
        } else if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c)
            ++i;
          else
            break;
        }
      }
      continue;
    }
    if (c == QLatin1Char('$') && !backslash_escapes) {
      // PostgreSQL dollar quoting: $tag$ ... $tag$
      qsizetype j = i + 1;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
      // A tag must not begin with a digit, so a parameter such as $1 is not taken for an opening
      // tag. "$$" alone is a valid, empty tag.
      if (j < n && sql[j] == QLatin1Char('$') && !(j > i + 1 && sql[i + 1].isDigit())) {
        const QString tag = sql.mid(i, j - i + 1);
        const qsizetype close = sql.indexOf(tag, j + 1);
        // Without the closing tag the rest of the text belongs to the literal, so no further
        // statement can follow.
        if (close < 0) return false;
        // Lands on the tag's last character; the loop's ++i then steps past it.
        i = close + tag.size() - 1;
      }
    }
  }
  return false;
}

namespace {

// Sets up and opens the session's connection. With `read_only` a missing SQLite file is an error;
// without it SQLite creates the file, which write() relies on for a new database.
void open_qt(QtSession& s, Driver d, const RelationalConnConf& conf, const QString& file, bool read_only,
             const QString& who) {
  if (!QSqlDatabase::isDriverAvailable(qt_driver_name(d)))
    throw Error(QStringLiteral("%1: the Qt SQL driver %2 is not installed").arg(who, qt_driver_name(d)));
  QSqlDatabase db = s.db();
  if (d == Driver::SQLITE) {
    if (read_only && !QFileInfo(file).isFile())
      throw Error(QStringLiteral("%1: the database file does not exist").arg(who));
    db.setDatabaseName(file);
    if (read_only) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
  } else {
    db.setHostName(conf.host);
    // A port that does not give a number falls back to the default of the connection's kind.
    // Options must be set before open(), as Qt applies them only then.
    db.setPort(conf.port_number().value_or(RelationalConnConf::default_port(conf.conn_type)));
    db.setDatabaseName(conf.database);
    db.setUserName(conf.user);
    db.setPassword(conf.password);
    db.setConnectOptions(d == Driver::PSQL ? QStringLiteral("connect_timeout=10")
                                           : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
  }
  if (!db.open()) {
    QString text = db.lastError().text().trimmed();
    // A driver's message can repeat connection details, so the password is masked before the text
    // goes into an exception.
    if (!conf.password.isEmpty()) text.replace(conf.password, QStringLiteral("***"));
    throw Error(QStringLiteral("Could not connect to %1: %2").arg(who, text));
  }
}

// Errors after connecting take their text from here, so that the password is masked in them as
// well. An empty password is skipped, because an empty search text would match at every position.
QString driver_text(const QSqlError& e, const RelationalConnConf& conf) {
  QString text = e.text().trimmed();
  if (!conf.password.isEmpty()) text.replace(conf.password, QStringLiteral("***"));
  return text;
}

// For statements whose result does not matter; a failure throws with the driver's text.
void run(QSqlDatabase& db, const QString& sql, const RelationalConnConf& conf, const QString& who) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw Error(QStringLiteral("%1: %2").arg(who, driver_text(q.lastError(), conf)));
}

// Keeps the rows a sample takes while they stream by (labels are source positions).
class Sampler {
 public:
  // A negative sample size counts as 0. Without a size the technique is dropped and all rows are
  // taken.
  explicit Sampler(const SampleSpec& spec)
      : technique_(spec.technique), n_(std::max<qint64>(0, spec.sample_size.value_or(0))) {
    if (!spec.sample_size) technique_ = SamplingTechnique::ALL;
  }
  // False once a Top sample is full (fetching stops).
  bool wants_more(qint64 seen) const { return technique_ != SamplingTechnique::TOP || seen < n_; }
  // Bottom rows wait in the ring, since which rows are last is known only at the end; the other
  // techniques stage a row at once. `pos` travels with its row, so a late row keeps its source
  // position.
  void take(RowAppender& app, qint64 pos, QVariantList row) {
    if (technique_ == SamplingTechnique::BOTTOM) {
      if (n_ == 0) return;
      ring_.emplace_back(pos, std::move(row));
      // With n = 2, the third row pushes out the first, leaving positions 1 and 2. Memory stays
      // bounded by the sample size, however long the result is.
      if (qint64(ring_.size()) > n_) ring_.pop_front();
    } else {
      app.append(pos, row);
    }
  }
  // Stages the rows held back for a Bottom sample, in source order. It has to run after the last
  // take() and before the appender is closed, or a Bottom sample would come out empty.
  void finish(RowAppender& app) {
    for (auto& [pos, row] : ring_) app.append(pos, row);
    ring_.clear();
  }
  // What still runs on the staged rows (Random positions; the rest is staged as it is).
  SampleSpec staged_spec() const {
    SampleSpec s;
    if (technique_ == SamplingTechnique::RANDOM) {
      s.technique = SamplingTechnique::RANDOM;
      s.sample_size = n_;
    }
    return s;
  }

 private:
  SamplingTechnique technique_;
  qint64 n_;
  std::deque<std::pair<qint64, QVariantList>> ring_;
};

}  // namespace

// Reads on the calling thread's engine connection into a newly named table and returns a frame
// over it. read_table does the work and throws on failure.
RelationalReader::Result RelationalReader::read(SamplingTechnique technique, std::optional<qint64> sample_size) const {
  auto& con = Engine::instance().thread_connection();
  SampleSpec spec;
  spec.technique = technique;
  spec.sample_size = sample_size;
  const ReadOutcome outcome = read_table(con, Engine::instance().new_table_name(QStringLiteral("db")), spec);
  return Result{DataFrame::from_table(outcome.table), outcome.total_rows, outcome.warning};
}

namespace {

// Puts the session in read-only mode (and the schema on the search path) before the query runs.
void begin_read_only(QSqlDatabase& db, Driver d, const RelationalConnConf& conf, const QString& who) {
  switch (d) {
    case Driver::SQLITE:
      // A second lock beside the read-only open: SQLite then refuses statements that would change
      // data.
      run(db, QStringLiteral("PRAGMA query_only = ON"), conf, who);
      break;
    case Driver::PSQL:
      // The session setting governs transactions started after it, so it comes before the BEGIN.
      // The query then runs inside a transaction that is read-only itself.
      run(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"), conf, who);
      run(db, QStringLiteral("BEGIN TRANSACTION READ ONLY"), conf, who);
      // read_table names the target table without its schema, so an unqualified name is found in
      // the configured schema only because of this search path. It must be set before the query
      // runs.
      if (!conf.schema.isEmpty())
        run(db, QStringLiteral("SET search_path TO %1").arg(ident(d, conf.schema)), conf, who);
      break;
    case Driver::MYSQL:
      // TIMESTAMP values in UTC, as PostgreSQL's timestamptz (Qt's session zone there).
      run(db, QStringLiteral("SET time_zone = '+00:00'"), conf, who);
      // Applies to the transactions that follow, so it comes before START TRANSACTION.
      run(db, QStringLiteral("SET SESSION TRANSACTION READ ONLY"), conf, who);
      run(db, QStringLiteral("START TRANSACTION READ ONLY"), conf, who);
      break;
    default:
      break;
  }
}

// Runs the query and stages the rows the sampler keeps; true when the result was read to its end.
bool stage_query_rows(DbConnection& con, QSqlDatabase& db, Driver d, const RelationalConnConf& conf,
                      const QString& query_text, const QString& stage, Sampler& sampler, qint64& seen,
                      const QString& who, QString* warning, QStringList* bytes) {
  QSqlQuery q(db);
  // Rows stream by without being cached in Qt, so a large result does not fill memory. Must be set
  // before the query runs; server_cell_text also asks this flag which row of a PostgreSQL result
  // to read.
  q.setForwardOnly(true);
  // Exact decimals arrive as the server's text, never through a double that rounds them. (SQLite's drivers would
  // print its REAL values with 15 digits instead: its numbers come as they are stored.)
  if (d == Driver::PSQL || d == Driver::MYSQL) q.setNumericalPrecisionPolicy(QSql::HighPrecision);
  // MySQL runs the query unprepared: its text-protocol rows hold the server's text of every value (a prepared
  // statement's binary rows reach Qt only as its milliseconds).
  const bool ran = d == Driver::MYSQL ? q.exec(query_text) : q.prepare(query_text) && q.exec();
  if (!ran) {
    const QString text = driver_text(q.lastError(), conf);
    // The failed transaction ends before the statement is freed.
    if (d == Driver::PSQL || d == Driver::MYSQL) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    throw Error(QStringLiteral("Query failed on %1: %2").arg(who, text));
  }
  // A statement may succeed and still give no result set; there would be no columns to stage.
  if (!q.isSelect()) throw InvalidInputError(QStringLiteral("%1: the query returns no rows").arg(who));
  const QSqlRecord rec = q.record();
  QStringList names;
  std::vector<ColKind> kinds;
  std::vector<bool> server_text;
  std::vector<std::pair<int, int>> declared;
  // Fills kinds, server_text and declared side by side, one entry per result column, and the row
  // loop and type_columns use them by position. Among the server-text types of PostgreSQL, ids
  // below 1000 are oid, xid and cid (26, 28, 29), while the times start at 1083 and keep their
  // kind.
  for (int i = 0; i < rec.count(); ++i) {
    names << rec.fieldName(i);
    ColKind k = col_kind(rec.field(i));
    declared.emplace_back(-1, -1);
    if (is_exact_decimal(d, rec.field(i))) {
      k = ColKind::DECIMAL;
      // Only exact decimals carry a declared precision and scale; the other columns keep -1, -1.
      declared.back() = declared_decimal(d == Driver::MYSQL, rec.field(i).length(), rec.field(i).precision());
    }
    // Bytes are only what the server keeps as bytes.
    if (k == ColKind::BLOB && d == Driver::MYSQL && !mysql_binary_column(q, i).value_or(true)) k = ColKind::TEXT;
    // PostgreSQL's oid, xid and cid: unsigned 32-bit integers, read from their text.
    if (d == Driver::PSQL && read_as_server_text(d, rec.field(i)) && rec.field(i).typeID() < 1000) k = ColKind::INT;
    kinds.push_back(k);
    server_text.push_back(read_as_server_text(d, rec.field(i)));
  }
  const QStringList staged_names = engine_names(names);
  RowAppender app(con, stage, staged_names, kinds, d == Driver::SQLITE);
  const int ncols = rec.count();
  bool exhausted = false;
  // The sampler is asked before the next row is fetched, so a full Top sample stops at once. A Top
  // 5 of a table with exactly 5 rows therefore ends without seeing the end, and the total stays
  // unknown.
  while (sampler.wants_more(seen)) {
    if (!q.next()) {
      // next() returns false both at the end and on a failure while rows stream in; only lastError
      // tells a cut-off result from a complete one.
      if (q.lastError().isValid())
        throw Error(QStringLiteral("Query failed on %1: %2").arg(who, driver_text(q.lastError(), conf)));
      exhausted = true;
      break;
    }
    QVariantList row;
    row.reserve(ncols);
    for (int c = 0; c < ncols; ++c) row << cell_value(q, c, kinds[size_t(c)], server_text[size_t(c)]);
    // The appender sees each fetched row, including those a Bottom sample drops later, so it gets
    // to know more values than are staged. It must come before the move, which empties `row`.
    app.see(row);
    // `seen` is still the zero-based position of this row; it is raised only afterwards.
    sampler.take(app, seen, std::move(row));
    ++seen;
  }
  // The rows held for a Bottom sample go in while the appender is still open.
  sampler.finish(app);
  app.close();
  app.keep();
  QStringList notes;
  // Compares the database's names with the staged ones, so the user learns which columns were
  // renamed because they repeat.
  const QString repeats = FileReader::repeated_names_note(names, staged_names);
  if (!repeats.isEmpty()) notes << QStringLiteral("%1: %2.").arg(who, repeats);
  // Runs after the last row, when the values have been seen, and takes the servers' declared
  // decimal sizes along.
  const RowAppender::Typed typed = app.type_columns(declared);
  *bytes = typed.bytes;
  const QStringList& kept = typed.long_decimals;
  for (const QString& mixed : typed.mixed)
    notes << QStringLiteral("%1: %2, read as text: each value as the database holds it.").arg(who, mixed);
  if (!kept.isEmpty())
    notes << QStringLiteral("%1: %2 %3 decimals of more than 38 digits (or texts), read as text to keep every digit.")
                 .arg(who,
                      kept.size() == 1 ? QStringLiteral("Column '%1'").arg(kept.first())
                                       : QStringLiteral("Columns '%1'").arg(kept.join(QStringLiteral("', '"))),
                      kept.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold"));
  *warning = notes.join(QLatin1Char(' '));
  // False only when the sampler stopped early; read_table then reports no total.
  return exhausted;
}

}  // namespace

// Stages the result in a temporary-use table, closes the database connection, then draws the
// sample from the stage into `table_name`. The total row count is known only when the result was
// read to its end.
ReadOutcome RelationalReader::read_table(DbConnection& con, const QString& table_name, const SampleSpec& spec) const {
  const QString who = describe();
  const Driver d = driver_of(conf_.conn_type, db_file_, who);
  // A query of nothing but spaces counts as none, and the target table is read instead. Where both
  // are given, the query wins.
  const QString sql = conf_.sql_query.trimmed().isEmpty() ? QString() : conf_.sql_query;
  if (sql.isEmpty() && conf_.target_table_name.isEmpty())
    throw InvalidInputError(QStringLiteral("%1: no SQL query and no table name given").arg(who));
  // Checked before a connection is made, so a refused query never reaches the database.
  if (!sql.isEmpty() && has_several_statements(sql, d == Driver::MYSQL))
    throw InvalidInputError(
        QStringLiteral("%1: the query holds several SQL statements; only one statement can run").arg(who));
  const auto query_text = [&] {
    return sql.isEmpty() ? QStringLiteral("SELECT * FROM %1").arg(ident(d, conf_.target_table_name)) : sql;
  };
  const QString stage = Engine::instance().new_table_name(QStringLiteral("rel"));
  // The engine reads these files itself; Qt's connection, the staging table and the Sampler are
  // not involved.
  if (d == Driver::DUCKDB) return read_duckdb_file(con, db_file_, query_text(), table_name, spec, who);

  Sampler sampler(spec);
  qint64 seen = 0;
  bool exhausted = false;
  QString warning;
  QStringList bytes;
  {
    // The block ends the connection before the staged rows are sampled, so the server is not kept
    // waiting. `db` is declared after the session and is gone when the session removes its
    // connection.
    QtSession session(d);
    open_qt(session, d, conf_, db_file_, true, who);
    QSqlDatabase db = session.db();
    begin_read_only(db, d, conf_, who);
    exhausted = stage_query_rows(con, db, d, conf_, query_text(), stage, sampler, seen, who, &warning, &bytes);
    if (d == Driver::PSQL || d == Driver::MYSQL) {
      // Ends the read-only transaction; there is nothing in it to commit. Its result is not
      // checked, as the rows are staged by then.
      QSqlQuery end(db);
      end.exec(QStringLiteral("ROLLBACK"));
    }
  }
  ReadOutcome out;
  try {
    // The Sampler has already cut Top and Bottom samples down, so only a Random sample still has
    // rows to choose from here.
    out = FileReader::sample_query(con, QStringLiteral("SELECT * FROM %1").arg(quote_identifier(stage)), table_name,
                                   sampler.staged_spec(), true);
  } catch (...) {
    // The staging table goes on the failing path as well, or it would stay in the engine's
    // database.
    con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(stage)));
    throw;
  }
  con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(stage)));
  QHash<QString, QString> origins;
  // The mark tells write() that this column's base64 text stands for bytes.
  for (const QString& name : bytes) origins.insert(name, QStringLiteral("BLOB"));
  out.table->set_origins(origins);
  // Counts the rows fetched, not those sampled: a Bottom 10 of 1000 rows reports 1000.
  out.total_rows = exhausted ? std::optional<qint64>(seen) : std::nullopt;
  if (!warning.isEmpty()) out.warning = out.warning.isEmpty() ? warning : out.warning + QLatin1Char(' ') + warning;
  return out;
}

namespace {

// Turns one cell into what the driver can bind without changing its value, or throws where the
// database has no such value. The throw happens inside write()'s transaction, which then rolls
// back.
QVariant bound_value(const Column& col, qint64 i, Driver d, const QString& who) {
  // A null QString of a known type is bound as SQL NULL, also for number columns.
  if (!col.is_valid(i)) return QVariant(QMetaType(QMetaType::QString));
  const QVariant v = col.value(i);
  // PostgreSQL's floats hold NaN and the infinities (the driver writes them as such); SQLite's the infinities; a
  // missing value in their place would change the data without a word.
  if (dtype_is_float(col.dtype()) && !std::isfinite(v.toDouble()) &&
      (d == Driver::MYSQL || (d == Driver::SQLITE && std::isnan(v.toDouble()))))
    throw InvalidInputError(
        QStringLiteral("%1: the column %2 holds %3 in row %4, which the database cannot store; nothing was written")
            .arg(who, col.name(), float_text(v.toDouble()))
            .arg(i + 1));
  // Goes as text, because a QDateTime stops at milliseconds.
  if (v.userType() == qMetaTypeId<Timestamp>()) return Timestamp{v.value<Timestamp>().ns_since_epoch, {}}.to_string();
  if (v.userType() == QMetaType::ULongLong) {
    // The servers take the digits into their numbers exactly.
    if (d != Driver::SQLITE) return QString::number(v.toULongLong());
    // SQLite's integers are signed 64-bit. 9223372036854775807 is still stored exactly; from
    // 9223372036854775808 on the value goes in as a floating-point number and can lose its last
    // digits.
    return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(v.toLongLong())
                                                                          : QVariant(v.toDouble());
  }
  if (col.dtype() == DType::TIMEDELTA) return col.text(i);
  return v;
}

// The frame's rows into `ref` (columns `cols`, quoted), in multi-row INSERTs of up to 500 rows.
// `bytes`: the columns written as the bytes their base64 text stands for.
void insert_rows(QSqlDatabase& db, Driver d, const QString& ref, const QStringList& cols, const DataFrame& frame,
                 const RelationalConnConf& conf, const QString& who, const std::vector<bool>& bytes) {
  const int ncols = frame.column_count();
  const qint64 rows = frame.row_count();
  // Without columns or rows there is no valid INSERT to build; a table created just before stays
  // empty.
  if (ncols == 0 || rows == 0) return;
  std::vector<const Column*> data;
  for (int c = 0; c < ncols; ++c) data.push_back(&frame.column(c));
  // Limits one statement to 500 rows and about 30000 placeholders: 10 columns give 500 rows, 100
  // columns give 300. The outer max keeps at least one row when there are more than 30000 columns,
  // where the division gives 0.
  const qint64 per = std::max<qint64>(1, std::min<qint64>(500, 30000 / ncols));
  const QString one =
      QLatin1Char('(') + QStringList(ncols, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
  const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(ref, cols.join(QStringLiteral(", ")));
  QSqlQuery ins(db);
  qint64 prepared_for = -1;
  for (qint64 start = 0; start < rows; start += per) {
    const qint64 m = std::min(per, rows - start);
    // The statement's text depends only on the number of rows, so it is prepared again only when
    // that changes. With 1200 rows of 10 columns the batches are 500, 500 and 200, and two
    // prepares are enough.
    if (m != prepared_for) {
      if (!ins.prepare(head + QStringList(int(m), one).join(QStringLiteral(", "))))
        throw Error(QStringLiteral("%1: %2").arg(who, driver_text(ins.lastError(), conf)));
      prepared_for = m;
    }
    // Placeholders are numbered across the whole batch, row by row, in the column order of the
    // INSERT's head.
    int pos = 0;
    for (qint64 r = start; r < start + m; ++r)
      for (int c = 0; c < ncols; ++c) {
        const Column& col = *data[size_t(c)];
        // A missing cell of a bytes column takes the other branch, where it becomes NULL instead
        // of empty bytes.
        if (bytes[size_t(c)] && col.is_valid(r)) {
          const std::string_view t = col.text_view(r);
          ins.bindValue(pos++, QByteArray::fromBase64(QByteArray(t.data(), qsizetype(t.size()))));
        } else {
          ins.bindValue(pos++, bound_value(col, r, d, who));
        }
      }
    if (!ins.exec()) throw Error(QStringLiteral("%1: %2").arg(who, driver_text(ins.lastError(), conf)));
  }
}

}  // namespace

// Adds the frame's rows to `table`, creating it when it does not exist. Checks that can refuse the
// frame's columns run before the transaction starts; from there on a failure takes back both the
// rows and a table created here.
void RelationalReader::write(const DataFrame& frame, const QString& table) const {
  const QString who = describe();
  if (table.trimmed().isEmpty()) throw InvalidInputError(QStringLiteral("%1: no target table name given").arg(who));
  // A custom connection's file that does not exist yet has no header to tell its kind, so it is
  // created as SQLite.
  const Driver d = conf_.conn_type == TVXConn::CUSTOM_DB && !QFileInfo::exists(db_file_)
                       ? Driver::SQLITE
                       : driver_of(conf_.conn_type, db_file_, who);
  if (d == Driver::DUCKDB)
    throw NotSupportedError(QStringLiteral("%1: exports into DuckDB files are not supported").arg(who));
  // A new database file goes into its folder, made first as for the file exports.
  if (d == Driver::SQLITE && !db_file_.isEmpty()) {
    // SQLite creates a missing file but not its folder, so the folder has to exist before open_qt.
    const QString folder = QFileInfo(db_file_).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
      throw Error(QStringLiteral("%1: could not create the folder %2").arg(who, folder));
  }
  QtSession session(d);
  open_qt(session, d, conf_, db_file_, false, who);
  QSqlDatabase db = session.db();
  QString ref = ident(d, table);
  // No search path is set for a write, so the schema is part of the name. Both parts are quoted on
  // their own, which keeps the dot between them a separator.
  if (d == Driver::PSQL && !conf_.schema.isEmpty()) ref = ident(d, conf_.schema) + QLatin1Char('.') + ref;
  const int ncols = frame.column_count();
  QStringList cols;
  for (int c = 0; c < ncols; ++c) cols << ident(d, frame.column_name(c));

  // Columns of bytes shown as base64 go back as bytes where every text converts back (into an existing table only
  // where its column holds bytes).
  std::vector<bool> bytes(size_t(ncols), false);
  // Null for a frame without an engine table behind it; such a frame has no origins, and its
  // columns are written as they are shown.
  const auto handle = frame.table_handle();
  QHash<QString, QString> blob_columns;
  if (handle)
    for (const ColumnMeta& m : handle->columns())
      if (m.origin == QLatin1String("BLOB") && frame.column_index(m.name) >= 0) blob_columns.insert(m.name, m.origin);
  if (!blob_columns.isEmpty()) {
    // Asks the engine which of the marked columns still convert back as a whole. A column with an
    // edited text that is no longer base64 stays a text column.
    const QStringList typed =
        columns_typed_back(Engine::instance().thread_connection(), handle->quoted_name(), blob_columns);
    for (int c = 0; c < ncols; ++c) bytes[size_t(c)] = typed.contains(frame.column_name(c));
  }
  // An existing table takes the rows into its columns of the same names.
  bool exists = false;
  {
    // The condition is false for each row, so the probe returns the columns and no data; if it
    // fails, the table is taken as missing. It runs before the transaction because PostgreSQL
    // refuses further statements in a transaction once one has failed.
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(ref))) {
      exists = true;
      const QSqlRecord rec = probe.record();
      for (int c = 0; c < ncols; ++c) {
        // Columns are matched by name, so their order may differ. A frame column the table lacks
        // stops the write before anything changes, while table columns the frame lacks are simply
        // not named in the INSERT.
        const int at = rec.indexOf(frame.column_name(c));
        if (at < 0)
          throw InvalidInputError(
              QStringLiteral("%1: the table %2 has no column %3").arg(who, table, frame.column_name(c)));
        bytes[size_t(c)] = bytes[size_t(c)] && rec.field(at).metaType().id() == QMetaType::QByteArray;
      }
    }
  }
  if (!db.transaction())
    throw Error(QStringLiteral("%1: could not start a transaction: %2").arg(who, driver_text(db.lastError(), conf_)));
  // Set only after CREATE TABLE succeeded, so the cleanup below never drops a table that was there
  // before.
  bool created = false;
  try {
    if (!exists) {
      QStringList defs;
      const WriteTarget target = d == Driver::PSQL    ? WriteTarget::POSTGRES
                                 : d == Driver::MYSQL ? WriteTarget::MYSQL
                                                      : WriteTarget::SQLITE;
      // An engine-backed frame's table knows its exact decimals' types (the frame holds their text); a frame of
      // its own takes the type from the texts.
      for (int c = 0; c < ncols; ++c) {
        if (bytes[size_t(c)]) {
          defs << cols[c] + QLatin1Char(' ') + bytes_column_type(target);
          continue;
        }
        // Looked up by name, as the frame may hold fewer columns than its table or hold them in
        // another order; -1 leaves the decimal type to the frame's own texts.
        const int at = handle ? handle->column_index(frame.column_name(c)) : -1;
        QString decimal = at >= 0 ? handle->columns()[size_t(at)].decimal : QString();
        if (decimal.isEmpty() && frame.column_exact_decimal(c)) decimal = decimal_type_of(frame.column(c));
        defs << cols[c] + QLatin1Char(' ') +
                    written_column_type(target, frame.dtype(c), frame.column_date_only(c), decimal);
      }
      run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(ref, defs.join(QStringLiteral(", "))), conf_, who);
      created = true;
    }
    insert_rows(db, d, ref, cols, frame, conf_, who, bytes);
    if (!db.commit())
      throw Error(QStringLiteral("%1: could not commit: %2").arg(who, driver_text(db.lastError(), conf_)));
  } catch (...) {
    // On PostgreSQL and SQLite this takes back the CREATE TABLE together with the rows.
    db.rollback();
    // MySQL commits a CREATE TABLE at once: a table made here goes again.
    if (created && d == Driver::MYSQL) {
      QSqlQuery drop(db);
      // The result is not checked, so that the caller gets the error that stopped the write and
      // not one from the cleanup.
      drop.exec(QStringLiteral("DROP TABLE %1").arg(ref));
    }
    throw;
  }
}

}  // namespace tavrixcore::engine
