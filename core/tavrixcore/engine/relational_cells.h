#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>
#include <utility>

#include "tavrixcore/frame/dtype.h"

class QSqlQuery;

namespace tavrixcore::engine {

// The server's own text of column `col` in the current row of a PostgreSQL query, or of a MySQL/MariaDB query run
// without preparing it (the text protocol); nullptr when the cell is NULL or the driver keeps no such text. Qt's
// values stop at milliseconds (QDateTime, QTime) and at 2^31 (a PostgreSQL oid), the server's text does not.
const char* server_cell_text(const QSqlQuery& q, int col);

// Whether column `col` of a MySQL/MariaDB query holds bytes: its character set is the binary one. Text of a binary
// collation (JSON, UUID, `utf8mb4_bin` columns) carries the same flag in the driver, and is text. nullopt for other
// queries.
std::optional<bool> mysql_binary_column(const QSqlQuery& q, int col);

// Microseconds since 1970-01-01 00:00 of a server's timestamp text "YYYY-MM-DD HH:MM:SS[.ffffff]", with an
// optional zone offset ("+00", "+05:30", "-03:00:00", "Z") that makes it the instant's UTC time; "infinity" and
// "-infinity" as the engine's infinities. nullopt for any other text (years before 1 or BC, zero dates).
std::optional<qint64> timestamp_micros(std::string_view text);

// Whether a server column of this type id is read from the server's own text (above): timestamps and times, and
// PostgreSQL's oid, xid and cid. `postgres`: a PostgreSQL type id, else a MySQL one.
bool server_text_type(bool postgres, int type_id);

// The values of a decimal column, seen one by one: whether they all read back as the same digits from a double (at
// most 15 significant digits, NaN and infinities too), and the DECIMAL(p,s) that holds them all exactly.
class DecimalDigitsCheck {
 public:
  // `from_double`: the shortest text of a stored double, which reads back as itself.
  void see(const QString& text, bool from_double = false);
  // see() of an integer's digits, without making its text.
  void see_integer(qint64 v);
  bool fits() const { return fits_; }
  // Precision and scale of the exact decimal for these values and the server's declared ones (-1 when unknown,
  // or larger than the engine holds); nullopt when some value is no plain decimal or more than 38 digits are needed.
  std::optional<std::pair<int, int>> exact_type(int declared_precision = -1, int declared_scale = -1) const;

  static constexpr int MAX_PRECISION = 38;

 private:
  bool fits_ = true;
  bool plain_ = true;  // every value digits with an optional sign and point
  int int_digits_ = 0;
  int scale_ = 0;
};

// The precision and scale a server declares for an exact decimal column from the driver's length and precision of
// it (MySQL's length: the display width); -1, -1 for a numeric without them.
std::pair<int, int> declared_decimal(bool mysql, int length, int scale);

// The engine's type for a decimal column: an exact "DECIMAL(p,s)" where the server declares more digits than a
// double holds or a value needs them, else "DOUBLE"; empty where only text keeps every digit.
QString decimal_column_type(const DecimalDigitsCheck& check, int declared_precision, int declared_scale);

// The servers a frame is written into.
enum class WriteTarget { SQLITE, POSTGRES, MYSQL };
// The column type of a frame column in a new table of `target`. `decimal`: the engine's "DECIMAL(p,s)" of an exact
// decimal column ("" for others), which the servers take into a number column of the same precision and scale;
// SQLite's number columns would keep only 15 of its digits, so there it is text.
QString written_column_type(WriteTarget target, DType t, bool date_only, const QString& decimal = {});
// The column type of bytes in a new table of `target`.
QString bytes_column_type(WriteTarget target);

}  // namespace tavrixcore::engine
