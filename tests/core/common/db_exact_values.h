#pragma once

// A table of server values at their limits for both test servers (db_servers.h): timestamps with microseconds,
// times, dates, integers at their limits, long decimals, NULLs. Each column's cells are compared as text with the
// server's own text of them (see server_text_sql).

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavrix_test {

struct ExactColumn {
  const char* name;
  const char* pg_type;                // nullptr: not in the PostgreSQL table
  const char* my_type;                // nullptr: not in the MariaDB table
  QStringList values;                 // SQL literals for rows 1..n; row n+1 is NULL
  const char* dtype;                  // the column's type once read
  const char* engine_type = nullptr;  // an exact decimal: the data engine's type of it once read
};

// The columns; "NULL" rows are the last row of every column.
inline const QList<ExactColumn>& exact_columns() {
  static const QList<ExactColumn> cols = {
      {"ts_zone",
       "timestamptz",
       nullptr,
       {"'2024-03-01 07:40:42.880256+00'", "'1999-12-31 23:59:59.999999+05:30'", "'2024-03-01 07:40:42-02'",
        "'1970-01-01 00:00:00.000001+00'"},
       "datetime64[ns]"},
      {"ts_6",
       nullptr,
       "DATETIME(6)",
       {"'2024-03-01 07:40:42.880256'", "'1999-12-31 23:59:59.999999'", "'2024-03-01 07:40:42'",
        "'1970-01-01 00:00:00.000001'"},
       "datetime64[ns]"},
      {"ts_instant",
       nullptr,
       "TIMESTAMP(6) NULL",
       {"'2024-03-01 07:40:42.880256'", "'1999-12-31 23:59:59.999999'", "'2024-03-01 07:40:42'",
        "'1970-01-01 00:00:01.000001'"},
       "datetime64[ns]"},
      {"ts_plain",
       "timestamp",
       "DATETIME",
       {"'2024-03-01 07:40:42'", "'1969-12-31 23:59:59'", "'2262-04-11 00:00:00'", "'1677-09-22 00:00:00'"},
       "datetime64[ns]"},
      {"day", "date", "DATE", {"'2024-02-29'", "'1970-01-01'", "'2262-04-11'", "'1677-09-22'"}, "datetime64[ns]"},
      {"clock",
       "time(6)",
       "TIME(6)",
       {"'07:40:42.880256'", "'23:59:59.999999'", "'00:00:00'", "'12:00:00.000001'"},
       "object"},
      {"ubig", nullptr, "BIGINT UNSIGNED", {"0", "9007199254740993", "18446744073709551615", "1"}, "uint64"},
      {"big", "bigint", "BIGINT", {"-9223372036854775808", "9223372036854775807", "0", "-1"}, "int64"},
      {"oid_col", "oid", nullptr, {"0", "4294967295", "2147483648", "1"}, "int64"},
      {"uint_col", nullptr, "INT UNSIGNED", {"0", "4294967295", "2147483648", "1"}, "int64"},
      {"usmall", nullptr, "SMALLINT UNSIGNED", {"0", "65535", "32768", "1"}, "int64"},
      {"utiny", nullptr, "TINYINT UNSIGNED", {"0", "255", "128", "1"}, "int64"},
      {"int_col", "integer", "INT", {"-2147483648", "2147483647", "0", "-1"}, "int64"},
      {"dec18_4",
       "numeric(18,4)",
       "DECIMAL(18,4)",
       {"12345678901234.5678", "-0.0001", "12.5", "-99999999999999.9999"},
       "object",
       "DECIMAL(18,4)"},
      // Short values of a declared wide decimal: exact as well, padded to the scale as the server prints them.
      {"dec18_short", "numeric(18,4)", "DECIMAL(18,4)", {"1.5", "-2", "0", "3.25"}, "object", "DECIMAL(18,4)"},
      {"dec38_10",
       "numeric(38,10)",
       "DECIMAL(38,10)",
       {"1234567890123456789012345678.1234567890", "-1.5", "0", "0.0000000001"},
       "object",
       "DECIMAL(38,10)"},
      // A numeric without precision and scale: exact within 38 digits (the values' own scale), text beyond.
      {"dec_wide",
       "numeric",
       nullptr,
       {"12345678901234567890.1234567890", "-10000.9481000000", "-1001.9847000000", "0.0000000001"},
       "object",
       "DECIMAL(30,10)"},
      {"dec_free",
       "numeric",
       nullptr,
       {"123456789012345678901234567890", "0.000000000000000000001", "2.5", "-7"},
       "object",
       "VARCHAR"},
      {"dec20_2", nullptr, "DECIMAL(20,2)", {"123456789012345678.12", "-0.01", "0", "1.5"}, "object", "DECIMAL(20,2)"},
      // Text types whatever the driver hands over: never taken for bytes.
      {"uuid_col",
       "uuid",
       "UUID",
       {"'f809d37f-b911-4a5b-9d62-2a3c0e5a1f00'", "'00000000-0000-0000-0000-000000000000'",
        "'ffffffff-ffff-ffff-ffff-ffffffffffff'", "'0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9'"},
       "object"},
      {"json_col",
       "json",
       "JSON",
       {"'{\"a\": [1, 2.50, null], \"b\": \"x\"}'", "'[]'", "'\"t\u00e9xt\"'", "'12345678901234567890.5'"},
       "object"},
      // NaN and the infinities are values, apart from missing ones.
      {"f8_special", "double precision", nullptr, {"'NaN'", "'Infinity'", "'-Infinity'", "1.5"}, "float64"},
      {"f4_special", "real", nullptr, {"'NaN'", "'Infinity'", "'-Infinity'", "-0.25"}, "float64"},
  };
  return cols;
}

// The CREATE TABLE and INSERT of the table `name` (an id column first) for one server.
inline QStringList exact_table_sql(bool pg, const QString& name) {
  QStringList defs{QStringLiteral("id integer")}, names{QStringLiteral("id")};
  QList<const ExactColumn*> cols;
  for (const ExactColumn& c : exact_columns()) {
    const char* type = pg ? c.pg_type : c.my_type;
    if (!type) continue;
    defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(type));
    names << QLatin1String(c.name);
    cols << &c;
  }
  QStringList rows;
  const int n = int(cols.first()->values.size());
  for (int r = 0; r <= n; ++r) {
    QStringList cells{QString::number(r + 1)};
    for (const ExactColumn* c : cols) cells << (r < n ? c->values[r] : QStringLiteral("NULL"));
    rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  return {QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))),
          QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
              .arg(name, names.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")))};
}

// The server's own text of one column of the table, ordered by id.
inline QString server_text_sql(bool pg, const QString& table, const QString& column) {
  return pg ? QStringLiteral("SELECT %1::text FROM %2 ORDER BY id").arg(column, table)
            : QStringLiteral("SELECT CAST(%1 AS CHAR) FROM %2 ORDER BY id").arg(column, table);
}

// A server's text in the form a cell shows it: zeros ending a fraction of seconds dropped ("42.880000" and
// "42.88" -> "42.88", "42.000000" -> "42") and PostgreSQL's "+00" of a UTC timestamp (the session's zone) dropped;
// NaN, Infinity and -Infinity as "nan", "inf", "-inf".
inline QString as_cell_text(QString t) {
  static const QRegularExpression fraction(QStringLiteral("(\\d\\d:\\d\\d:\\d\\d)\\.(\\d*?)0*(?=$|[+-])"));
  static const QRegularExpression utc(QStringLiteral("(\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?)\\+00$"));
  t.replace(utc, QStringLiteral("\\1"));
  // A float's NaN and infinities as the grid writes them (pandas' text of them).
  if (t == QLatin1String("NaN")) return QStringLiteral("nan");
  if (t == QLatin1String("Infinity")) return QStringLiteral("inf");
  if (t == QLatin1String("-Infinity")) return QStringLiteral("-inf");
  QRegularExpressionMatch m = fraction.match(t);
  if (m.hasMatch())
    t.replace(m.capturedStart(), m.capturedLength(),
              m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + QLatin1Char('.') + m.captured(2));
  return t;
}

}  // namespace tavrix_test
