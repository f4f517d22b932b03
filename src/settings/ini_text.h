#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Strictly read INI text. Section headers are "[name]", matched exactly; entries are "key = value" or "key: value",
// keys matched regardless of case, values trimmed; an indented line continues the value above it. Whole lines
// starting with "#" or ";" are comments. The keys of a "[DEFAULT]" section lend themselves to every section.
// A repeated section, a repeated key within a section, an entry before the first header or a line that is
// neither makes the whole text unreadable. Values are taken as written (no "%" expansion).
class IniText {
 public:
  inline static const QString DEFAULT_SECTION = QStringLiteral("DEFAULT");

  // Throws InvalidInputError naming the line; the message never quotes a value.
  static IniText parse(const QString& text);

  // The sections in the order they appeared, DEFAULT left out.
  QStringList sections() const { return _order; }
  bool has_section(const QString& section) const { return _sections.contains(section); }
  // The section's value of key (any case), else DEFAULT's; nothing for an unknown section or key.
  std::optional<QString> value(const QString& section, const QString& key) const;

 private:
  using Entries = QHash<QString, QString>;
  QHash<QString, Entries> _sections;
  Entries _defaults;
  QStringList _order;
};
