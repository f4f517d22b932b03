#pragma once

#include <QString>

namespace tavrixcore::engine {
class DbConnection;
}

namespace tavrixcore::engine::lang {

// The RUN_SQL rule: the text is exactly one statement and DuckDB classifies it as a SELECT.
class UserSqlCheck {
 public:
  // Prepares the text on `connection` (a locked-down user-SQL database) without running it. Throws
  // InvalidInputError "Only a single SELECT query is allowed" (or "Empty SQL query"), or Error with DuckDB's
  // message when the text does not parse or bind.
  static void check_single_select(DbConnection& connection, const QString& sql);
};

}  // namespace tavrixcore::engine::lang
