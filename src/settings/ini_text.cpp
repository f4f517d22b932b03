/*
 * Parses INI text into sections of entries and looks values up with a fallback to the default
 * section. Parsing goes line by line, carrying the current section and last entry so that an
 * indented line can extend a value. A line that cannot be placed throws with its number, so
 * callers never get a half-read result.
 */
#include "settings/ini_text.h"

#include <QRegularExpression>
#include <QSet>

#include "tavrixcore/core_def/errors.h"

namespace {

int indent_of(const QString& line) {
  int n = 0;
  while (n < line.size() && line.at(n).isSpace()) ++n;
  return n;
}

[[noreturn]] void refuse(int line_no, const QString& why) {
  throw tavrixcore::InvalidInputError(
      QStringLiteral("The configuration text cannot be read: line %1 %2").arg(QString::number(line_no), why));
}

}  // namespace

IniText IniText::parse(const QString& text) {
  static const QRegularExpression header(QStringLiteral(R"(^\[([^\[\]]+)\]$)"));
  IniText ini;
  Entries* current = nullptr;
  QString current_name;
  QSet<QString> seen;
  QString last_key;  // the entry an indented line continues
  int last_indent = 0;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  for (int i = 0; i < lines.size(); ++i) {
    const int line_no = i + 1;
    const QString& raw = lines.at(i);
    const QString line = raw.trimmed();
    if (line.isEmpty()) {
      // A blank line ends the entry, so an indented line after it is read afresh.
      last_key.clear();
      continue;
    }
    // The last entry stays open across a comment line. A mark later in a line is part of the
    // value.
    if (line.startsWith(u'#') || line.startsWith(u';')) continue;
    const int indent = indent_of(raw);
    // Tested before headers and entries: after "a = 1", an indented "b = 2" extends a to two lines
    // instead of adding b.
    if (current && !last_key.isEmpty() && indent > last_indent) {
      QString& value = (*current)[last_key];
      value += QLatin1Char('\n') + line;
      continue;
    }
    const auto m = header.match(line);
    if (m.hasMatch()) {
      current_name = m.captured(1);
      if (seen.contains(current_name)) refuse(line_no, QStringLiteral("repeats the section ") + current_name);
      seen << current_name;
      if (current_name == DEFAULT_SECTION) {
        current = &ini._defaults;
      } else {
        ini._order << current_name;
        current = &ini._sections[current_name];
      }
      last_key.clear();
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    const qsizetype colon = line.indexOf(u':');
    // The earlier delimiter wins: "a = x:y" gives key a and value x:y.
    const qsizetype delimiter = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
    if (delimiter < 0) refuse(line_no, QStringLiteral("is neither a section header nor an entry"));
    if (!current) refuse(line_no, QStringLiteral("holds an entry before the first section header"));
    // Keys are lowercased here and in value(), so "Key" and "key" in one section count as a
    // repeat.
    const QString key = line.left(delimiter).trimmed().toLower();
    if (key.isEmpty()) refuse(line_no, QStringLiteral("holds an entry without a key"));
    if (current->contains(key))
      refuse(line_no, QStringLiteral("repeats the key ") + key + QStringLiteral(" of the section ") + current_name);
    current->insert(key, line.mid(delimiter + 1).trimmed());
    last_key = key;
    last_indent = indent;
  }
  return ini;
}

std::optional<QString> IniText::value(const QString& section, const QString& key) const {
  const auto s = _sections.constFind(section);
  // The defaults fill in missing keys, not missing sections.
  if (s == _sections.constEnd()) return std::nullopt;
  const QString k = key.toLower();
  if (const auto v = s->constFind(k); v != s->constEnd()) return *v;
  if (const auto v = _defaults.constFind(k); v != _defaults.constEnd()) return *v;
  return std::nullopt;
}
