#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavrixcore {

// One parameter of a def line, as written.
struct PyParamDef {
  QString name;
  QString annotation;                   // "" when none
  std::optional<QString> default_text;  // the default's source text
  bool star = false;                    // *args
  bool double_star = false;             // **kwargs
  bool keyword_only = false;            // after "*" or "*args"
};

// One top-level function.
struct PyFunctionDef {
  QString name;
  int line = 0;  // 1-based
  QList<PyParamDef> params;
  QString return_annotation;
  std::optional<QString> docstring;  // the decoded first string literal of the body
};

struct PyScanResult {
  std::optional<QString> module_docstring;
  QList<PyFunctionDef> functions;  // top-level defs in source order
  QString error;                   // "" when the source could be scanned
};

// Reads the module docstring and the top-level def lines of Python source without running Python:
// strings, comments, brackets and line continuations are skipped, so text that only looks like a def
// inside a string does not count.
class PythonSourceScanner {
 public:
  static PyScanResult scan(const QString& source);
  // Python's docstring clean-up: first line stripped, common indentation of the others removed, leading and
  // trailing blank lines dropped.
  static QString clean_docstring(const QString& doc);
};

}  // namespace tavrixcore
