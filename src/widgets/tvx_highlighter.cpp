/*
 * Sets up the styles and patterns for one-line expressions in the constructor, then applies them
 * to each non-empty line Qt hands to highlightBlock(). Formula mode adds patterns for missing
 * parameters and function names.
 */
#include "widgets/tvx_highlighter.h"

TVXHighlighter::TVXHighlighter(QTextDocument* document, bool tvx_formula_mode_in,
                               std::optional<QStringList> arr_function_name)
    : RuleHighlighter(document), tvx_formula_mode(tvx_formula_mode_in) {
  set_styles({{"operator", {"lightBlue", "Blue", {}}},
              {"brace", {"lightBlue", "darkGray", {}}},
              {"string", {"green", "darkGreen", {}}},
              {"numbers", {"lightBlue", "darkBlue", {}}},
              {"tvx_column", {"darkOrange", "darkCyan", {}}},
              {"tvx_formula", {"lightBlue", "magenta", {}}},
              {"tvx_missing_element", {"red", "red", "bold"}}});

  add_rule(QStringLiteral(R"re(\bcol\[.+\])re"), 0, "tvx_column");
  // A backslash takes the next character with it, so "a\"b" matches as one string and does not end
  // at the inner quote.
  add_rule(QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, "string");
  add_rule(QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, "string");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\b)re"), 0, "numbers");
  for (const QString& op : operators) add_rule(op, 0, "operator");
  for (const QString& brace : braces) add_rule(brace, 0, "brace");
  if (tvx_formula_mode) {
    add_rule(QStringLiteral("___.+___"), 0, "tvx_missing_element");
    if (!arr_function_name) {
      // "ROUND(" matches and "Round(" does not; the bracket belongs to the match.
      add_rule(QStringLiteral(R"re(\b[A-Z]+[A-Z0-9\.\_]*\()re"), 0, "tvx_formula");
    } else {
      // Names enter the pattern unescaped, so each has to be valid regular expression text.
      for (const QString& name : *arr_function_name) add_rule("\\b" + name + "\\(", 0, "tvx_formula");
    }
  }
}

void TVXHighlighter::highlightBlock(const QString& text) {
  if (text.isEmpty()) return;
  apply_rules(text);
  // State 0 tells the next line that nothing carries over.
  setCurrentBlockState(0);
}
