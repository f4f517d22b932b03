#pragma once

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Shared shape of the application's highlighters: an ordered list of (pattern, capture group, format) rules
// applied to each line in turn, so a later rule wins on the characters two rules share. Colours come from
// STYLES, chosen once from the theme of the moment of construction.
class RuleHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  struct Rule {
    QRegularExpression pattern;
    int group = 0;
    QTextCharFormat format;
  };

  // A format in the named colour; "bold" and "italic" anywhere in style set those.
  static QTextCharFormat format_text(const QString& color, const QString& style = {});

  QMap<QString, QTextCharFormat> STYLES;
  QList<Rule> rules;

 protected:
  explicit RuleHighlighter(QTextDocument* document);

  // Light or dark column of a style table: {name, {dark colour, light colour, style}}.
  struct StyleColours {
    QString dark;
    QString light;
    QString style;
  };
  void set_styles(const QList<QPair<QString, StyleColours>>& table);
  void add_rule(const QString& pattern, int group, const QString& style_name);
  // Colours every match of every rule; every pattern matches at least one character.
  void apply_rules(const QString& text);
};
