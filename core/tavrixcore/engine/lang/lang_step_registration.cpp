#include "tavrixcore/engine/lang/lang_step_registration.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/lang/step_sql.h"
#include "tavrixcore/engine/step_compiler.h"

namespace tavrixcore::engine::lang {

namespace {

// A template, so that the branch for the registry's other form is never compiled.
template <typename Out>
Out to_compiled_step(const CompiledSql& q) {
  Out out;
  out.params = q.params;
  if constexpr (requires(Out s) { s.renumber; }) {
    out.sql = q.sql;
    out.renumber = q.renumber;
    out.new_labels = q.new_labels;
    out.view = q.view;
    out.in_order = !q.renumber;
  } else {
    // a runner without renumbering: number the ordered rows as they stream
    out.sql = q.renumber ? QStringLiteral(
                               "SELECT %2, CAST(row_number() OVER () - 1 AS BIGINT) AS \"__tvx_pos\", "
                               "* EXCLUDE (\"__tvx_label\", \"__tvx_pos\") FROM (%1)")
                               .arg(q.sql, q.new_labels ? QStringLiteral("CAST(row_number() OVER () - 1 AS BIGINT) "
                                                                         "AS \"__tvx_label\"")
                                                        : QStringLiteral("\"__tvx_label\""))
                         : q.sql;
    out.in_order = true;
  }
  return out;
}

// Sort keys read NaN as missing through an expression, which makes a sort markedly slower; a float column
// without NaN (one scan, kept per table) is sorted as it is. Elsewhere the expression costs little.
StepTable step_table(StepInput& in, const Step& step) {
  StepTable t = StepQueries::table_of(in.prev);
  if (step.step_type != StepType::SORT) return t;
  for (const QString& key : step.step_params.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList()) {
    const int i = find_column(t.columns, key);
    if (i >= 0 && t.columns[i].is_float()) return StepQueries::table_of(in.prev, in.con);
  }
  return t;
}

}  // namespace

bool LangStepRegistration::register_all() {
  // JOIN is left to the engine, which knows where the right data lives.
  for (const StepType type : StepType_all()) {
    if (!StepSql::compiles(type) || type == StepType::JOIN) continue;
    engine::StepCompiler::register_compiler(type, [](StepInput& in, const Step& step) {
      return to_compiled_step<CompiledStep>(
          StepSql::compile(step, step_table(in, step), StepQueries::probe_on(in.con)));
    });
  }
  return true;
}

namespace {
const bool registered = LangStepRegistration::register_all();
}

}  // namespace tavrixcore::engine::lang
