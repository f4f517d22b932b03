/*
 * Stages rows fetched from a source database in a DuckDB table whose column types are settled only
 * after the values are known. The constructor creates the table and opens an appender, append
 * writes rows, see gathers evidence about values, close flushes, and type_columns then alters
 * columns to the types that evidence allows. Columns whose type is still uncertain wait as text,
 * so no digits are lost before the choice. When each value carries its own type, as in SQLite, an
 * integer or boolean column may also turn to text midway. The kinds, value classes and decimal
 * checks share one column index, which leaves out the label column.
 */
#include "tavrixcore/engine/relational_rows.h"

#include <QDateTime>
#include <QRegularExpression>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore::engine {

namespace {

// SQLite's storage classes, as bits of the kinds a column held.
constexpr unsigned INTEGER_VALUE = 1, REAL_VALUE = 2, TEXT_VALUE = 4, BLOB_VALUE = 8, ANY_VALUE = 15;
// Beside them: the column declares a number type.
constexpr unsigned NUMBER_DECLARED = 16;

// DECIMAL, VALUES, TEXT, TIME and BLOB columns all fall to VARCHAR; type_columns may later give
// the first two a number type.
QString engine_type(ColKind k) {
  switch (k) {
    case ColKind::BOOL:
      return QStringLiteral("BOOLEAN");
    case ColKind::INT:
      return QStringLiteral("BIGINT");
    case ColKind::UINT:
      return QStringLiteral("UBIGINT");
    case ColKind::DOUBLE:
      return QStringLiteral("DOUBLE");
    case ColKind::TIMESTAMP:
      return QStringLiteral("TIMESTAMP");
    case ColKind::DATE:
      return QStringLiteral("DATE");
    default:
      return QStringLiteral("VARCHAR");
  }
}

// Counts from the date and clock reading alone, so a caller must settle the time zone first. Dates
// before 1970 come out negative: 1969-12-31 23:59:59 is -86400000000 + 86399000000 = -1000000.
qint64 micros_of(const QDate& d, const QTime& t) {
  return QDate(1970, 1, 1).daysTo(d) * 86400000000LL + qint64(t.msecsSinceStartOfDay()) * 1000;
}

// The server's own digits; a number SQLite stored as REAL or INTEGER in its shortest exact form.
QString decimal_text(const QVariant& v) {
  const int t = v.metaType().id();
  return t == QMetaType::QString || t == QMetaType::QByteArray ? v.toString() : value_text(v);
}

// The storage class of a SQLite value as the Qt driver hands it over.
unsigned storage_class(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
      return INTEGER_VALUE;
    case QMetaType::Double:
    case QMetaType::Float:
      return REAL_VALUE;
    case QMetaType::QByteArray:
      return BLOB_VALUE;
    default:
      return TEXT_VALUE;
  }
}

// Takes forms such as "-3", "1.", ".5" and "2e10"; empty text, "0x10" or "1 " do not count as
// numbers.
bool number_text(const QString& t) {
  static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  return number.match(t).hasMatch();
}

// A SQLite value's text in a column staged as text: digits, the shortest text of a REAL, the text, a blob's base64.
QString sqlite_value_text(const QVariant& v) {
  switch (storage_class(v)) {
    case INTEGER_VALUE:
      return QString::number(v.toLongLong());
    case REAL_VALUE:
      return value_text(v);
    case BLOB_VALUE:
      return QString::fromLatin1(v.toByteArray().toBase64());
    default:
      return v.toString();
  }
}

// Needs at least two class bits, since the last name is joined with "and": integer with text gives
// "integer and text", and adding real gives "integer, real and text". The NUMBER_DECLARED bit is
// ignored.
QString kinds_text(unsigned classes) {
  QStringList kinds;
  if (classes & INTEGER_VALUE) kinds << QStringLiteral("integer");
  if (classes & REAL_VALUE) kinds << QStringLiteral("real");
  if (classes & TEXT_VALUE) kinds << QStringLiteral("text");
  if (classes & BLOB_VALUE) kinds << QStringLiteral("blob");
  const QString last = kinds.takeLast();
  return kinds.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

RowAppender::RowAppender(DbConnection& con, QString table, const QStringList& names, std::vector<ColKind> kinds,
                         bool each_value_typed)
    : con_(con),
      table_(std::move(table)),
      names_(names),
      kinds_(std::move(kinds)),
      each_value_typed_(each_value_typed),
      checks_(kinds_.size()),
      classes_(kinds_.size(), 0) {
  // This must come before CREATE TABLE, which takes its column types from the kinds changed here.
  // Only INT and BOOL keep a typed column; the rest are staged as text.
  if (each_value_typed_) {
    // A declared number column keeps the digits SQLite could not store as a REAL as text: those count as numbers.
    for (size_t c = 0; c < kinds_.size(); ++c) {
      if (kinds_[c] == ColKind::DOUBLE) classes_[c] = NUMBER_DECLARED;
      if (kinds_[c] != ColKind::INT && kinds_[c] != ColKind::BOOL) kinds_[c] = ColKind::VALUES;
    }
  }
  // The label column comes first because append writes the position before the row's values.
  QStringList defs{QStringLiteral("%1 BIGINT").arg(LABEL_COL)};
  for (int i = 0; i < names.size(); ++i)
    defs << QStringLiteral("%1 %2").arg(quote_identifier(names[i]), engine_type(kinds_[size_t(i)]));
  con_.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote_identifier(table_), defs.join(QStringLiteral(", "))));
  open_appender();
}

RowAppender::~RowAppender() {
  if (app_) duckdb_appender_destroy(&app_);
  if (!closed_) {
    // An exception that escaped a destructor would end the program, so a failed drop is swallowed.
    try {
      con_.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(table_)));
    } catch (...) {
    }
  }
}

void RowAppender::open_appender() {
  const QByteArray t = table_.toUtf8();
  if (duckdb_appender_create(con_.raw(), nullptr, t.constData(), &app_) != DuckDBSuccess) fail();
}

// Turns a column that already holds rows into text. The appender is closed first so that its
// buffered rows reach the table and are converted too, and a new one is opened because the old one
// was made for the former column types.
void RowAppender::stage_as_text(size_t c) {
  if (duckdb_appender_close(app_) != DuckDBSuccess) fail();
  duckdb_appender_destroy(&app_);
  const QString q = quote_identifier(names_[qsizetype(c)]);
  // BOOLEAN cast straight to VARCHAR would read "true" or "false". Going through INTEGER gives "1"
  // or "0", the same text sqlite_value_text writes for later rows.
  const QString from = kinds_[c] == ColKind::BOOL ? QStringLiteral("CAST(%1 AS INTEGER)").arg(q) : q;
  con_.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR USING CAST(%3 AS VARCHAR)")
                   .arg(quote_identifier(table_), q, from));
  kinds_[c] = ColKind::VALUES;
  open_appender();
}

void RowAppender::append(qint64 position, const QVariantList& row) {
  // All values are checked before the first one is written, because stage_as_text closes the
  // appender and that cannot happen in the middle of a row. In an INT column holding 1 and 2, a
  // third value 'x' first turns the stored ones into '1' and '2', then goes in as text.
  if (each_value_typed_) {
    // A value an integer or boolean column cannot take as it is: the column goes on as text.
    for (size_t c = 0; c < kinds_.size(); ++c) {
      const QVariant& v = row[qsizetype(c)];
      if (!v.isValid() || v.isNull() || (kinds_[c] != ColKind::INT && kinds_[c] != ColKind::BOOL)) continue;
      const bool integer = storage_class(v) == INTEGER_VALUE;
      if (!integer || (kinds_[c] == ColKind::BOOL && v.toLongLong() != 0 && v.toLongLong() != 1)) stage_as_text(c);
    }
  }
  duckdb_append_int64(app_, position);
  for (size_t c = 0; c < kinds_.size(); ++c) {
    const QVariant& v = row[qsizetype(c)];
    if (!v.isValid() || v.isNull()) {
      duckdb_append_null(app_);
      continue;
    }
    switch (kinds_[c]) {
      case ColKind::BOOL:
        duckdb_append_bool(app_, v.toBool());
        break;
      case ColKind::INT:
        duckdb_append_int64(app_,
                            v.metaType().id() == QMetaType::QByteArray ? v.toByteArray().toLongLong() : v.toLongLong());
        break;
      case ColKind::UINT:
        duckdb_append_uint64(app_, v.toULongLong());
        break;
      case ColKind::DOUBLE:
        duckdb_append_double(app_, v.toDouble());
        break;
      case ColKind::DECIMAL:
        append_text(decimal_text(v));
        break;
      case ColKind::VALUES:
        append_text(sqlite_value_text(v));
        break;
      case ColKind::TIMESTAMP: {
        // The server's text keeps its microseconds (and its zone offset: the instant is kept in UTC).
        if (v.metaType().id() == QMetaType::QByteArray) {
          const QByteArray text = v.toByteArray();
          if (const auto us = timestamp_micros(std::string_view(text.constData(), size_t(text.size())))) {
            duckdb_append_timestamp(app_, duckdb_timestamp{*us});
            break;
          }
        }
        QDateTime dt = v.toDateTime();
        // A value with a known offset is moved to UTC, so 12:00 at +02:00 is stored as 10:00. A
        // local-time value keeps its clock reading.
        if (dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::OffsetFromUTC) dt = dt.toUTC();
        duckdb_append_timestamp(app_, duckdb_timestamp{micros_of(dt.date(), dt.time())});
        break;
      }
      case ColKind::DATE:
        duckdb_append_date(app_, duckdb_date{static_cast<int32_t>(QDate(1970, 1, 1).daysTo(v.toDate()))});
        break;
      case ColKind::TIME:
        if (v.metaType().id() == QMetaType::QByteArray) {
          append_text(QString::fromUtf8(v.toByteArray()));
          break;
        }
        // Milliseconds appear only when there are some: 08:30:00, but 08:30:00.250.
        append_text(
            v.toTime().toString(v.toTime().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")));
        break;
      case ColKind::BLOB:
        append_text(QString::fromLatin1(v.toByteArray().toBase64()));
        break;
      case ColKind::TEXT:
        append_text(v.toString());
        break;
    }
  }
  if (duckdb_appender_end_row(app_) != DuckDBSuccess) fail();
}

// Records what type_columns needs and leaves the table alone. A row that is appended but not
// passed here has no say in the final types, and nulls leave no trace.
void RowAppender::see(const QVariantList& row) {
  for (size_t c = 0; c < kinds_.size(); ++c) {
    const QVariant& v = row[qsizetype(c)];
    if (!v.isValid() || v.isNull()) continue;
    if (each_value_typed_) {
      unsigned cls = storage_class(v);
      if (cls == INTEGER_VALUE) {
        checks_[c].see_integer(v.toLongLong());
      } else if (cls == REAL_VALUE) {
        checks_[c].see(value_text(v), true);
      } else if (cls == TEXT_VALUE && (classes_[c] & NUMBER_DECLARED) && number_text(v.toString())) {
        checks_[c].see(v.toString());
        // Number text in a declared number column is classed as REAL, so it does not make the
        // column mixed.
        cls = REAL_VALUE;
      }
      classes_[c] |= cls;
      continue;
    }
    if (kinds_[c] != ColKind::DECIMAL) continue;
    // A stored double is one already: its shortest text reads back as itself.
    const int t = v.metaType().id();
    checks_[c].see(decimal_text(v), t == QMetaType::Double || t == QMetaType::Float);
  }
}

// Has to run before type_columns, whose ALTER statements work on the table and not on rows still
// buffered. The appender itself stays allocated, so fail can read its error.
void RowAppender::close() {
  if (duckdb_appender_close(app_) != DuckDBSuccess) fail();
}

// Expects one declared pair per data column, in column order. Columns that get no number type keep
// their staged text, and the result lists those with overlong decimals, mixed values or bytes.
RowAppender::Typed RowAppender::type_columns(const std::vector<std::pair<int, int>>& declared) {
  Typed out;
  for (size_t c = 0; c < kinds_.size(); ++c) {
    const QString& name = names_[qsizetype(c)];
    QString type;
    if (kinds_[c] == ColKind::BLOB || (each_value_typed_ && (classes_[c] & ANY_VALUE) == BLOB_VALUE)) out.bytes << name;
    if (each_value_typed_) {
      const unsigned classes = classes_[c] & ANY_VALUE;
      const bool numbers = classes != 0 && (classes & ~(INTEGER_VALUE | REAL_VALUE)) == 0;
      // Only nulls were seen, so there is nothing to choose a type from and the staged one stays.
      if (classes == 0) continue;
      if (classes == INTEGER_VALUE) {
        if (kinds_[c] == ColKind::INT || kinds_[c] == ColKind::BOOL) continue;
        // Reached by a column staged as text that held integers only, such as a boolean column in
        // which a 2 turned up.
        type = QStringLiteral("BIGINT");
      } else if (numbers) {
        type = decimal_column_type(checks_[c], declared[c].first, declared[c].second);
        if (type.isEmpty()) out.long_decimals << name;
      } else if (classes != TEXT_VALUE && classes != BLOB_VALUE) {
        out.mixed << QStringLiteral("Column '%1' holds %2 values").arg(name, kinds_text(classes));
      }
      if (type.isEmpty() && kinds_[c] == ColKind::VALUES) continue;
      // A column still INT or BOOL here saw a non-integer value that never went through append,
      // which would have staged it as text.
      if (type.isEmpty()) type = QStringLiteral("VARCHAR");
    } else {
      if (kinds_[c] != ColKind::DECIMAL) continue;
      type = decimal_column_type(checks_[c], declared[c].first, declared[c].second);
      if (type.isEmpty()) {
        out.long_decimals << name;
        continue;
      }
    }
    const QString q = quote_identifier(name);
    const QString from = kinds_[c] == ColKind::BOOL ? QStringLiteral("CAST(%1 AS INTEGER)").arg(q) : q;
    con_.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING CAST(%4 AS %3)")
                     .arg(quote_identifier(table_), q, type, from));
  }
  return out;
}

void RowAppender::append_text(const QString& s) {
  const QByteArray b = s.toUtf8();
  // The length is passed explicitly, so text containing a zero byte is not cut short.
  duckdb_append_varchar_length(app_, b.constData(), idx_t(b.size()));
}

void RowAppender::fail() {
  // The message belongs to the appender, so it is copied into a QString before the throw lets the
  // appender be destroyed.
  throw Error(QStringLiteral("Could not copy the rows into the data engine: %1")
                  .arg(QString::fromUtf8(app_ ? duckdb_appender_error(app_) : "")));
}

}  // namespace tavrixcore::engine
