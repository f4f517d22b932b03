#pragma once

#include <QStringList>

#include "widgets/rule_highlighter.h"

// Colours SQL one line at a time: keywords (upper case, capitalised or lower case), operators, parentheses,
// quoted strings, numbers and "--" comments. Nothing spans lines.
class TVXSQLHighlighter : public RuleHighlighter {
  Q_OBJECT

 public:
  // Each base keyword as written, then capitalised and lower-case forms, as whole words.
  static const QStringList& keywords();
  inline static const QStringList operators{"=", "<>", "<", "<=", ">", ">=", "\\+", "-", "\\*", "/", "//", "\\%"};
  inline static const QStringList braces{"\\(", "\\)"};

  explicit TVXSQLHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;
};
