/*
 * Builds text formats from a theme-dependent style table and applies regular expression rules to a
 * line of text. Styles must be set before rules are added, because each rule copies its format.
 */
#include "widgets/rule_highlighter.h"

#include "foundation/app_state.h"

RuleHighlighter::RuleHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QTextCharFormat RuleHighlighter::format_text(const QString& color, const QString& style) {
  QTextCharFormat format;
  format.setForeground(QColor(color));
  if (style.contains(QStringLiteral("bold"))) format.setFontWeight(QFont::Bold);
  if (style.contains(QStringLiteral("italic"))) format.setFontItalic(true);
  return format;
}

void RuleHighlighter::set_styles(const QList<QPair<QString, StyleColours>>& table) {
  const bool dark = session_state_glbl().is_dark_mode;
  for (const auto& [name, colours] : table)
    STYLES.insert(name, format_text(dark ? colours.dark : colours.light, colours.style));
}

void RuleHighlighter::add_rule(const QString& pattern, int group, const QString& style_name) {
  // An unknown style name yields a default format, without an error.
  rules.append(Rule{QRegularExpression(pattern), group, STYLES.value(style_name)});
}

void RuleHighlighter::apply_rules(const QString& text) {
  for (const Rule& rule : rules) {
    QRegularExpressionMatch match = rule.pattern.match(text, 0);
    while (match.hasMatch()) {
      const qsizetype start = match.capturedStart(rule.group);
      const qsizetype length = match.capturedLength(rule.group);
      // The start is -1 when the rule's group took no part in the match; nothing is coloured then.
      if (start >= 0) setFormat(static_cast<int>(start), static_cast<int>(length), rule.format);
      // Resume behind the coloured span; never search the same offset twice.
      qsizetype next = start >= 0 ? start + length : match.capturedEnd(0);
      // Guarantees progress: an empty match at 4 continues at 5 instead of repeating forever.
      if (next <= match.capturedStart(0)) next = match.capturedStart(0) + 1;
      match = rule.pattern.match(text, next);
    }
  }
}
