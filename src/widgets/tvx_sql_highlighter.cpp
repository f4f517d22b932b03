/*
 * Colours SQL with patterns registered once in the constructor and applied to each non-empty line.
 * The keyword patterns come from keywords(), which derives the other spellings from one upper-case
 * list, so a new keyword is added there once.
 */
#include "widgets/tvx_sql_highlighter.h"

const QStringList& TVXSQLHighlighter::keywords() {
  // Built on the first call and shared by all later ones.
  static const QStringList list = [] {
    const QStringList base{
        "SELECT",   "FROM",   "WHERE",    "LIMIT",    "AND",      "ORDER BY",  "OR",         "NOT",      "BETWEEN",
        "IN",       "IS",     "EXISTS",   "ANY",      "TOP",      "ASC",       "DESC",       "GROUP BY", "HAVING",
        "LIKE",     "UNION",  "VALUES",   "ALL",      "SOME",     "AS",        "DISTINCT",   "COUNT",    "MIN",
        "MAX",      "AVG",    "SUM",      "SIMILAR",  "OFFSET",   "FETCH",     "DISTRIBUTE", "MEMBER",   "SUBMULTISET",
        "CONTAINS", "EQUALS", "PRECEDES", "SUCCEEDS", "MULTISET", "INTERSECT", "EXCEPT",     "MINUS"};
    QStringList forms = base;
    // The loop reads base because forms grows meanwhile. "ORDER BY" adds "Order by" and "order
    // by", but not "Order By".
    for (const QString& word : base) {
      forms << word.left(1).toUpper() + word.mid(1).toLower();
      forms << word.toLower();
    }
    // Wrapping comes after the case changes, which need the bare word's first letter. The
    // boundaries keep "IN" from matching inside "INDEX".
    for (QString& form : forms) form = "\\b" + form + "\\b";
    return forms;
  }();
  return list;
}

TVXSQLHighlighter::TVXSQLHighlighter(QTextDocument* document) : RuleHighlighter(document) {
  set_styles({{"keyword", {"darkOrange", "darkGreen", {}}},
              {"operator", {"lightBlue", "darkGray", {}}},
              {"brace", {"lightBlue", "gray", {}}},
              {"string", {"lightGreen", "red", {}}},
              {"string2", {"gold", "darkOrange", {}}},
              {"numbers", {"lightBlue", "red", {}}},
              {"comment", {"gray", "darkCyan", "italic"}}});
  for (const QString& word : keywords()) add_rule(word, 0, "keyword");
  for (const QString& op : operators) add_rule(op, 0, "operator");
  for (const QString& brace : braces) add_rule(brace, 0, "brace");
  // Single and double quotes have separate styles, as SQL uses the first for text and the second
  // for identifiers. A doubled quote as in 'it''s' matches as two adjacent strings, leaving no
  // gap.
  add_rule(QStringLiteral(R"re('[^'\\]*(\\.[^'\\]*)*')re"), 0, "string");
  add_rule(QStringLiteral(R"re("[^"\\]*(\\.[^"\\]*)*")re"), 0, "string2");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(\b[+-]?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\b)re"), 0, "numbers");
  add_rule(QStringLiteral(R"re(--[^\n]*)re"), 0, "comment");
}

void TVXSQLHighlighter::highlightBlock(const QString& text) {
  if (text.isEmpty()) return;
  apply_rules(text);
  // No construct continues on the next line, so the state is the same for every non-empty line.
  setCurrentBlockState(0);
}
