#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "tavrixcore/engine/lang/lang_type.h"

namespace tavrixcore::engine {
struct ColumnMeta;
}

namespace tavrixcore::engine::lang {

// One visible column of a worksheet table: its name and DuckDB type text (hidden __tvx_ columns excluded).
struct ColumnMeta {
  QString name;
  QString sql_type;
  // A FLOAT or DOUBLE column known to hold no NaN (its table was scanned): read as it is.
  bool nan_free = false;
  // > 0: every value of this exact decimal column fits DECIMAL(data_width, scale) (its values were read), which may be
  // narrower than its type.
  int data_width = 0;
  // The engine type a text column stands for (engine::ColumnMeta::origin: "BLOB", "TIME", ...); "" for others.
  QString origin;

  LangType lang_type() const { return lang_type_of_sql(sql_type); }
  // FLOAT and DOUBLE hold NaN, which the languages treat as missing.
  bool is_float() const;
  bool may_hold_nan() const { return is_float() && !nan_free; }
  bool is_varchar() const;
  // The scale of an exact DECIMAL(p,s) column; -1 for any other type.
  int exact_scale() const;
  // Its width p; 0 for any other type.
  int exact_width() const;
};

using ColumnMetaList = QList<ColumnMeta>;
// The columns of one step's result as its worksheet stored them; none where they are not known.
using StepColumns = std::optional<ColumnMetaList>;

// The language view of an engine table's columns (DType-based metadata of TableHandle).
ColumnMetaList lang_columns(const std::vector<engine::ColumnMeta>& columns);

// Index of the column named exactly `name`, -1 when absent.
int find_column(const ColumnMetaList& columns, const QString& name);

}  // namespace tavrixcore::engine::lang
