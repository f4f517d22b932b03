#pragma once

#include <QString>
#include <optional>

#include "tavrixcore/frame/dtype.h"

namespace tavrixcore {

class Column;
class DataFrame;
namespace engine {
struct ColumnMeta;
}  // namespace engine

// What a column's values compute as: the one place that says whether a column is a number or text. An exact
// decimal is a number kind of its own: its values are stored as their digits (dtype OBJECT with the exact flag,
// the dtype name worksheet files, frame files and the wire carry unchanged) and compute exactly; `precision` and
// `scale` are its DECIMAL(p,s) where known (0 and -1 where not). Consumers that need only a figure for the eye (a
// chart, a histogram, a statistic, a model input) read it as doubles (Column::double_at gives the double nearest
// its digits); those that change values keep its digits.
struct ValueType {
  DType dtype = DType::OBJECT;
  bool decimal = false;
  int precision = 0;
  int scale = -1;

  static ValueType exact_decimal(int precision = 0, int scale = -1) { return {DType::OBJECT, true, precision, scale}; }
  // From a value type name (DataFrame::value_type_names: a dtype name, or DECIMAL_TYPE_NAME); an unknown name is
  // text.
  static ValueType of_name(const QString& name);
  // The same, none for a name of no value type ("Float64", pandas' nullable kinds, among them).
  static std::optional<ValueType> of_known_name(const QString& name);
  bool is_number() const { return decimal || dtype_is_numeric(dtype); }  // not bool
  bool is_integer() const { return !decimal && dtype_is_integer(dtype); }
  bool is_float() const { return !decimal && dtype_is_float(dtype); }
  bool is_text() const { return !decimal && dtype_is_text(dtype); }  // category among them
  bool is_bool() const { return !decimal && dtype == DType::BOOL; }
  // Dates and timestamps, with a zone or without.
  bool is_date() const { return !decimal && dtype == DType::DATETIME; }
  bool is_duration() const { return !decimal && dtype == DType::TIMEDELTA; }
  // DECIMAL_TYPE_NAME or the dtype name.
  QString name(const QString& tz = {}) const;
  // For the eye: name(), an exact decimal with its digits where known ("decimal(20,2)").
  QString label(const QString& tz = {}) const;
};

ValueType value_type_of(const Column& column);
// Of column `col` (its precision and scale from the engine table of an engine-backed frame).
ValueType value_type_of(const DataFrame& df, int col);
ValueType value_type_of(const engine::ColumnMeta& meta);
// Value type names (DataFrame::value_type_names) of a number (integers, floats, exact decimals) or of text.
bool value_type_is_number(const QString& value_type_name);
bool value_type_is_text(const QString& value_type_name);
bool value_type_is_bool(const QString& value_type_name);
bool value_type_is_date(const QString& value_type_name);

}  // namespace tavrixcore
