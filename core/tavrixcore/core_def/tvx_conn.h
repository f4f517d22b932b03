#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavrixcore {

// Kinds of data connection.
enum class TVXConn : int {
  LOCAL_FILE = 1,
  NODE_FILE = 2,
  IN_MEMORY = 3,
  S3 = 4,
  POSTGRESQL = 10,
  MYSQL = 11,
  SNOWFLAKE = 12,
  REDSHIFT = 13,
  SQLITE = 14,
  TRINO = 15,
  DREMIO = 16,
  ORACLE = 17,
  MSSQL = 18,
  ELASTICSEARCH = 19,
  OPENSEARCH = 20,
  DYNAMODB = 21,
  COCKROACHDB = 22,
  HANA = 23,
  ATHENA = 24,
  TERADATA = 25,
  DB2 = 26,
  CLOUDERA = 27,
  HIVE = 28,
  CUSTOM_DB = 29
};

// Every kind, in value order.
const QList<TVXConn>& all_tvx_conns();
// Member name ("POSTGRESQL"). Throws NotSupportedError for a value outside the enumeration.
QString to_string(TVXConn kind);
// Exact member name; throws InvalidInputError otherwise.
TVXConn TVXConn_from_string(const QString& text);
// Member name, its integer value (also as text), or the lower-case name; throws InvalidInputError otherwise.
TVXConn TVXConn_from_value(const QVariant& value);
std::optional<TVXConn> TVXConn_try_from_value(const QVariant& value);
bool is_valid_tvx_conn(int value);
bool is_relational(TVXConn kind);
// Kinds served by a driver extension installed on a worker.
bool is_extension(TVXConn kind);
QString extension_name(TVXConn kind);  // "" when not an extension
QString lower_name(TVXConn kind);      // "postgresql"

class TVXConnNames {
 public:
  static QString get_name(TVXConn kind);
  // Display name of a kind or worker extension given as text; case, dashes, blanks and underscores do not
  // matter. None for an unknown text.
  static std::optional<QString> get_name_with_str(const QString& text);
};

class TVXConnIcons {
 public:
  // ":/rc/img/conn_types/<lower-case member name>.png"; throws NotSupportedError outside the enumeration.
  static QString get_icon_path(TVXConn kind);
};

}  // namespace tavrixcore
