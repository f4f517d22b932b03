#pragma once

#include <QString>
#include <QStringList>

#include "tavrixcore/engine/lang/lang_type.h"

namespace tavrixcore::engine::lang {

// Aggregation codes shared by GROUP_BY, TIME_SAMPLE and pivots ("mean", "sum", ..., "mad").
class Aggregation {
 public:
  static const QStringList& codes();
  static bool is_known(const QString& code);
  // Throws InvalidInputError for an unknown code or a numeric code on a non-numeric column.
  static void check(const QString& code, LangType type, const QString& column);
  // The aggregate over the per-row SQL `x` (NaN already null). For "mad", `x` must be the per-row
  // absolute deviation from the group mean (see mad_deviation), because DuckDB's mad is the median one.
  static QString sql(const QString& code, const QString& x, LangType type);
  // Per-row |x - mean of its group| for "mad": a window over the group keys ("" = one group).
  static QString mad_deviation(const QString& x, LangType type, const QString& partition_by);
  // What an empty time bucket shows: "0" for count and sum, "1" for prod, "NULL" otherwise.
  static QString empty_value(const QString& code);
  // The result's language type.
  static LangType result_type(const QString& code, LangType type);
  // Quick-pivot method text ("Average", "Sum", ...) to its code, by case-insensitive prefix.
  static QString from_quick_pivot(const QString& text);
};

}  // namespace tavrixcore::engine::lang
