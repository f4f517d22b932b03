/*
 * Colours Python line by line in two passes: the single-line patterns first, then
 * match_multiline() for strings in triple double quotes. The block state links the lines: 1 means
 * that a line ends inside such a string, 0 that it does not. Qt highlights the following line
 * again when a line's state changes, so opening or closing a string spreads downwards.
 */
#include "widgets/tvx_python_highlighter.h"

TVXPythonHighlighter::TVXPythonHighlighter(QTextDocument* document, bool highlight_triple_string_in)
    : RuleHighlighter(document) {
  set_styles({{"keyword", {"darkOrange", "green", {}}},
              {"operator", {"lightBlue", "Blue", {}}},
              {"brace", {"lightBlue", "darkGray", {}}},
              {"defclass", {"gold", "darkOrange", {}}},
              {"string", {"green", "darkGreen", {}}},
              {"string2", {"green", "darkGreen", {}}},
              {"comment", {"gray", "darkCyan", "italic"}},
              {"self", {"red", "green", {}}},
              {"numbers", {"lightBlue", "darkBlue", {}}}});
  // The state 1 has to differ from the 0 that highlightBlock() sets for a line outside a string.
  tri_double = {QRegularExpression(QStringLiteral(R"re(""")re")), 1, STYLES.value("string2")};
  highlight_triple_string = highlight_triple_string_in;

  for (const QString& word : keywords) add_rule("\\b" + word + "\\b", 0, "keyword");
  for (const QString& op : operators) add_rule(op, 0, "operator");
  for (const QString& brace : braces) add_rule(brace, 0, "brace");
  add_rule(QStringLiteral(R"re(\bself\b)re"), 0, "self");
  add_rule(QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, "string");
  add_rule(QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, "string");
  // This pattern and the next match one quote mark, so a quote without a partner is matched too.
  add_rule(QStringLiteral(R"re(")re"), 0, "string");
  add_rule(QStringLiteral(R"re(\')re"), 0, "string");
  // Capture group 1 holds the name alone: "run" in "def run(x)".
  add_rule(QStringLiteral(R"re(\bdef\b\s*(\w+))re"), 1, "defclass");
  add_rule(QStringLiteral(R"re(\bclass\b\s*(\w+))re"), 1, "defclass");
  add_rule(QStringLiteral(R"re(#[^\n]*)re"), 0, "comment");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\b)re"), 0, "numbers");
}

void TVXPythonHighlighter::highlightBlock(const QString& text) {
  if (text.isEmpty()) return;
  apply_rules(text);
  // The reset has to come before match_multiline(), which sets a state only when it finds a
  // string; a 1 from an earlier pass would otherwise stay. That call comes last so that its format
  // replaces the colours of keywords or numbers inside the string.
  setCurrentBlockState(0);
  match_multiline(text, tri_double.delimiter, tri_double.in_state, tri_double.style);
}

// Walks from string to string. In x = """a""" + """b the first runs from 4 for 7 characters; the
// second opens at 14, finds no end, takes the remaining 4 and leaves the state at in_state, so the
// result is true.
bool TVXPythonHighlighter::match_multiline(const QString& text, const QRegularExpression& delimiter, int in_state,
                                           const QTextCharFormat& style) {
  qsizetype start = -1;
  qsizetype skip = 0;
  if (previousBlockState() == in_state) {
    // The string began on an earlier line, so skip stays 0: a delimiter at column 0 closes it
    // here.
    start = 0;
  } else {
    const QRegularExpressionMatch open = delimiter.match(text);
    if (open.hasMatch()) {
      start = open.capturedStart();
      skip = open.capturedLength();
    }
  }
  while (start >= 0) {
    // Searching after the opener keeps it from being taken as its own end.
    const QRegularExpressionMatch close = delimiter.match(text, start + skip);
    qsizetype length = 0;
    if (close.hasMatch()) {
      length = close.capturedEnd() - start;
      setCurrentBlockState(0);
    } else {
      setCurrentBlockState(in_state);
      length = text.length() - start;
    }
    setFormat(static_cast<int>(start), static_cast<int>(length), style);
    // After an unclosed string this search starts at the end of the text, finds nothing and ends
    // the loop.
    const QRegularExpressionMatch next = delimiter.match(text, start + length);
    start = next.hasMatch() ? next.capturedStart() : -1;
    skip = next.hasMatch() ? next.capturedLength() : 0;
  }
  return currentBlockState() == in_state;
}
