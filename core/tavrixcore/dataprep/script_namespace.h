#pragma once

#include <QString>

namespace tavrixcore {

// The persistent Python namespace of the UDF editor, in the application's one Python session: definitions
// persist until that process is restarted (after a crash or a time-out). Failing code throws PythonError
// (Python's class, its message with the user's line, the traceback as details); a missing interpreter or
// pandas throws OperationError with NOT_CONFIGURED. Each call has the python__udf_timeout_sec time-out.
class ScriptNamespace {
 public:
  void exec(const QString& code);
  QString eval_text(const QString& expression);  // the value's str() form
  static bool available();                       // an interpreter with pandas answers
};

ScriptNamespace& script_namespace_glbl();

}  // namespace tavrixcore
