#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore {

// An INI document that keeps the order of sections and keys, and every line it does not understand
// (comments, blank lines, malformed lines), so that saving a hand-edited file loses nothing.
// Keys are matched case-insensitively; section names exactly. Values are raw text: no "%%" rule here.
// A value continued on following indented lines reads as one text joined by "\n".
class IniDocument {
 public:
  IniDocument() = default;

  // Never throws: malformed lines are kept as they stand and listed in parse_errors().
  static IniDocument parse(const QString& text);
  QString to_text() const;

  QStringList sections() const;
  bool has_section(const QString& section) const;
  bool add_section(const QString& section);  // false when it exists already
  bool remove_section(const QString& section);

  QStringList keys(const QString& section) const;
  bool has_key(const QString& section, const QString& key) const;
  std::optional<QString> value(const QString& section, const QString& key) const;
  // Creates the section when missing. Throws InvalidInputError for an empty key or a key/section
  // that would not read back (line breaks, "=", ":" or "]" in the wrong place).
  void set(const QString& section, const QString& key, const QString& text);
  bool remove_key(const QString& section, const QString& key);

  const QStringList& parse_errors() const { return parse_errors_; }
  bool is_empty() const;

 private:
  struct Line {
    QString key;    // empty for a kept line
    QString value;  // for key lines
    QString raw;    // kept line text (comment, blank, malformed)
    bool is_entry() const { return !key.isEmpty(); }
  };
  struct Section {
    QString name;  // empty for the lines before the first header
    bool header = true;
    QList<Line> lines;
  };

  Section* find_section(const QString& name);
  const Section* find_section(const QString& name) const;
  static int find_key(const Section& s, const QString& key);

  QList<Section> sections_;
  QStringList parse_errors_;
};

}  // namespace tavrixcore
