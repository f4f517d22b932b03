#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

class QSqlQuery;

namespace tavrixcore::engine {

// The server's own text of column `col` in the current row of a PostgreSQL query, or of a MySQL/MariaDB query run
// without preparing it (the text protocol); nullptr when the cell is NULL or the driver keeps no such text. Qt's
// values stop at milliseconds (QDateTime, QTime) and at 2^31 (a PostgreSQL oid), the server's text does not.
const char* server_cell_text(const QSqlQuery& q, int col);

// Microseconds since 1970-01-01 00:00 of a server's timestamp text "YYYY-MM-DD HH:MM:SS[.ffffff]", with an
// optional zone offset ("+00", "+05:30", "-03:00:00", "Z") that makes it the instant's UTC time; "infinity" and
// "-infinity" as the engine's infinities. nullopt for any other text (years before 1 or BC, zero dates).
std::optional<qint64> timestamp_micros(std::string_view text);

// Whether a server column of this type id is read from the server's own text (above): timestamps and times, and
// PostgreSQL's oid, xid and cid. `postgres`: a PostgreSQL type id, else a MySQL one.
bool server_text_type(bool postgres, int type_id);

// Whether a decimal column's values all read back as the same digits from a double (at most 15 significant
// digits, NaN and infinities too): the column is then a float column; otherwise it stays text, every digit kept.
class DecimalDigitsCheck {
 public:
  void see(const QString& text);
  bool fits() const { return fits_; }

 private:
  bool fits_ = true;
};

}  // namespace tavrixcore::engine
