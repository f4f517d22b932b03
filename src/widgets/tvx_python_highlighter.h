#pragma once

#include <QStringList>

#include "widgets/rule_highlighter.h"

// Colours Python source: keywords and a few type names, operators, brackets, self, strings, def/class names,
// comments, numbers, and strings in triple double quotes across lines (block state 1 inside one).
class TVXPythonHighlighter : public RuleHighlighter {
  Q_OBJECT

 public:
  inline static const QStringList keywords{
      "int",    "str",     "date",  "datetime", "float",  "double", "bool",     "False", "None", "True",   "and",
      "as",     "assert",  "async", "await",    "break",  "class",  "continue", "def",   "del",  "elif",   "else",
      "except", "finally", "for",   "from",     "global", "if",     "import",   "in",    "is",   "lambda", "nonlocal",
      "not",    "or",      "pass",  "raise",    "return", "try",    "while",    "with",  "yield"};
  inline static const QStringList operators{
      "=",   ":",      "==",   "!=", "<",    "<=", ">",    ">=",  "\\+", "-",   "\\*", "/",  "//",
      "\\%", "\\*\\*", "\\+=", "-=", "\\*=", "/=", "\\%=", "\\^", "\\|", "\\&", "\\~", ">>", "<<"};
  inline static const QStringList braces{"\\{", "\\}", "\\(", "\\)", "\\[", "\\]"};

  struct MultilineRule {
    QRegularExpression delimiter;
    int in_state = 1;
    QTextCharFormat style;
  };

  // highlight_triple_string is kept for callers; triple-quoted strings are always tracked.
  explicit TVXPythonHighlighter(QTextDocument* document, bool highlight_triple_string = false);

  MultilineRule tri_double;
  bool highlight_triple_string = false;

  // Colours the delimited strings of one line; true when the line ends inside one.
  bool match_multiline(const QString& text, const QRegularExpression& delimiter, int in_state,
                       const QTextCharFormat& style);

 protected:
  void highlightBlock(const QString& text) override;
};
