#pragma once

#include <QStringList>
#include <optional>

#include "widgets/rule_highlighter.h"

// Colours one-line filter and formula expressions: column references, strings, numbers, operators and
// parentheses; in formula mode also function names and parameters not yet given ("___name___").
class TVXHighlighter : public RuleHighlighter {
  Q_OBJECT

 public:
  inline static const QStringList operators{
      "==", "!=", "<",   "<=",     ">",         ">=",       "\\+",        "-",          "\\*",
      "/",  "//", "\\%", "\\*\\*", "\\band\\b", "\\bor\\b", "\\bTrue\\b", "\\bFalse\\b"};
  inline static const QStringList braces{"\\(", "\\)"};

  // arr_function_name: without a list any upper-case name before "(" is a function; an empty list colours none.
  explicit TVXHighlighter(QTextDocument* document, bool tvx_formula_mode = true,
                          std::optional<QStringList> arr_function_name = std::nullopt);

  bool tvx_formula_mode = true;

 protected:
  void highlightBlock(const QString& text) override;
};
