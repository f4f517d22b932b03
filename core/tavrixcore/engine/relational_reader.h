#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

class DbConnection;
struct ReadOutcome;
struct SampleSpec;

// Reads relational databases through Qt SQL (SQLite; PostgreSQL, Redshift and CockroachDB through QPSQL; MySQL
// through QMYSQL) and the DuckDB or SQLite file of a custom connection. The user's SQL runs as typed, as one
// prepared statement in a read-only session; rows stream into the engine with the column types the driver
// reports. Every failure throws Error naming the database (never its password) with the driver's text. Each
// use opens its own Qt connection on the calling thread and removes it before returning.
class RelationalReader {
 public:
  // db_file: the real path of a file database (a SQLite file or a custom connection's file).
  explicit RelationalReader(const RelationalConnConf& conf, QString db_file = {});

  struct Result {
    std::shared_ptr<const DataFrame> frame;
    std::optional<qint64> total_rows;  // set when every row was fetched
    QString warning;                   // "" when none: full sentences naming the database
  };
  // Runs the configuration's SQL (or SELECT * FROM its quoted target table) on the calling thread and samples
  // the rows into a new engine-backed frame whose labels are source positions (no size = every row). A Top
  // sample stops fetching once it is full.
  Result read(SamplingTechnique technique, std::optional<qint64> sample_size) const;

  // Creates the table (or appends to it when it exists) and inserts the frame's rows with bound values, all in
  // one transaction: a failure leaves the database as it was.
  void write(const DataFrame& frame, const QString& table) const;

  // "PostgreSQL database shop on 127.0.0.1:5432 as user bob", "SQLite database /path/file.db".
  QString describe() const;

  // True when the SQL holds a second statement after a semicolon (outside quotes and comments).
  static bool has_several_statements(const QString& sql, bool backslash_escapes);

 private:
  ReadOutcome read_table(DbConnection& con, const QString& table_name, const SampleSpec& spec) const;
  const RelationalConnConf& conf_;
  QString db_file_;
};

}  // namespace tavrixcore::engine
