#pragma once

#include <QString>

namespace tavrixcore {

// Column types of a DataFrame; text names follow the pandas spelling ("int64", "datetime64[ns]").
enum class DType : int {
  INT8,
  INT16,
  INT32,
  INT64,
  UINT8,
  UINT16,
  UINT32,
  UINT64,
  FLOAT32,
  FLOAT64,
  BOOL,
  OBJECT,
  DATETIME,
  TIMEDELTA,
  CATEGORY
};

// "int64", "float64", "bool", "object", "category", "datetime64[ns]" or "datetime64[ns, <tz>]", "timedelta64[ns]".
QString dtype_name(DType t, const QString& tz = {});
// The value type name of an exact decimal column (dtype OBJECT holding its digits) where names say what a column
// computes as (DataFrame::value_type_names); never a dtype name.
inline constexpr QLatin1StringView DECIMAL_TYPE_NAME{"decimal"};
// Inverse of dtype_name (a datetime with a zone gives its zone in *tz); throws InvalidInputError.
DType dtype_from_name(const QString& name, QString* tz = nullptr);
bool dtype_is_integer(DType t);
bool dtype_is_unsigned(DType t);
bool dtype_is_float(DType t);
bool dtype_is_numeric(DType t);  // integers and floats, not bool
bool dtype_is_text(DType t);     // OBJECT and CATEGORY
// Bytes per value of a fixed-width type; 0 for text types.
int dtype_width(DType t);

}  // namespace tavrixcore
