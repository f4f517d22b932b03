#pragma once

#include <QString>

namespace tavrixcore {

class PythonModuleNameValidator {
 public:
  // A valid Python module name made from name: lower case, every run of characters outside [a-z0-9_]
  // becomes "_", leading digits and underscores go, a keyword gets a trailing "_"; default_name when
  // nothing is left.
  static QString get_clean_module_name(const QString& name,
                                       const QString& default_name = QStringLiteral("code_export"));
  static bool is_python_keyword(const QString& word);
};

}  // namespace tavrixcore
