#pragma once

#include <QString>

namespace tavrixcore {

// The persistent Python namespace of the UDF editor. Python is not part of this build yet: every call
// throws NotSupportedError saying so, never pretending to run the code.
class ScriptNamespace {
 public:
  void exec(const QString& code);
  QString eval_text(const QString& expression);
  static bool available();
};

ScriptNamespace& script_namespace_glbl();

}  // namespace tavrixcore
