/*
 * Describes columns to the language layer by their DuckDB type text. lang_columns writes that text
 * from the engine's column metadata, and the ColumnMeta methods read it back to tell floats, texts
 * and exact decimals apart, so the spellings on both sides must agree.
 */
#include "tavrixcore/engine/lang/column_meta.h"

#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine::lang {

bool ColumnMeta::is_float() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "FLOAT" || t == "DOUBLE" || t == "REAL";
}

bool ColumnMeta::is_varchar() const {
  const QString t = sql_type.trimmed().toUpper();
  return t == "VARCHAR" || t.startsWith("VARCHAR(");
}

namespace {

struct WidthScale {
  int width = 0;
  // Not 0, since DECIMAL(10,0) is exact with scale 0.
  int scale = -1;
};

// The width and scale of a "DECIMAL(p,s)" text (any case, spaces around its parts); none for another type.
// Read by hand: it is asked of every column a step compiles.
WidthScale decimal_type(const QString& sql_type) {
  const QString t = sql_type.trimmed();
  qsizetype i = 0;
  const auto spaces = [&] {
    while (i < t.size() && t[i].isSpace()) ++i;
  };
  const auto digits = [&](int& out) {
    const qsizetype from = i;
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ++i;
    out = QStringView(t).mid(from, i - from).toInt();  // 0 where too long
    return i > from;
  };
  // Steps past the character even when it differs; that does no harm, as decimal_type gives up on
  // the first mismatch.
  const auto next = [&](char c) {
    spaces();
    return i < t.size() && t[i++] == QLatin1Char(c);
  };
  WidthScale out;
  if (!t.startsWith(QLatin1String("DECIMAL"), Qt::CaseInsensitive)) return out;
  i = 7;
  // Kept apart from out, so a text that fails halfway returns the defaults and not a width without
  // its scale.
  int width = 0, scale = 0;
  if (!next('(')) return out;
  spaces();
  if (!digits(width) || !next(',')) return out;
  spaces();
  // The text must end at the bracket: "DECIMAL(10,2)[]" is a list and no decimal.
  if (!digits(scale) || !next(')') || i != t.size()) return out;
  return {width, scale};
}

}  // namespace

int ColumnMeta::exact_scale() const { return decimal_type(sql_type).scale; }

int ColumnMeta::exact_width() const { return decimal_type(sql_type).width; }

ColumnMetaList lang_columns(const std::vector<engine::ColumnMeta>& columns) {
  ColumnMetaList out;
  for (const auto& c : columns) {
    QString t;
    switch (c.dtype) {
      case DType::INT8:
        t = "TINYINT";
        break;
      case DType::INT16:
        t = "SMALLINT";
        break;
      case DType::INT32:
        t = "INTEGER";
        break;
      case DType::INT64:
        t = "BIGINT";
        break;
      case DType::UINT8:
        t = "UTINYINT";
        break;
      case DType::UINT16:
        t = "USMALLINT";
        break;
      case DType::UINT32:
        t = "UINTEGER";
        break;
      case DType::UINT64:
        t = "UBIGINT";
        break;
      case DType::FLOAT32:
        t = "FLOAT";
        break;
      case DType::FLOAT64:
        t = "DOUBLE";
        break;
      case DType::BOOL:
        t = "BOOLEAN";
        break;
      case DType::DATETIME:
        // date_only is tested first, so a date column is a DATE whatever its time zone says.
        t = c.date_only ? "DATE" : c.tz.isEmpty() ? "TIMESTAMP" : "TIMESTAMP WITH TIME ZONE";
        break;
      case DType::TIMEDELTA:
        t = "INTERVAL";
        break;
      case DType::CATEGORY:
        t = "ENUM";
        break;
      case DType::OBJECT:
        // The decimal's own text is passed on whole, since exact_width and exact_scale read their
        // numbers from it.
        t = !c.decimal.isEmpty() ? c.decimal : c.varchar ? "VARCHAR" : "OBJECT";
        break;  // else a nested type shown as text: read through a cast
    }
    // nan_free and data_width keep their defaults, so a float column counts as possibly holding
    // NaN and a decimal as having no measured width until a caller sets them.
    ColumnMeta m{c.name, t};
    m.origin = c.origin;
    out.append(m);
  }
  return out;
}

// Letter case counts, and the first of equal names wins.
int find_column(const ColumnMetaList& columns, const QString& name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return i;
  return -1;
}

}  // namespace tavrixcore::engine::lang
