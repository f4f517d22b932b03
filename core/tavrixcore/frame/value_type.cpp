/*
 * Resolves value type names to value types and back, with exact decimals as a kind beside the
 * dtypes. A decimal's dtype is OBJECT, so the decimal flag is looked at before the dtype when a
 * name is written. The yes/no helpers at the end parse a name and ask the result, so an unknown
 * name counts as text.
 */
#include "tavrixcore/frame/value_type.h"

#include <algorithm>

#include "tavrixcore/frame/column.h"

namespace tavrixcore {

namespace {

// A type missing here would be unknown to of_known_name, even though dtype_name spells it.
constexpr DType all_dtypes[] = {DType::INT8,   DType::INT16,  DType::INT32,    DType::INT64,     DType::UINT8,
                                DType::UINT16, DType::UINT32, DType::UINT64,   DType::FLOAT32,   DType::FLOAT64,
                                DType::BOOL,   DType::OBJECT, DType::DATETIME, DType::TIMEDELTA, DType::CATEGORY};

}  // namespace

ValueType ValueType::of_name(const QString& name) { return of_known_name(name).value_or(ValueType{}); }

std::optional<ValueType> ValueType::of_known_name(const QString& name) {
  if (name == DECIMAL_TYPE_NAME) return exact_decimal();
  // Matches with or without a zone; the zone itself is dropped, as a ValueType has no place for
  // it.
  if (name.startsWith(QLatin1String("datetime64[ns"))) return ValueType{DType::DATETIME};
  for (DType t : all_dtypes)
    if (dtype_name(t) == name) return ValueType{t};
  return std::nullopt;
}

QString ValueType::name(const QString& tz) const {
  return decimal ? QString(DECIMAL_TYPE_NAME) : dtype_name(dtype, tz);
}

QString ValueType::label(const QString& tz) const {
  if (!decimal || precision <= 0) return name(tz);
  // An unknown scale of -1 shows as 0: precision 20 gives "decimal(20,0)".
  return QStringLiteral("%1(%2,%3)").arg(DECIMAL_TYPE_NAME).arg(precision).arg(std::max(scale, 0));
}

ValueType value_type_of(const Column& column) {
  // The precision is passed as 0, unknown, so label() shows such a column as plain "decimal" even
  // when its scale is set.
  return column.exact_decimal() ? ValueType::exact_decimal(0, column.decimal_scale()) : ValueType{column.dtype()};
}

bool value_type_is_number(const QString& value_type_name) { return ValueType::of_name(value_type_name).is_number(); }
bool value_type_is_text(const QString& value_type_name) { return ValueType::of_name(value_type_name).is_text(); }
bool value_type_is_bool(const QString& value_type_name) { return ValueType::of_name(value_type_name).is_bool(); }
bool value_type_is_date(const QString& value_type_name) { return ValueType::of_name(value_type_name).is_date(); }

}  // namespace tavrixcore
