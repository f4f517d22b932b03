/*
 * Moves data both ways between engine results and DataFrames. For reading, canonical_select
 * rewrites a query so that its columns have types ChunkReader can take, and ChunkReader then turns
 * result chunks into typed columns, with times as nanoseconds since 1970. For writing,
 * append_frame_as_table creates a table and fills it block by block through appenders, over
 * several connections when the frame spans more than one row group. Both directions share the
 * hidden label and position columns, which carry row labels and order beside the data.
 */
#include "tavrixcore/engine/frame_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>

#include <QDate>
#include <QTime>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore::engine {

// Integers of 128 bits and decimals become FLOAT64 here, which cannot hold all their digits; the
// overload on the logical type and the wide integer option of ChunkReader choose text instead.
// OBJECT stands both for text and for types without a direct reader, so make_src has to tell these
// apart.
DType dtype_of(duckdb_type t) {
  switch (t) {
    case DUCKDB_TYPE_BOOLEAN:
      return DType::BOOL;
    case DUCKDB_TYPE_TINYINT:
      return DType::INT8;
    case DUCKDB_TYPE_SMALLINT:
      return DType::INT16;
    case DUCKDB_TYPE_INTEGER:
      return DType::INT32;
    case DUCKDB_TYPE_BIGINT:
      return DType::INT64;
    case DUCKDB_TYPE_UTINYINT:
      return DType::UINT8;
    case DUCKDB_TYPE_USMALLINT:
      return DType::UINT16;
    case DUCKDB_TYPE_UINTEGER:
      return DType::UINT32;
    case DUCKDB_TYPE_UBIGINT:
      return DType::UINT64;
    case DUCKDB_TYPE_FLOAT:
      return DType::FLOAT32;
    case DUCKDB_TYPE_DOUBLE:
    case DUCKDB_TYPE_HUGEINT:
    case DUCKDB_TYPE_UHUGEINT:
    case DUCKDB_TYPE_DECIMAL:
      return DType::FLOAT64;
    case DUCKDB_TYPE_DATE:
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_NS:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
      return DType::DATETIME;
    case DUCKDB_TYPE_INTERVAL:
      return DType::TIMEDELTA;
    case DUCKDB_TYPE_ENUM:
      return DType::CATEGORY;
    default:
      return DType::OBJECT;
  }
}

DType dtype_of(duckdb_logical_type t) {
  const duckdb_type id = duckdb_get_type_id(t);
  // The width is known only to the logical type, not to the type id, so this test has to come
  // before the plain mapping, which would give FLOAT64.
  if (id == DUCKDB_TYPE_DECIMAL && decimal_as_text(duckdb_decimal_width(t))) return DType::OBJECT;
  return dtype_of(id);
}

DType column_dtype(QueryResult& r, int col) {
  duckdb_logical_type lt = r.column_logical_type(col);
  const DType t = dtype_of(lt);
  // The logical type belongs to the caller of column_logical_type and is released once the dtype
  // has been worked out.
  duckdb_destroy_logical_type(&lt);
  return t;
}

// Builds an SQL condition that is true for a value whose nanoseconds do not fit 64 bits; an empty
// string means the type needs no such test. Dates are compared at midnight: the 64-bit range
// begins during 1677-09-21, so 1677-09-22 is the first whole day, and it ends during 2262-04-11,
// whose midnight still fits. For timestamps the limit is 9223372036854775 microseconds, which
// times 1000 stays just below the largest 64-bit value.
QString outside_frame_times(const QString& q, duckdb_type t) {
  switch (t) {
    case DUCKDB_TYPE_DATE:
      return QStringLiteral("NOT (%1 BETWEEN DATE '1677-09-22' AND DATE '2262-04-11')").arg(q);
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
      // Microseconds whose nanoseconds fit 64 bits; the engine gives an infinity no epoch.
      return QStringLiteral(
                 "(%1 IS NOT NULL AND coalesce(epoch_us(%1) NOT BETWEEN -9223372036854775 AND 9223372036854775, "
                 "true))")
          .arg(q);
    default:
      return {};
  }
}

QString frame_times_range() { return QStringLiteral("1677-09-22 to 2262-04-11"); }

namespace {

// "0099-03-01 10:00:00" for a time `units` of `unit_ns` nanoseconds after 1970.
QString time_text(int64_t units, qint64 unit_ns) {
  // Units in a day: 1 when the unit is itself a day, so that no time of day is printed below, and
  // 86400000000 for microseconds.
  const qint64 per_day = NS_PER_DAY / unit_ns;
  qint64 days = units / per_day, rest = units % per_day;
  // Division rounds towards zero, so times before 1970 are moved to the day below. One second
  // before 1970 gives days 0 and rest -1, which become day -1 and 86399 seconds: 1969-12-31
  // 23:59:59.
  if (rest < 0) {
    rest += per_day;
    --days;
  }
  // 2440588 is the Julian day number of 1970-01-01.
  const QString date = QDate::fromJulianDay(2440588 + days).toString(Qt::ISODate);
  if (per_day == 1) return date;
  const qint64 secs = rest / (NS_PER_SEC / unit_ns);
  return QStringLiteral("%1 %2").arg(date, QTime(0, 0).addSecs(static_cast<int>(secs)).toString(Qt::ISODate));
}

}  // namespace

// Takes the value in its original unit, because the scaled one does not fit 64 bits and could not
// be printed.
void throw_beyond_frame_times(const QString& column, int64_t units, qint64 unit_ns) {
  throw BeyondFrameTimesError(
      QStringLiteral("The column \"%1\" holds %2, outside the range a datetime column holds (%3)")
          .arg(column, time_text(units, unit_ns), frame_times_range()));
}

// Wraps a quoted column in the cast that brings it to a type append_vector can read. Nested values
// become JSON text, blobs base64 text, and times of day, UUIDs and bit strings their plain text.
// An exact decimal has to leave before the switch, since the DECIMAL case there turns it into a
// DOUBLE and drops digits.
QString canonical_expr(const QString& q, duckdb_type t, bool exact_decimal) {
  if (t == DUCKDB_TYPE_DECIMAL && exact_decimal) return q;
  switch (t) {
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
      return QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(q);
    case DUCKDB_TYPE_HUGEINT:
    case DUCKDB_TYPE_UHUGEINT:
    case DUCKDB_TYPE_DECIMAL:
      return QStringLiteral("CAST(%1 AS DOUBLE)").arg(q);
    case DUCKDB_TYPE_BLOB:
      return QStringLiteral("base64(%1)").arg(q);
    case DUCKDB_TYPE_LIST:
    case DUCKDB_TYPE_STRUCT:
    case DUCKDB_TYPE_MAP:
    case DUCKDB_TYPE_ARRAY:
    case DUCKDB_TYPE_UNION:
      return QStringLiteral("CAST(to_json(%1) AS VARCHAR)").arg(q);
    case DUCKDB_TYPE_TIME:
    case DUCKDB_TYPE_TIME_TZ:
    case DUCKDB_TYPE_TIME_NS:
    case DUCKDB_TYPE_UUID:
    case DUCKDB_TYPE_BIT:
    case DUCKDB_TYPE_BIGNUM:
    case DUCKDB_TYPE_SQLNULL:
      return QStringLiteral("CAST(%1 AS VARCHAR)").arg(q);
    case DUCKDB_TYPE_VARCHAR:
      return QStringLiteral("CAST(%1 AS VARCHAR)").arg(q);  // drops a JSON alias
    default:
      return q;
  }
}

// Has to agree with logical_type_for case by case: append_frame_as_table creates the table with
// this name and fills it with chunks of the other's type. For a datetime, date_only wins over a
// time zone.
QString sql_type(DType t, const QString& tz, bool date_only) {
  switch (t) {
    case DType::INT8:
      return QStringLiteral("TINYINT");
    case DType::INT16:
      return QStringLiteral("SMALLINT");
    case DType::INT32:
      return QStringLiteral("INTEGER");
    case DType::INT64:
      return QStringLiteral("BIGINT");
    case DType::UINT8:
      return QStringLiteral("UTINYINT");
    case DType::UINT16:
      return QStringLiteral("USMALLINT");
    case DType::UINT32:
      return QStringLiteral("UINTEGER");
    case DType::UINT64:
      return QStringLiteral("UBIGINT");
    case DType::FLOAT32:
      return QStringLiteral("FLOAT");
    case DType::FLOAT64:
      return QStringLiteral("DOUBLE");
    case DType::BOOL:
      return QStringLiteral("BOOLEAN");
    case DType::DATETIME:
      if (date_only) return QStringLiteral("DATE");
      return tz.isEmpty() ? QStringLiteral("TIMESTAMP_NS") : QStringLiteral("TIMESTAMPTZ");
    case DType::TIMEDELTA:
      return QStringLiteral("INTERVAL");
    case DType::OBJECT:
    case DType::CATEGORY:
      return QStringLiteral("VARCHAR");
  }
  return QStringLiteral("VARCHAR");
}

// Collects once per column what append_vector needs for each chunk: the engine type, the decimal
// scale, the storage types and the enum texts. The logical type is released on both ways out, the
// throwing one included.
ChunkReader::Src ChunkReader::make_src(QueryResult& r, int col) {
  Src s;
  s.result_col = col;
  duckdb_logical_type lt = r.column_logical_type(col);
  s.type = duckdb_get_type_id(lt);
  s.dtype = dtype_of(lt);
  if (s.type == DUCKDB_TYPE_DECIMAL) {
    s.decimal_scale = duckdb_decimal_scale(lt);
    s.decimal_internal = duckdb_decimal_internal_type(lt);
  } else if (s.type == DUCKDB_TYPE_ENUM) {
    s.enum_internal = duckdb_enum_internal_type(lt);
    const auto n = duckdb_enum_dictionary_size(lt);
    for (uint32_t i = 0; i < n; ++i) {
      // The engine hands over an allocated string, so the text is copied into the dictionary and
      // the original is given back with duckdb_free.
      char* v = duckdb_enum_dictionary_value(lt, i);
      s.enum_dict.emplace_back(v);
      duckdb_free(v);
    }
  } else if (dtype_of(s.type) == DType::OBJECT && s.type != DUCKDB_TYPE_VARCHAR) {
    duckdb_destroy_logical_type(&lt);
    throw Error(QStringLiteral("Column '%1' has a type the data engine cannot read directly").arg(r.column_name(col)));
  }
  duckdb_destroy_logical_type(&lt);
  return s;
}

// Sorts the result's columns into labels, the skipped position column and data. Each Src remembers
// its index in the result, so leaving columns out does not shift the rest: a result of label,
// position, a and b gives two data columns read from vectors 2 and 3. Names given by the caller go
// by result position and therefore also count the hidden columns.
ChunkReader::ChunkReader(QueryResult& result, const QStringList& names, bool wide_integers_exact) {
  const int n = result.column_count();
  for (int c = 0; c < n; ++c) {
    const QString name = names.isEmpty() ? result.column_name(c) : names.value(c);
    if (name == POS_COL) continue;
    if (name == LABEL_COL && c == 0) {
      label_src_ = 0;
      label_info_ = make_src(result, c);
      labels_ = Column(QString(), label_info_.type == DUCKDB_TYPE_VARCHAR ? DType::OBJECT : DType::INT64);
      continue;
    }
    Src s = make_src(result, c);
    // A HUGEINT would arrive as a double. Setting its dtype to OBJECT makes append_vector write
    // the digits as text, through the decimal path with scale 0.
    const bool wide = wide_integers_exact && s.type == DUCKDB_TYPE_HUGEINT;
    if (wide) s.dtype = DType::OBJECT;
    // TIMESTAMPTZ values are instants stored in UTC, so the column is given that zone.
    cols_.emplace_back(name, s.dtype, s.type == DUCKDB_TYPE_TIMESTAMP_TZ ? QStringLiteral("UTC") : QString());
    cols_.back().set_date_only(s.type == DUCKDB_TYPE_DATE);
    cols_.back().set_exact_decimal(s.type == DUCKDB_TYPE_DECIMAL || wide);  // kept only where read as its text
    srcs_.push_back(std::move(s));
  }
}

ChunkReader::~ChunkReader() = default;

namespace {

// The engine packs validity into 64-bit words, one bit per row with 1 for valid, and gives no mask
// when the whole vector is valid. Row 70 is bit 6 of word 1.
inline bool row_valid(const uint64_t* mask, idx_t i) { return !mask || ((mask[i / 64] >> (i % 64)) & 1); }

// The row loop shared by the converters. T has to be the vector's physical storage type, since the
// data pointer is cast without a check. With `rows`, the listed indices are read in their order
// and n is ignored. A null appends a null without calling fn, so converters never see the
// undefined value stored in a null's slot.
template <class T, class Fn>
void convert_each(Column& out, duckdb_vector vec, qint64 n, const std::vector<idx_t>* rows, Fn fn) {
  const T* data = static_cast<const T*>(duckdb_vector_get_data(vec));
  const uint64_t* mask = duckdb_vector_get_validity(vec);
  const qint64 count = rows ? static_cast<qint64>(rows->size()) : n;
  for (qint64 k = 0; k < count; ++k) {
    const idx_t i = rows ? (*rows)[static_cast<size_t>(k)] : static_cast<idx_t>(k);
    if (!row_valid(mask, i))
      out.append_null();
    else
      fn(data[i]);
  }
}

double hugeint_to_double(duckdb_hugeint h) {
  return static_cast<double>(h.upper) * 18446744073709551616.0 + static_cast<double>(h.lower);
}

}  // namespace

// Scales all slots without looking at the mask first, which keeps the usual path to one
// multiplication: 1500000 microseconds with factor 1000 give 1500000000. The mask matters only on
// overflow. A null's slot may hold anything, so it is stored as 0 instead of raising an error,
// while a valid value goes to frame_time_ns together with the column name and the infinity marker.
void scale_to_frame_ns(void* out, const int64_t* in, const uint64_t* mask, qint64 n, int64_t factor,
                       const QString& column) {
  auto* to = static_cast<uint8_t*>(out);
  for (qint64 i = 0; i < n; ++i) {
    int64_t v;
    if (__builtin_mul_overflow(in[i], factor, &v))
      v = row_valid(mask, static_cast<idx_t>(i)) ? frame_time_ns(column, in[i], factor, STAMP_INFINITY) : 0;
    std::memcpy(to + i * 8, &v, 8);
  }
}

namespace {

// Fixed-width values copied as they are, all rows or the chosen ones.
void append_fixed(Column& out, duckdb_vector vec, qint64 n, const std::vector<idx_t>* rows, int width) {
  if (!rows) {
    out.append_fixed_bulk(duckdb_vector_get_data(vec), n, duckdb_vector_get_validity(vec));
    return;
  }
  const auto* data = static_cast<const uint8_t*>(duckdb_vector_get_data(vec));
  const uint64_t* mask = duckdb_vector_get_validity(vec);
  for (idx_t i : *rows) {
    // The bulk call reads validity from a mask that starts at its own first row, so each chosen
    // row gets a word of its own: all ones when valid, all zeros when null.
    uint64_t m = row_valid(mask, i) ? ~0ULL : 0ULL;
    out.append_fixed_bulk(data + i * static_cast<idx_t>(width), 1, &m);
  }
}

// An interval as a frame's nanoseconds, a month counting 30 days; one beyond 64 bits of nanoseconds throws Error
// naming the column and the value, rather than wrapping round to another length.
int64_t interval_ns(const QString& column, const duckdb_interval& iv) {
  // Months and days are 32-bit, so widening before the multiplication keeps this sum from
  // overflowing. One month and 2 days count as 32 days.
  const int64_t days = static_cast<int64_t>(iv.months) * 30 + iv.days;
  int64_t day_ns, micro_ns, ns;
  if (!__builtin_mul_overflow(days, NS_PER_DAY, &day_ns) &&
      !__builtin_mul_overflow(iv.micros, int64_t{1000}, &micro_ns) && !__builtin_add_overflow(day_ns, micro_ns, &ns))
    return ns;
  constexpr int64_t US_PER_DAY = NS_PER_DAY / 1000;
  // Reached only when the nanoseconds overflow. The length for the message is worked out in
  // 128-bit microseconds, because the 64-bit results above are not usable.
  const __int128 us = static_cast<__int128>(days) * US_PER_DAY + iv.micros;
  __int128 whole = us / US_PER_DAY, rest = us % US_PER_DAY;
  // Rounds the day count down so that the time of day is not negative: 200000 days and one hour
  // before zero reads as -200001 days 23:00:00.
  if (rest < 0) {
    rest += US_PER_DAY;
    --whole;
  }
  QString text = QStringLiteral("%1 days").arg(static_cast<qint64>(whole));
  if (rest != 0) text += QLatin1Char(' ') + QTime(0, 0).addSecs(static_cast<int>(rest / 1000000)).toString(Qt::ISODate);
  throw Error(QStringLiteral("The column \"%1\" holds an interval of %2, outside the range a timedelta column holds "
                             "(up to 106751 days either way)")
                  .arg(column, text));
}

// Timestamps scaled to nanoseconds in place.
void append_scaled(Column& out, duckdb_vector vec, qint64 n, qint64 factor) {
  const uint64_t* mask = duckdb_vector_get_validity(vec);
  // The column grows by n slots first and the scaled values are written straight into them, with
  // no append per row. The mask goes to both calls: one records the nulls, the other ignores
  // overflow in their slots.
  scale_to_frame_ns(out.extend_fixed(n, mask), static_cast<const int64_t*>(duckdb_vector_get_data(vec)), mask, n,
                    factor, out.name());
}

// A whole vector of the types with a bulk path; false for the other types.
bool append_whole_vector(Column& out, duckdb_type type, duckdb_vector vec, qint64 n) {
  // False means that nothing was appended, so append_vector can go on to its own switch for the
  // same vector without doubling rows.
  switch (type) {
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
      append_scaled(out, vec, n, 1000);
      return true;
    case DUCKDB_TYPE_TIMESTAMP_MS:
      append_scaled(out, vec, n, 1000000);
      return true;
    case DUCKDB_TYPE_TIMESTAMP_S:
      append_scaled(out, vec, n, 1000000000);
      return true;
    case DUCKDB_TYPE_VARCHAR: {
      const uint64_t* mask = duckdb_vector_get_validity(vec);
      auto* strs = static_cast<duckdb_string_t*>(duckdb_vector_get_data(vec));
      out.extend_text(n, mask, [strs](qint64 i) {
        const duckdb_string_t& s = strs[i];
        // DuckDB keeps strings of up to 12 bytes inside the struct and longer ones behind a
        // pointer. The length sits at the same place in both layouts, so it can be read before the
        // layout is known. The views point into the chunk, which has to stay alive during the
        // call.
        const uint32_t len = s.value.inlined.length;
        return std::string_view(len <= 12 ? s.value.inlined.inlined : s.value.pointer.ptr, len);
      });
      return true;
    }
    default:
      return false;
  }
}

// The output column's dtype decides the form: text keeps the exact digits, anything else gets a
// double. `internal` is the integer type the engine chose for the decimal's width, and the vector
// has to be read as that type.
void append_decimal(Column& out, duckdb_vector vec, qint64 n, const std::vector<idx_t>* rows, int decimal_scale,
                    duckdb_type internal) {
  if (dtype_is_text(out.dtype())) {
    // The digits fill the end of the buffer, and decimal_chars returns where they begin. The
    // longest 128-bit value has 39 digits, so a sign, a point and a leading zero still fit in 48
    // bytes.
    char buf[48];
    auto put = [&](__int128 v) {
      const char* at = decimal_chars(v, decimal_scale, buf + sizeof buf);
      out.append_text(std::string_view(at, static_cast<size_t>(buf + sizeof buf - at)));
    };
    switch (internal) {
      case DUCKDB_TYPE_SMALLINT:
        return convert_each<int16_t>(out, vec, n, rows, put);
      case DUCKDB_TYPE_INTEGER:
        return convert_each<int32_t>(out, vec, n, rows, put);
      case DUCKDB_TYPE_BIGINT:
        return convert_each<int64_t>(out, vec, n, rows, put);
      default:
        return convert_each<duckdb_hugeint>(out, vec, n, rows,
                                            [&](duckdb_hugeint h) { put(hugeint_value(h.upper, h.lower)); });
    }
  }
  // A DECIMAL(4,2) holding 12.34 is stored as the 16-bit integer 1234 and divided by 100 here.
  const double scale = std::pow(10.0, decimal_scale);
  switch (internal) {
    case DUCKDB_TYPE_SMALLINT:
      return convert_each<int16_t>(out, vec, n, rows, [&](int16_t v) { out.append_double(v / scale); });
    case DUCKDB_TYPE_INTEGER:
      return convert_each<int32_t>(out, vec, n, rows, [&](int32_t v) { out.append_double(v / scale); });
    case DUCKDB_TYPE_BIGINT:
      return convert_each<int64_t>(out, vec, n, rows,
                                   [&](int64_t v) { out.append_double(static_cast<double>(v) / scale); });
    default:
      return convert_each<duckdb_hugeint>(out, vec, n, rows,
                                          [&](duckdb_hugeint h) { out.append_double(hugeint_to_double(h) / scale); });
  }
}

// The vector holds dictionary positions, whose integer width depends on the size of the
// dictionary. A position past its end gives empty text instead of a read out of bounds.
void append_enum(Column& out, duckdb_vector vec, qint64 n, const std::vector<idx_t>* rows,
                 const std::vector<std::string>& dict, duckdb_type internal) {
  auto put = [&](uint64_t k) { out.append_text(k < dict.size() ? std::string_view(dict[k]) : std::string_view()); };
  switch (internal) {
    case DUCKDB_TYPE_UTINYINT:
      return convert_each<uint8_t>(out, vec, n, rows, put);
    case DUCKDB_TYPE_USMALLINT:
      return convert_each<uint16_t>(out, vec, n, rows, put);
    default:
      return convert_each<uint32_t>(out, vec, n, rows, put);
  }
}

}  // namespace

void ChunkReader::append_vector(Column& out, const Src& src, duckdb_vector vec, qint64 n,
                                const std::vector<idx_t>* rows) {
  // The bulk path takes whole vectors only. The timestamp cases up to TIMESTAMP_S and the VARCHAR
  // case below therefore run just for chosen rows, and they have to give the same values as the
  // bulk path.
  if (!rows && append_whole_vector(out, src.type, vec, n)) return;
  switch (src.type) {
    case DUCKDB_TYPE_BOOLEAN:
    case DUCKDB_TYPE_TINYINT:
    case DUCKDB_TYPE_UTINYINT:
      return append_fixed(out, vec, n, rows, 1);
    case DUCKDB_TYPE_SMALLINT:
    case DUCKDB_TYPE_USMALLINT:
      return append_fixed(out, vec, n, rows, 2);
    case DUCKDB_TYPE_INTEGER:
    case DUCKDB_TYPE_UINTEGER:
    case DUCKDB_TYPE_FLOAT:
      return append_fixed(out, vec, n, rows, 4);
    case DUCKDB_TYPE_BIGINT:
    case DUCKDB_TYPE_UBIGINT:
    case DUCKDB_TYPE_DOUBLE:
    case DUCKDB_TYPE_TIMESTAMP_NS:
      return append_fixed(out, vec, n, rows, 8);
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_TZ:
      return convert_each<int64_t>(
          out, vec, n, rows, [&](int64_t us) { out.append_int(frame_time_ns(out.name(), us, 1000, STAMP_INFINITY)); });
    case DUCKDB_TYPE_TIMESTAMP_MS:
      return convert_each<int64_t>(
          out, vec, n, rows, [&](int64_t v) { out.append_int(frame_time_ns(out.name(), v, 1000000, STAMP_INFINITY)); });
    case DUCKDB_TYPE_TIMESTAMP_S:
      return convert_each<int64_t>(out, vec, n, rows, [&](int64_t v) {
        out.append_int(frame_time_ns(out.name(), v, 1000000000, STAMP_INFINITY));
      });
    case DUCKDB_TYPE_DATE:
      // Dates are whole days since 1970 in 32 bits, so day 1 becomes 86400000000000 nanoseconds.
      // They pass their own infinity marker, as the 64-bit one of timestamps does not apply.
      return convert_each<int32_t>(out, vec, n, rows, [&](int32_t d) {
        out.append_int(frame_time_ns(out.name(), d, NS_PER_DAY, DATE_INFINITY));
      });
    case DUCKDB_TYPE_INTERVAL:
      return convert_each<duckdb_interval>(out, vec, n, rows,
                                           [&](duckdb_interval iv) { out.append_int(interval_ns(out.name(), iv)); });
    case DUCKDB_TYPE_HUGEINT:
      // The column is text only when the constructor was asked for exact wide integers.
      if (dtype_is_text(out.dtype())) return append_decimal(out, vec, n, rows, 0, DUCKDB_TYPE_HUGEINT);
      return convert_each<duckdb_hugeint>(out, vec, n, rows,
                                          [&](duckdb_hugeint h) { out.append_double(hugeint_to_double(h)); });
    case DUCKDB_TYPE_UHUGEINT:
      return convert_each<duckdb_uhugeint>(out, vec, n, rows, [&](duckdb_uhugeint h) {
        out.append_double(static_cast<double>(h.upper) * 18446744073709551616.0 + static_cast<double>(h.lower));
      });
    case DUCKDB_TYPE_DECIMAL:
      return append_decimal(out, vec, n, rows, src.decimal_scale, src.decimal_internal);
    case DUCKDB_TYPE_ENUM:
      return append_enum(out, vec, n, rows, src.enum_dict, src.enum_internal);
    case DUCKDB_TYPE_VARCHAR:
      return convert_each<duckdb_string_t>(out, vec, n, rows, [&](duckdb_string_t s) {
        const uint32_t len = s.value.inlined.length;
        const char* p = len <= 12 ? s.value.inlined.inlined : s.value.pointer.ptr;
        out.append_text(std::string_view(p, len));
      });
    default:
      throw Error(QStringLiteral("Unsupported column type in a result"));
  }
}

// Labels and data columns take the same n rows, which keeps them equally long. cols_ and srcs_ are
// filled together in the constructor, so one index serves both.
void ChunkReader::append_chunk(const Chunk& chunk) {
  const qint64 n = chunk.size();
  if (label_src_ >= 0) append_vector(labels_, label_info_, chunk.vector(label_info_.result_col), n, nullptr);
  for (size_t i = 0; i < srcs_.size(); ++i)
    append_vector(cols_[i], srcs_[i], chunk.vector(srcs_[i].result_col), n, nullptr);
}

// Appends to one data column and leaves the labels and the other columns as they are, so columns
// differ in length until the caller has done the same for the rest.
void ChunkReader::append_column(size_t col, const Chunk& chunk) {
  append_vector(cols_.at(col), srcs_[col], chunk.vector(srcs_[col].result_col), chunk.size(), nullptr);
}

// The indices count within this chunk, not within the result. The rows come out in the order
// listed, and an index listed twice gives two rows.
void ChunkReader::append_rows(const Chunk& chunk, const std::vector<idx_t>& rows) {
  const qint64 n = chunk.size();
  if (label_src_ >= 0) append_vector(labels_, label_info_, chunk.vector(label_info_.result_col), n, &rows);
  for (size_t i = 0; i < srcs_.size(); ++i)
    append_vector(cols_[i], srcs_[i], chunk.vector(srcs_[i].result_col), n, &rows);
}

// Moves the columns and labels out, so the reader is spent afterwards. Without a label column the
// frame is built from the data columns alone.
std::shared_ptr<const DataFrame> ChunkReader::to_frame() {
  if (label_src_ >= 0) return DataFrame::from_columns(std::move(cols_), RowIndex::stored(std::move(labels_)));
  return DataFrame::from_columns(std::move(cols_));
}

void ChunkReader::reserve(qint64 n) {
  if (label_src_ >= 0) labels_.reserve(n);
  for (auto& c : cols_) c.reserve(n);
}

// Reads chunks until an empty one marks the end. expected_rows only sizes the buffers beforehand:
// zero or less skips that step, and a wrong guess does not change the rows.
std::shared_ptr<const DataFrame> result_to_frame(QueryResult& result, qint64 expected_rows, const QStringList& names,
                                                 bool wide_integers_exact) {
  ChunkReader reader(result, names, wide_integers_exact);
  if (expected_rows > 0) reader.reserve(expected_rows);
  while (Chunk c = result.fetch_chunk()) reader.append_chunk(c);
  return reader.to_frame();
}

namespace {

// Rows [start, start + n) of a column into an appender chunk's vector; `decimal`, for an exact decimal column
// stored as one.
void fill_vector(duckdb_vector vec, const Column& col, qint64 start, qint64 n, const DecimalType* decimal = nullptr) {
  const DType t = col.dtype();
  // Only this block's validity bytes are looked at: a column's first null may come late.
  const uint8_t* valid = col.validity().empty() ? nullptr : col.validity().data() + start;
  // The frame keeps one validity byte per row with 0 for null, so memchr finds out quickly whether
  // the block has a null at all.
  if (valid && std::memchr(valid, 0, static_cast<size_t>(n))) {
    // A new vector may have no validity mask, so this has to come before the mask is fetched and
    // written.
    duckdb_vector_ensure_validity_writable(vec);
    uint64_t* mask = duckdb_vector_get_validity(vec);
    for (qint64 i = 0; i < n; ++i)
      if (!valid[i]) duckdb_validity_set_row_invalid(mask, static_cast<idx_t>(i));
  } else {
    // Dropping the pointer tells the code below that the block has no nulls.
    valid = nullptr;
  }
  if (decimal) return fill_decimals(duckdb_vector_get_data(vec), *decimal, col, start, n, valid);
  if (dtype_is_text(t)) {
    const char* bytes = col.text_bytes().data();
    // Row i spans offs[i] to offs[i + 1], so a block of n rows reads n + 1 offsets.
    const qint64* offs = col.text_offsets().data() + start;
    for (qint64 i = 0; i < n; ++i) {
      if (valid && !valid[i]) continue;
      duckdb_vector_assign_string_element_len(vec, static_cast<idx_t>(i), bytes + offs[i],
                                              static_cast<idx_t>(offs[i + 1] - offs[i]));
    }
    return;
  }
  if (t == DType::TIMEDELTA) {
    auto* out = static_cast<duckdb_interval*>(duckdb_vector_get_data(vec));
    for (qint64 i = 0; i < n; ++i) {
      const qint64 ns = col.int_at(start + i);
      // The whole length goes into the microseconds, leaving months and days at 0, so no 30-day
      // month comes into it. Digits below a microsecond are dropped: 1500 nanoseconds are stored
      // as 1.
      out[i] = duckdb_interval{0, 0, ns / 1000};
    }
    return;
  }
  if (t == DType::DATETIME && col.date_only()) {
    auto* out = static_cast<int32_t*>(duckdb_vector_get_data(vec));
    for (qint64 i = 0; i < n; ++i) {
      const qint64 ns = col.int_at(start + i);
      // Rounds down to the day. One nanosecond before 1970 divides to 0, and the negative
      // remainder takes off one, giving day -1, which is 1969-12-31.
      out[i] = static_cast<int32_t>(ns / NS_PER_DAY - (ns % NS_PER_DAY < 0 ? 1 : 0));
    }
    return;
  }
  if (t == DType::DATETIME && !col.tz().isEmpty()) {
    auto* out = static_cast<int64_t*>(duckdb_vector_get_data(vec));
    for (qint64 i = 0; i < n; ++i) out[i] = col.int_at(start + i) / 1000;
    return;
  }
  const int w = dtype_width(t);
  // The remaining types have the same layout in the frame and in the engine, so the block is
  // copied whole. Slots of nulls are copied too, but the mask set above hides them.
  std::memcpy(duckdb_vector_get_data(vec), col.raw_data() + start * w, static_cast<size_t>(n * w));
}

// The caller owns the returned type and has to destroy it; append_frame_as_table does so once the
// appending is over.
duckdb_logical_type logical_type_for(DType t, const QString& tz, bool date_only) {
  switch (t) {
    case DType::INT8:
      return duckdb_create_logical_type(DUCKDB_TYPE_TINYINT);
    case DType::INT16:
      return duckdb_create_logical_type(DUCKDB_TYPE_SMALLINT);
    case DType::INT32:
      return duckdb_create_logical_type(DUCKDB_TYPE_INTEGER);
    case DType::INT64:
      return duckdb_create_logical_type(DUCKDB_TYPE_BIGINT);
    case DType::UINT8:
      return duckdb_create_logical_type(DUCKDB_TYPE_UTINYINT);
    case DType::UINT16:
      return duckdb_create_logical_type(DUCKDB_TYPE_USMALLINT);
    case DType::UINT32:
      return duckdb_create_logical_type(DUCKDB_TYPE_UINTEGER);
    case DType::UINT64:
      return duckdb_create_logical_type(DUCKDB_TYPE_UBIGINT);
    case DType::FLOAT32:
      return duckdb_create_logical_type(DUCKDB_TYPE_FLOAT);
    case DType::FLOAT64:
      return duckdb_create_logical_type(DUCKDB_TYPE_DOUBLE);
    case DType::BOOL:
      return duckdb_create_logical_type(DUCKDB_TYPE_BOOLEAN);
    case DType::DATETIME:
      if (date_only) return duckdb_create_logical_type(DUCKDB_TYPE_DATE);
      return duckdb_create_logical_type(tz.isEmpty() ? DUCKDB_TYPE_TIMESTAMP_NS : DUCKDB_TYPE_TIMESTAMP_TZ);
    case DType::TIMEDELTA:
      return duckdb_create_logical_type(DUCKDB_TYPE_INTERVAL);
    default:
      return duckdb_create_logical_type(DUCKDB_TYPE_VARCHAR);
  }
}

}  // namespace

namespace {

// What the appenders copy from, in the table's column order.
struct AppendSource {
  // Covers the hidden columns as well: the label type first, then the position type if there is
  // one, then one per entry of cols. `decimals` runs parallel to cols, without the hidden ones.
  std::vector<duckdb_logical_type> types;
  const Column* labels = nullptr;  // nullptr: labels 0..n-1
  bool with_positions = true;
  std::vector<const Column*> cols;
  std::vector<std::optional<DecimalType>> decimals;  // per column: stored as this DECIMAL from its texts
};

// Appends rows [begin, end) of the source through an appender on `con`; the engine's message when it fails.
QString append_rows(duckdb_connection con, const QByteArray& table, const AppendSource& src, qint64 begin, qint64 end) {
  // Runs on worker threads in a parallel append, so it only reads the shared source and returns
  // its error as text instead of throwing.
  duckdb_appender app = nullptr;
  QString err;
  if (duckdb_appender_create(con, nullptr, table.constData(), &app) != DuckDBSuccess) {
    err = QString::fromUtf8(duckdb_appender_error(app));
  } else {
    // A data chunk holds at most one vector's worth of rows, so the range is cut into blocks of
    // that size, with a shorter one at the end.
    const qint64 cap = static_cast<qint64>(duckdb_vector_size());
    const idx_t first_col = src.with_positions ? 2 : 1;
    for (qint64 start = begin; start < end && err.isEmpty(); start += cap) {
      const qint64 m = std::min(cap, end - start);
      duckdb_data_chunk chunk =
          duckdb_create_data_chunk(const_cast<duckdb_logical_type*>(src.types.data()), src.types.size());
      // Numbers rows by their place in the whole frame, not in the part: a part that begins at row
      // 122880 writes 122880 first.
      auto number = [&](idx_t v) {
        auto* out = static_cast<int64_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, v)));
        for (qint64 i = 0; i < m; ++i) out[i] = start + i;
      };
      if (src.labels)
        fill_vector(duckdb_data_chunk_get_vector(chunk, 0), *src.labels, start, m);
      else
        number(0);
      if (src.with_positions) number(1);
      for (size_t c = 0; c < src.cols.size(); ++c)
        fill_vector(duckdb_data_chunk_get_vector(chunk, first_col + c), *src.cols[c], start, m,
                    src.decimals[c] ? &*src.decimals[c] : nullptr);
      duckdb_data_chunk_set_size(chunk, static_cast<idx_t>(m));
      if (duckdb_append_data_chunk(app, chunk) != DuckDBSuccess) err = QString::fromUtf8(duckdb_appender_error(app));
      duckdb_destroy_data_chunk(&chunk);
    }
    // Closing flushes the rows still buffered, so an error may show up only here. After an earlier
    // failure the appender is just destroyed, which keeps the first message.
    if (err.isEmpty() && duckdb_appender_close(app) != DuckDBSuccess)
      err = QString::fromUtf8(duckdb_appender_error(app));
  }
  if (app) duckdb_appender_destroy(&app);
  return err;
}

// The engine keeps rows in groups of this many; each part of a parallel append holds whole groups.
constexpr qint64 kRowGroupRows = 122880;

// Appends the rows in parts, each through its own connection in a transaction of its own, in parallel. The
// transactions commit in the parts' order: each commit adds its rows after those of the commits before, so the
// table holds the rows in the frame's order.
QString append_in_parts(DbConnection& con, const QByteArray& table, const AppendSource& src, qint64 n, int parts) {
  // Both divisions round up. With 300000 rows and 2 parts there are 3 groups, so step is 2 groups
  // or 245760 rows, and the bounds are 0, 245760 and 300000. Rounding can give fewer parts than
  // asked for: 5 groups in 4 parts make steps of 2 groups and so 3 parts.
  const qint64 groups = (n + kRowGroupRows - 1) / kRowGroupRows;
  const qint64 step = (groups + parts - 1) / parts * kRowGroupRows;
  std::vector<std::unique_ptr<DbConnection>> cons;
  std::vector<qint64> bounds;
  for (qint64 b = 0; b < n; b += step) bounds.push_back(b);
  bounds.push_back(n);
  QString err;
  try {
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      // Each part needs a connection of its own, since the parts append at the same time. These
      // connections see committed data only, so the table has to be committed before this point.
      cons.push_back(std::make_unique<DbConnection>(con.database()));
      cons.back()->execute(QStringLiteral("BEGIN TRANSACTION"));
    }
  } catch (const Error& e) {
    err = e.message();
  }
  if (err.isEmpty()) {
    std::vector<std::future<QString>> jobs;
    try {
      for (size_t k = 0; k < cons.size(); ++k) {
        duckdb_connection c = cons[k]->raw();
        const qint64 b = bounds[k], e = bounds[k + 1];
        jobs.push_back(
            std::async(std::launch::async, [c, &table, &src, b, e] { return append_rows(c, table, src, b, e); }));
      }
    } catch (const std::exception& e) {
      err = QString::fromUtf8(e.what());  // no thread for a part: the ones started are waited for below
    }
    // Waits for all parts, even after one has failed, because the jobs refer to `table` and `src`
    // and use connections that are finished below. The first error in part order is kept.
    for (auto& j : jobs) {
      const QString e = j.get();
      if (err.isEmpty()) err = e;
    }
  }
  for (auto& c : cons) {
    try {
      // A failed commit sets err, so the parts after it are rolled back. Parts committed before it
      // stay in the table, which is why the caller drops the table on an error. A rollback that
      // fails changes nothing, as err is already set.
      c->execute(err.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } catch (const Error& e) {
      if (err.isEmpty()) err = e.message();
    }
  }
  return err;
}

}  // namespace

// Returns one entry per data column: the SQL decimal type it was stored as, or an empty string
// when it was stored by its dtype. On failure the new table is dropped and Error is thrown.
QStringList append_frame_as_table(DbConnection& con, const QString& table, const DataFrame& frame, bool with_positions,
                                  const QHash<QString, QString>& decimal_sources) {
  const bool text_labels = frame.index().is_text();
  QStringList defs{
      QStringLiteral("%1 %2").arg(LABEL_COL, text_labels ? QStringLiteral("VARCHAR") : QStringLiteral("BIGINT"))};
  if (with_positions) defs << QStringLiteral("%1 BIGINT").arg(POS_COL);
  const int ncols = frame.column_count();
  // Exact decimals go in as numbers, each text read without rounding.
  AppendSource src;
  QStringList decimals;
  for (int c = 0; c < ncols; ++c) {
    // A column of exact decimals may still give no type here; it is then stored under its dtype
    // like any other column.
    src.decimals.push_back(frame.column_exact_decimal(c)
                               ? decimal_type_for(frame.column(c), decimal_sources.value(frame.column_name(c)))
                               : std::nullopt);
    decimals << (src.decimals.back() ? src.decimals.back()->sql() : QString());
    defs << QStringLiteral("%1 %2").arg(quote_identifier(frame.column_name(c)),
                                        src.decimals.back()
                                            ? decimals.back()
                                            : sql_type(frame.dtype(c), frame.column_tz(c), frame.column_date_only(c)));
  }
  // Runs before any logical type is created and outside the try below, so a failure here leaves
  // nothing to release or drop.
  con.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote_identifier(table), defs.join(QStringLiteral(", "))));

  src.with_positions = with_positions;
  // From here on the types are added in the same order as the definitions above: label, position,
  // data columns. The appender matches them by position, not by name.
  src.types.push_back(duckdb_create_logical_type(text_labels ? DUCKDB_TYPE_VARCHAR : DUCKDB_TYPE_BIGINT));
  if (with_positions) src.types.push_back(duckdb_create_logical_type(DUCKDB_TYPE_BIGINT));
  for (int c = 0; c < ncols; ++c)
    src.types.push_back(src.decimals[size_t(c)]
                            ? duckdb_create_decimal_type(static_cast<uint8_t>(src.decimals[size_t(c)]->width),
                                                         static_cast<uint8_t>(src.decimals[size_t(c)]->scale))
                            : logical_type_for(frame.dtype(c), frame.column_tz(c), frame.column_date_only(c)));

  const qint64 n = frame.row_count();
  QString err;
  try {
    // Columns are read once (engine-backed frames fetch them whole). Stored labels go in as they are, labels
    // 0..n-1 are numbered per block; only labels read on demand are gathered first.
    for (int c = 0; c < ncols; ++c) src.cols.push_back(&frame.column(c));
    const RowIndex& ix = frame.index();
    // Declared outside the branch because src.labels may point at it until the append has
    // finished.
    Column gathered;
    // A RANGE index leaves src.labels null, and append_rows then numbers the rows itself.
    if (ix.kind() != RowIndex::Kind::RANGE) {
      src.labels = ix.labels();
      // Stored labels can be used directly only if their dtype matches the label column just
      // created, since fill_vector copies raw values without converting them.
      if (!src.labels || src.labels->dtype() != (text_labels ? DType::OBJECT : DType::INT64)) {
        gathered = Column(QString(), text_labels ? DType::OBJECT : DType::INT64);
        gathered.reserve(n);
        for (qint64 i = 0; i < n; ++i) gathered.append_variant(frame.row_label(i));
        src.labels = &gathered;
      }
    }
    const int threads = static_cast<int>(con.query_int(QStringLiteral("SELECT current_setting('threads')")));
    // One part per row group, up to the engine's thread count: 300000 rows with 8 threads give 3
    // parts. An empty frame still gives 1, for which append_rows opens and closes an appender
    // without rows. The inner max keeps the upper bound from falling below the lower one, which
    // clamp does not allow.
    const int parts =
        static_cast<int>(std::clamp<qint64>((n + kRowGroupRows - 1) / kRowGroupRows, 1, std::max(1, threads)));
    // The appender takes the bare table name, unlike the SQL statements, which need it quoted.
    err = parts > 1 ? append_in_parts(con, table.toUtf8(), src, n, parts)
                    : append_rows(con.raw(), table.toUtf8(), src, 0, n);
  } catch (const Error& e) {
    err = e.message();
  }
  for (auto& t : src.types) duckdb_destroy_logical_type(&t);
  if (!err.isEmpty()) {
    try {
      // The drop is best effort: if it fails too, its error is swallowed so that the one that
      // caused it is reported.
      con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(table)));
    } catch (...) {
    }
    throw Error(QStringLiteral("Could not copy the frame into the data engine: %1").arg(err));
  }
  return decimals;
}

}  // namespace tavrixcore::engine

namespace tavrixcore::engine {

// Asks the engine for the query's column names and types, then wraps the query so that each column
// passes through canonical_expr. `names`, when given, receives the column names in order and may
// be partly filled if an exception is thrown.
QString canonical_select(DbConnection& con, const QString& from_sql, QStringList* names) {
  StatementColumns probe = con.columns_of(QStringLiteral("SELECT * FROM (%1)").arg(from_sql));
  QStringList parts;
  const int n = probe.column_count();
  for (int c = 0; c < n; ++c) {
    const QString name = probe.column_name(c);
    // ChunkReader recognises the label and position columns by name, so a data column with the
    // reserved prefix could be mistaken for one of them.
    if (name.startsWith(HIDDEN_PREFIX))
      throw InvalidInputError(QStringLiteral("Column names beginning with __tvx_ are reserved"));
    const QString q = quote_identifier(name);
    duckdb_logical_type lt = probe.column_logical_type(c);
    const duckdb_type t = duckdb_get_type_id(lt);
    const bool exact = t == DUCKDB_TYPE_DECIMAL && decimal_as_text(duckdb_decimal_width(lt));
    duckdb_destroy_logical_type(&lt);
    // The alias restores the column's own name, which a cast would otherwise replace with the text
    // of the expression.
    parts << QStringLiteral("%1 AS %2").arg(canonical_expr(q, t, exact), q);
    if (names) names->append(name);
  }
  if (parts.isEmpty()) throw InvalidInputError(QStringLiteral("The data has no columns"));
  return QStringLiteral("SELECT %1 FROM (%2)").arg(parts.join(QStringLiteral(", ")), from_sql);
}

}  // namespace tavrixcore::engine
