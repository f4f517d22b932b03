/*
 * Recovers from a server's own cell text the detail that Qt's values lose, and picks column types
 * that keep it. The cell functions look inside the driver's native result behind a QSqlQuery, so
 * they depend on the query's current row and on how it was run. A decimal column goes through a
 * DecimalDigitsCheck first: its values are shown to it one by one, and only then does
 * decimal_column_type choose between DOUBLE, an exact DECIMAL and text. The last functions go the
 * other way and name the column types of a table created on a server.
 */
#include "tavrixcore/engine/relational_cells.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrixcore::engine {

namespace {

// libpq's readers of a result, taken from the library Qt's PostgreSQL driver loaded: a process that never meets a
// server does not load libpq and what it needs (Kerberos, LDAP, TLS) at its start.
struct PqReaders {
  decltype(&PQntuples) ntuples = nullptr;
  decltype(&PQnfields) nfields = nullptr;
  decltype(&PQgetisnull) getisnull = nullptr;
  decltype(&PQgetvalue) getvalue = nullptr;
};

// Looks the four functions up once, on the first call, and keeps them for the life of the process;
// the library handle is never closed, so the pointers stay valid. The result is all or nothing: if
// the library or one symbol is missing, callers get nullptr and need no check per function.
const PqReaders* pq_readers() {
  static const PqReaders readers = [] {
    PqReaders r;
    void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return r;
    r.ntuples = reinterpret_cast<decltype(&PQntuples)>(dlsym(lib, "PQntuples"));
    r.nfields = reinterpret_cast<decltype(&PQnfields)>(dlsym(lib, "PQnfields"));
    r.getisnull = reinterpret_cast<decltype(&PQgetisnull)>(dlsym(lib, "PQgetisnull"));
    r.getvalue = reinterpret_cast<decltype(&PQgetvalue)>(dlsym(lib, "PQgetvalue"));
    return r;
  }();
  return readers.ntuples && readers.nfields && readers.getisnull && readers.getvalue ? &readers : nullptr;
}

}  // namespace

// The returned pointer refers to memory of the driver's result, so it must be copied before the
// query moves to another row or is freed.
const char* server_cell_text(const QSqlQuery& q, int col) {
  const QSqlResult* result = q.result();
  if (!result || col < 0) return nullptr;
  // Qt names the handles by their structs' tags.
  const QVariant h = result->handle();
  const char* kind = h.typeName();
  if (qstrcmp(kind, "pg_result*") == 0 || qstrcmp(kind, "PGresult*") == 0) {
    // The QVariant stores the handle itself, so constData() is the address of a pointer and needs
    // one more dereference.
    const PGresult* r = *static_cast<PGresult* const*>(h.constData());
    const PqReaders* pq = pq_readers();
    // A forward-only query holds one row at a time (single-row mode), any other the whole result.
    const int row = q.isForwardOnly() ? 0 : q.at();
    // Row and column are checked against the result before a cell is touched. A query not yet
    // placed on a row has a negative at() and ends here too.
    if (!r || !pq || row < 0 || row >= pq->ntuples(r) || col >= pq->nfields(r) || pq->getisnull(r, row, col))
      return nullptr;
    return pq->getvalue(r, row, col);
  }
  if (qstrcmp(kind, "st_mysql_res*") == 0 || qstrcmp(kind, "MYSQL_RES*") == 0) {
    // A text-protocol row: each value ends with a NUL; a NULL value is a null pointer.
    const MYSQL_RES* r = *static_cast<MYSQL_RES* const*>(h.constData());
    // Rows of a prepared statement (is_ps) are not arrays of text pointers, so they are refused
    // before current_row is indexed.
    if (!r || r->is_ps || !r->current_row || col >= int(r->field_count)) return nullptr;
    return r->current_row[col];
  }
  return nullptr;
}

std::optional<bool> mysql_binary_column(const QSqlQuery& q, int col) {
  const QSqlResult* result = q.result();
  if (!result || col < 0) return std::nullopt;
  const QVariant h = result->handle();
  const char* kind = h.typeName();
  if (qstrcmp(kind, "st_mysql_res*") != 0 && qstrcmp(kind, "MYSQL_RES*") != 0) return std::nullopt;
  // The result's own fields (the library is not linked here, only its layout).
  const MYSQL_RES* r = *static_cast<MYSQL_RES* const*>(h.constData());
  if (!r || !r->fields || col >= int(r->field_count)) return std::nullopt;
  constexpr unsigned BINARY_CHARSET = 63;
  return r->fields[col].charsetnr == BINARY_CHARSET;
}

bool server_text_type(bool postgres, int type_id) {
  if (postgres) {
    switch (type_id) {
      case 26:    // oid
      case 28:    // xid
      case 29:    // cid
      case 1083:  // time
      case 1114:  // timestamp
      case 1184:  // timestamptz
      case 1266:  // timetz
        return true;
      default:
        return false;
    }
  }
  return type_id == 7 || type_id == 11 || type_id == 12;  // TIMESTAMP, TIME, DATETIME
}

// Collects two independent answers: fits_, whether a double gives the digits back, and plain_ with
// the digit counts, whether a DECIMAL can hold the value. Both flags only ever turn from true to
// false. "-012.50" counts 2 whole digits and scale 2, and has 3 significant digits (125).
void DecimalDigitsCheck::see(const QString& text, bool from_double) {
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?([eE][+-]?[0-9]+)?$"));
  static const QRegularExpression special(QStringLiteral("^[+-]?(nan|inf|infinity)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString t = text.trimmed();
  // NaN and the infinities rule out a DECIMAL but leave fits_ alone, since a double holds them.
  if (special.match(t).hasMatch()) {
    plain_ = false;
    return;
  }
  const QRegularExpressionMatch m = number.match(t);
  // The pattern also matches an empty text or a lone point, so at least one digit is required
  // here; anything else makes the column text.
  if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0)) {
    fits_ = plain_ = false;
    return;
  }
  // A value with an exponent adds nothing to the digit counts, as plain_ = false already excludes
  // a DECIMAL; it can still fit a double.
  if (m.capturedLength(3) > 0) {
    plain_ = false;
  } else {
    const QString whole = m.captured(1);
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == QLatin1Char('0')) ++lead;
    int_digits_ = std::max(int_digits_, int(whole.size() - lead));
    scale_ = std::max(scale_, int(m.capturedLength(2)));
  }
  if (!fits_ || from_double) return;
  const QString digits = m.captured(1) + m.captured(2);
  qsizetype first = 0;
  while (first < digits.size() && digits[first] == QLatin1Char('0')) ++first;
  qsizetype last = digits.size();
  while (last > first && digits[last - 1] == QLatin1Char('0')) --last;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // The value must also be in a double's range: "1e400" has one significant digit and still does
  // not fit.
  fits_ = last - first <= 15 && ok && std::isfinite(v);
}

void DecimalDigitsCheck::see_integer(qint64 v) {
  // Negated as unsigned, so that the smallest qint64, which has no positive counterpart, gets its
  // right magnitude.
  quint64 u = v < 0 ? quint64(0) - quint64(v) : quint64(v);
  int digits = 0, zeros = 0;
  bool trailing = true;
  // Walks the digits from the right; zeros count as trailing until the first other digit. 1200
  // gives 4 digits and 2 zeros, so 2 significant ones. Zero itself gives no digits, which
  // exact_type raises to precision 1.
  for (quint64 x = u; x > 0; x /= 10) {
    if (trailing && x % 10 == 0)
      ++zeros;
    else
      trailing = false;
    ++digits;
  }
  int_digits_ = std::max(int_digits_, digits);
  if (digits - zeros > 15) fits_ = false;
}

// Widens the declared type where the values need more. Declared (10,2) with values of up to 9
// whole digits and 4 decimals gives scale 4 and precision max(10, 9 + 4) = 13.
std::optional<std::pair<int, int>> DecimalDigitsCheck::exact_type(int declared_precision, int declared_scale) const {
  if (!plain_) return std::nullopt;
  const bool declared = declared_precision > 0 && declared_precision <= MAX_PRECISION && declared_scale >= 0 &&
                        declared_scale <= declared_precision;
  const int scale = declared ? std::max(declared_scale, scale_) : scale_;
  const int precision = std::max({declared ? declared_precision : 0, int_digits_ + scale, 1});
  if (precision > MAX_PRECISION) return std::nullopt;
  return std::make_pair(precision, scale);
}

std::pair<int, int> declared_decimal(bool mysql, int length, int scale) {
  if (length <= 0 || scale < 0) return {-1, -1};
  // MySQL's width: the digits, a point when there is a scale, a sign.
  const int precision = mysql ? length - (scale > 0 ? 1 : 0) - 1 : length;
  if (precision < scale || precision <= 0) return {-1, -1};
  return {precision, scale};
}

QString decimal_column_type(const DecimalDigitsCheck& check, int declared_precision, int declared_scale) {
  constexpr int DOUBLE_DIGITS = 15;
  // An unknown precision of -1 passes this test too, so the values alone decide then.
  if (check.fits() && declared_precision <= DOUBLE_DIGITS) return QStringLiteral("DOUBLE");
  if (const auto exact = check.exact_type(declared_precision, declared_scale))
    return QStringLiteral("DECIMAL(%1,%2)").arg(exact->first).arg(exact->second);
  // Reached with fitting values when no DECIMAL is possible, for example a NaN in a column
  // declared with 20 digits.
  return check.fits() ? QStringLiteral("DOUBLE") : QString();
}

namespace {

// Reads `width` digits (width 0: one or more) at `at`; false when there are none.
bool digits(std::string_view s, size_t& at, size_t width, qint64& out) {
  const size_t start = at;
  out = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9' && (width == 0 || at - start < width)) {
    // At most nine digits are taken, so the callers can cast the number to int without overflow.
    if (at - start >= 9) return false;
    out = out * 10 + (s[at] - '0');
    ++at;
  }
  return at > start && (width == 0 || at - start == width);
}

bool take(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// "+HH", "+HH:MM", "+HH:MM:SS", "+HHMM" or "Z" at `at` as seconds east of UTC.
std::optional<qint64> zone_offset(std::string_view s, size_t& at) {
  if (take(s, at, 'Z')) return 0;
  if (at >= s.size() || (s[at] != '+' && s[at] != '-')) return std::nullopt;
  // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
  const qint64 sign = s[at++] == '-' ? -1 : 1;
  qint64 h = 0, m = 0, sec = 0;
  if (!digits(s, at, 2, h)) return std::nullopt;
  if (take(s, at, ':')) {
    if (!digits(s, at, 2, m)) return std::nullopt;
    if (take(s, at, ':') && !digits(s, at, 2, sec)) return std::nullopt;
  } else if (at < s.size() && !digits(s, at, 2, m)) {
    return std::nullopt;
  }
  return sign * (h * 3600 + m * 60 + sec);
}

}  // namespace

std::optional<qint64> timestamp_micros(std::string_view s) {
  if (s == "infinity") return std::numeric_limits<qint64>::max();
  if (s == "-infinity") return -std::numeric_limits<qint64>::max();
  size_t at = 0;
  qint64 y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // `at` counts the year's digits after the first call, so a year shorter than four digits is
  // refused.
  if (!digits(s, at, 0, y) || at < 4 || !take(s, at, '-') || !digits(s, at, 2, mo) || !take(s, at, '-') ||
      !digits(s, at, 2, d))
    return std::nullopt;
  const QDate date{static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d)};
  if (y < 1 || !date.isValid()) return std::nullopt;
  // A date alone is midnight of that day. Hour 24 and second 60 are let through and roll over into
  // the next day or minute in the sum below.
  if (at < s.size()) {
    if (!(take(s, at, ' ') || take(s, at, 'T')) || !digits(s, at, 2, h) || !take(s, at, ':') || !digits(s, at, 2, mi) ||
        !take(s, at, ':') || !digits(s, at, 2, sec) || h > 24 || mi > 59 || sec > 60)
      return std::nullopt;
  }
  qint64 micros = 0;
  if (take(s, at, '.')) {
    const size_t start = at;
    // Each digit is worth a tenth of the one before: ".5" gives 5 * 100000 = 500000. Digits after
    // the sixth are read but dropped, not rounded.
    qint64 scale = 100000;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      if (at - start < 6) micros += (s[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  qint64 offset = 0;
  if (at < s.size()) {
    const auto z = zone_offset(s, at);
    if (!z || at != s.size()) return std::nullopt;
    offset = *z;
  }
  // 2440588 is the Julian day of 1970-01-01, so earlier dates give negative days.
  const qint64 days = date.toJulianDay() - 2440588;
  // The offset is subtracted to reach UTC: 12:00+05:30 becomes 06:30. The fraction is added last,
  // so it moves time forward before 1970 as well.
  return (days * 86400 + h * 3600 + mi * 60 + sec - offset) * 1000000 + micros;
}

QString bytes_column_type(WriteTarget target) {
  switch (target) {
    case WriteTarget::POSTGRES:
      return QStringLiteral("BYTEA");
    case WriteTarget::MYSQL:
      return QStringLiteral("LONGBLOB");
    case WriteTarget::SQLITE:
      break;
  }
  return QStringLiteral("BLOB");
}

QString written_column_type(WriteTarget target, DType t, bool date_only, const QString& decimal) {
  const bool pg = target == WriteTarget::POSTGRES, my = target == WriteTarget::MYSQL;
  // The exact decimal wins over the frame's own type. "DECIMAL(20,4)" becomes "NUMERIC(20,4)" for
  // PostgreSQL; for SQLite the type falls through to the rules below.
  if (!decimal.isEmpty() && target != WriteTarget::SQLITE)
    return pg ? QString(decimal).replace(QStringLiteral("DECIMAL"), QStringLiteral("NUMERIC")) : decimal;
  if (t == DType::DATETIME && date_only) return QStringLiteral("DATE");
  if (t == DType::BOOL) return QStringLiteral("BOOLEAN");
  // Unsigned 64-bit values up to 2^64-1 (SQLite keeps those beyond 2^63 as floats).
  if (t == DType::UINT64 && my) return QStringLiteral("BIGINT UNSIGNED");
  // 2^64-1 has 20 digits, more than a signed BIGINT can hold.
  if (t == DType::UINT64 && pg) return QStringLiteral("NUMERIC(20)");
  if (dtype_is_integer(t)) return QStringLiteral("BIGINT");
  if (dtype_is_float(t)) return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
  if (t == DType::DATETIME) return my ? QStringLiteral("DATETIME(6)") : QStringLiteral("TIMESTAMP");
  return my ? QStringLiteral("LONGTEXT") : QStringLiteral("TEXT");
}

}  // namespace tavrixcore::engine
