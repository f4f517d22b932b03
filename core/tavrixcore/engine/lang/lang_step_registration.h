#pragma once

namespace tavrixcore::engine::lang {

// Puts the language step builders (StepSql) into the engine's step compiler registry, above its built-in
// compilers. Runs once when the library loads; calling it again is harmless.
class LangStepRegistration {
 public:
  static bool register_all();
};

}  // namespace tavrixcore::engine::lang
