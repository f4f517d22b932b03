#pragma once

#include <functional>
#include <map>

#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine::lang {

// Compiles a recorded step into the SELECT of the next table version (see StepQueries). Step types
// that do not run as one query here (LOAD, SAVE, RUN_CODE, RUN_SQL, RUN_SNIPPET, worker-only and model
// steps) throw NotSupportedError; JOIN needs the right data as a table (right_table).
class StepSql {
 public:
  using RightTableFn = std::function<StepTable(const Step& step)>;
  using Compile = CompiledSql (*)(const Step& step, const StepTable& in, const ProbeFn& probe,
                                  const RightTableFn& right_table);

  static CompiledSql compile(const Step& step, const StepTable& in, const ProbeFn& probe,
                             const RightTableFn& right_table = {});
  // True for the step types compile() handles.
  static bool compiles(StepType type);
  // Each of those types with its compiler (the engine's step compilers register these).
  static const std::map<StepType, Compile>& compilers();
};

}  // namespace tavrixcore::engine::lang
