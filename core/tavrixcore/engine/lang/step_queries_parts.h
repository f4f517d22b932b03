#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/engine/lang/step_queries.h"

// Helpers shared by the step compilers of StepQueries (step_queries*.cpp); not for other callers.
namespace tavrixcore::engine::lang::step_parts {

extern const QString LABEL;
extern const QString POS;

[[noreturn]] void bad(const QString& msg);
const ColumnMeta& need(const StepTable& in, const QString& name);
QStringList quoted_columns(const StepTable& in);

// Rows keep their identity: labels kept, positions renumbered in the given order (default: as they are).
// A table's rows are stored in __tvx_pos order, so keeping that order needs no sort unless the select list
// or condition could reorder them.
QString keep_rows(const StepTable& in, const QStringList& select_list, const QString& where = {},
                  const QString& order = {});
CompiledSql renumbered(CompiledSql q);
// New rows numbered 0..n-1: `inner` yields the output columns, in the order of `order_by` (an ORDER BY list over
// them). The writer numbers the ordered rows (labels too), so the result is marked renumber and new_labels.
CompiledSql new_rows(const QString& inner, const QStringList& out_columns, const QString& order_by);

// Column names as DuckDB compares them: without regard to case.
class NameSet {
 public:
  bool contains(const QString& name) const { return names_.contains(name.toLower()); }
  void insert(const QString& name) { names_.insert(name.toLower()); }

 private:
  QSet<QString> names_;
};

// A new column name that clashes gets ".1", ".2", ...; an empty one (a value of empty text) is "(blank)".
QString unique_name(const QString& wanted_name, NameSet& taken);
NameSet names_of(const StepTable& in);

QString probe_one(const ProbeFn& probe, const CompiledSql& q);
QStringList probe_one_row(const ProbeFn& probe, const CompiledSql& q);

std::optional<bool> bool_text(const QString& text);
// SQL for a Boolean from text, null when the text is none of the accepted words.
QString bool_from_text_sql(const QString& x);
QString strict_int_from_text_sql(const QString& x);
QString lang_type_sql(LangType t);
// A "Date Time" value (ISO text) for column `c`: a DATE column keeps a date where the value is midnight.
QString datetime_value(SqlParams& params, const ColumnMeta& c, const QString& iso);

}  // namespace tavrixcore::engine::lang::step_parts
