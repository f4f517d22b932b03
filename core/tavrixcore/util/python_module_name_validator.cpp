/*
 * Turns free text into a Python module name by replacing, stripping and only then testing for a
 * keyword, since stripping can lay one bare: "1 Class" becomes "1_class", "class", then "class_".
 */
#include "tavrixcore/util/python_module_name_validator.h"

#include <QSet>

namespace tavrixcore {

// Case-sensitive: "True" matches, "true" does not.
bool PythonModuleNameValidator::is_python_keyword(const QString& word) {
  static const QSet<QString> keywords = {"False",  "None",   "True",    "and",      "as",       "assert", "async",
                                         "await",  "break",  "class",   "continue", "def",      "del",    "elif",
                                         "else",   "except", "finally", "for",      "from",     "global", "if",
                                         "import", "in",     "is",      "lambda",   "nonlocal", "not",    "or",
                                         "pass",   "raise",  "return",  "try",      "while",    "with",   "yield"};
  return keywords.contains(word);
}

QString PythonModuleNameValidator::get_clean_module_name(const QString& name, const QString& default_name) {
  const QString lower = name.toLower();
  QString out;
  bool in_run = false;
  for (const QChar c : lower) {
    const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    if (ok) {
      out += c;
      // A literal underscore ends a run, so "a - b" gives "a_b" but "a-_-b" gives "a___b".
      in_run = false;
    } else if (!in_run) {
      out += QLatin1Char('_');
      in_run = true;
    }
  }
  int start = 0;
  while (start < out.size() && (out.at(start).isDigit() || out.at(start) == QLatin1Char('_'))) ++start;
  out = out.mid(start);
  // "2024" and "--" both end here; default_name is returned as given, without the keyword test.
  if (out.isEmpty()) return default_name;
  if (is_python_keyword(out)) out += QLatin1Char('_');
  return out;
}

}  // namespace tavrixcore
