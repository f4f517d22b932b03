#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "tavrixcore/engine/lang/lang_type.h"

namespace tavrixcore::engine::lang {

// One compiled sub-expression: DuckDB SQL text (parameters live in the compiler's SqlParams) and its type.
struct CompiledExpr {
  QString sql;
  LangType type = LangType::Any;
  bool nonnull = false;     // a Boolean that is never null (comparisons), so no coalesce is needed
  bool has_window = false;  // contains a window (column) function
  QVariant constant;        // value of a literal (number, text, bool); invalid otherwise
  bool is_blank = false;    // the BLANK keyword
  QString column;           // set when the expression is exactly one column reference
  int exact_width = 0;      // > 0: an exact DECIMAL(exact_width, exact_scale) value
  int exact_scale = 0;
  int sql_width = 0;    // > 0: the width of the DECIMAL type the SQL itself has (an exact column's or result's)
  QString number_text;  // a number literal's own text ("-0.01"), so that it can be read exactly
  // A double that may hold NaN: a value of its own, apart from missing (comparisons with it are false, != true).
  bool may_nan = false;
};

// What compiling a whole expression found beside its SQL.
struct CompileInfo {
  QStringList notes;  // for the user: places where exact decimals were computed in doubles
  // Exact decimal columns whose values, read, might narrow a result that is too wide for 38 digits by type alone:
  // compile again with their ColumnMeta::data_width set.
  QStringList widen_by_data;
  // A sum of exact decimals kept in 38 digits although its carry might need a 39th: where the values do overflow,
  // compile again with edge_in_doubles.
  bool at_edge = false;

  // Given to the compiler, kept in what it returns: the table's row count where known (the digits a column's sum
  // needs beyond its values'), and whether sums at the 38-digit edge are taken in doubles.
  qint64 rows = -1;
  bool edge_in_doubles = false;
};

}  // namespace tavrixcore::engine::lang
