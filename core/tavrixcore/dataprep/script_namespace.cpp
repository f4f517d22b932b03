#include "tavrixcore/dataprep/script_namespace.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
const char* kNoPython = "Running Python code is not available in this build yet";
}

void ScriptNamespace::exec(const QString&) { throw NotSupportedError(QString::fromLatin1(kNoPython)); }

QString ScriptNamespace::eval_text(const QString&) { throw NotSupportedError(QString::fromLatin1(kNoPython)); }

bool ScriptNamespace::available() { return false; }

ScriptNamespace& script_namespace_glbl() {
  static ScriptNamespace ns;
  return ns;
}

}  // namespace tavrixcore
