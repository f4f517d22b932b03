/*
 * Reads INI text into an ordered list of sections, each an ordered list of entries and kept raw
 * lines, and writes that list back as text. Parsing puts a headerless section first for whatever
 * stands before the first header; lookups by name skip it, so its lines are only carried through
 * to the output. Edits go through the same section and key lookups as reads, which keeps names and
 * keys unique and changes an entry where it stands. Parse errors describe the text that was read
 * and are not updated by later edits.
 */
#include "tavrixcore/core_conf/ini_document.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

bool is_comment(const QString& trimmed) {
  return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'));
}

bool starts_with_space(const QString& line) {
  return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

// The lines of the text with any line end and without a byte-order mark.
QStringList text_lines(const QString& text) {
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Runs after the "\r\n" replacement; the other way round, each "\r\n" would turn into two line
  // ends.
  normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = normalised.split(QLatin1Char('\n'));
  // "a\n" splits into "a" and an empty piece; dropping that piece keeps a load and save from
  // adding a blank line each time.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF))) lines.first().remove(0, 1);
  return lines;
}

// The name of a "[name]" header; empty with the reason when it cannot be read.
QString header_name(const QString& trimmed, QString& why) {
  // "[]" is reported as malformed here, while "[ ]" passes and is reported below as an empty name.
  if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3) {
    why = QStringLiteral("malformed section header");
    return {};
  }
  const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
  if (name.isEmpty()) why = QStringLiteral("empty section name");
  return name;
}

// The first '=' or ':' of an entry line; -1 when there is none.
int key_separator(const QString& trimmed) {
  const int eq = trimmed.indexOf(QLatin1Char('='));
  const int colon = trimmed.indexOf(QLatin1Char(':'));
  // The earlier separator wins: "a:b=c" splits at 1 into "a" and "b=c", and "a=b:c" into "a" and
  // "b:c". Without "=" the result is the colon's index, which may be -1.
  return eq < 0 || (colon >= 0 && colon < eq) ? colon : eq;
}

}  // namespace

IniDocument IniDocument::parse(const QString& text) {
  IniDocument doc;
  const QStringList lines = text_lines(text);

  doc.sections_.append(Section{.name = QString(), .header = false, .lines = {}});
  // Points into the list's storage, which an append may move, so it is set again after each new
  // section.
  Section* current = &doc.sections_.last();
  Line* last_entry = nullptr;   // the entry a continuation line extends
  bool in_bad_section = false;  // after a header that could not be read

  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const QString trimmed = line.trimmed();
    const auto keep = [&](bool malformed, const QString& why) {
      current->lines.append(Line{.key = {}, .value = {}, .raw = line});
      // Ends the running value, so an indented line that follows does not extend it; the append
      // may also have moved the entry this pointed to.
      last_entry = nullptr;
      if (malformed) doc.parse_errors_.append(QStringLiteral("line %1: %2").arg(i + 1).arg(why));
    };

    // An indented line after an entry continues its value (an indented empty line too: an empty
    // line of a multi-line value); a line with nothing on it ends the value.
    if (last_entry && starts_with_space(line)) {
      last_entry->value += QLatin1Char('\n') + trimmed;
      continue;
    }
    if (trimmed.isEmpty() || is_comment(trimmed)) {
      keep(false, {});
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('['))) {
      QString why;
      const QString name = header_name(trimmed, why);
      if (name.isEmpty()) {
        keep(true, why);
        in_bad_section = true;
        continue;
      }
      in_bad_section = false;
      Section* existing = doc.find_section(name);
      if (existing) {
        doc.parse_errors_.append(QStringLiteral("line %1: section '%2' repeated; merged").arg(i + 1).arg(name));
        current = existing;
      } else {
        doc.sections_.append(Section{.name = name, .header = true, .lines = {}});
        current = &doc.sections_.last();
      }
      // The old entry belongs to the section just left, and its storage may have moved with the
      // append.
      last_entry = nullptr;
      continue;
    }
    const int sep = key_separator(trimmed);
    if (sep <= 0) {
      keep(true, sep == 0 ? QStringLiteral("empty key") : QStringLiteral("not a key = value line"));
      continue;
    }
    if (!current->header) {
      keep(true, QStringLiteral("key outside any section"));
      continue;
    }
    if (in_bad_section) {
      // Its section is unknown: never let it land in the section before.
      keep(true, QStringLiteral("key under a malformed section header"));
      continue;
    }
    const QString key = trimmed.left(sep).trimmed();
    const QString value = trimmed.mid(sep + 1).trimmed();
    const int at = find_key(*current, key);
    if (at >= 0) {
      doc.parse_errors_.append(QStringLiteral("line %1: key '%2' repeated; the last value holds").arg(i + 1).arg(key));
      // The entry keeps its first position and spelling, and continuation lines now extend the new
      // value.
      current->lines[at].value = value;
      last_entry = &current->lines[at];
    } else {
      current->lines.append(Line{.key = key, .value = value, .raw = {}});
      last_entry = &current->lines.last();
    }
  }
  return doc;
}

QString IniDocument::to_text() const {
  QString out;
  bool first_header = true;
  for (const Section& s : sections_) {
    if (s.header) {
      // Keep a blank line between sections that do not bring their own.
      if (!first_header && !out.isEmpty() && !out.endsWith(QStringLiteral("\n\n"))) out += QLatin1Char('\n');
      first_header = false;
      out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    }
    for (const Line& l : s.lines) {
      if (!l.is_entry()) {
        out += l.raw + QLatin1Char('\n');
        continue;
      }
      // Entries are rebuilt, so "a:1" is saved as "a = 1". The tab marks continuation lines: an
      // empty line inside a value becomes a lone tab, which reads back as part of the value, where
      // a bare empty line would end it.
      QString v = l.value;
      v.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
      out += l.key + QStringLiteral(" = ") + v + QLatin1Char('\n');
    }
  }
  return out;
}

IniDocument::Section* IniDocument::find_section(const QString& name) {
  for (Section& s : sections_)
    if (s.header && s.name == name) return &s;
  return nullptr;
}

const IniDocument::Section* IniDocument::find_section(const QString& name) const {
  for (const Section& s : sections_)
    if (s.header && s.name == name) return &s;
  return nullptr;
}

int IniDocument::find_key(const Section& s, const QString& key) {
  for (int i = 0; i < s.lines.size(); ++i)
    if (s.lines.at(i).is_entry() && s.lines.at(i).key.compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QStringList IniDocument::sections() const {
  QStringList out;
  for (const Section& s : sections_)
    if (s.header) out.append(s.name);
  return out;
}

bool IniDocument::has_section(const QString& section) const { return find_section(section) != nullptr; }

bool IniDocument::add_section(const QString& section) {
  const QString name = section.trimmed();
  if (name.isEmpty() || name != section || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char(']')))
    throw InvalidInputError(QStringLiteral("Invalid settings section name '%1'").arg(section));
  // False is no failure: set() calls this for each write and ignores the result.
  if (find_section(name)) return false;
  if (sections_.isEmpty()) sections_.append(Section{.name = QString(), .header = false, .lines = {}});
  sections_.append(Section{.name = name, .header = true, .lines = {}});
  return true;
}

bool IniDocument::remove_section(const QString& section) {
  for (int i = 0; i < sections_.size(); ++i) {
    if (sections_.at(i).header && sections_.at(i).name == section) {
      // Takes the section's comments and other kept lines with it. Returning at once is enough, as
      // names are unique.
      sections_.removeAt(i);
      return true;
    }
  }
  return false;
}

QStringList IniDocument::keys(const QString& section) const {
  QStringList out;
  if (const Section* s = find_section(section))
    for (const Line& l : s->lines)
      if (l.is_entry()) out.append(l.key);
  return out;
}

bool IniDocument::has_key(const QString& section, const QString& key) const {
  const Section* s = find_section(section);
  return s && find_key(*s, key) >= 0;
}

// An entry with nothing after its separator gives an empty string; nullopt means that the section
// or key is absent.
std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
  const Section* s = find_section(section);
  if (!s) return std::nullopt;
  const int at = find_key(*s, key);
  if (at < 0) return std::nullopt;
  return s->lines.at(at).value;
}

void IniDocument::set(const QString& section, const QString& key, const QString& text) {
  const QString k = key.trimmed();
  if (k.isEmpty() || k != key || k.contains(QLatin1Char('=')) || k.contains(QLatin1Char(':')) ||
      k.contains(QLatin1Char('\n')) || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char('#')) ||
      k.startsWith(QLatin1Char(';')))
    throw InvalidInputError(QStringLiteral("Invalid settings key '%1'").arg(key));
  // Comes after the key check, so a refused key leaves no new empty section behind.
  add_section(section);
  Section* s = find_section(section);
  // Stored as it reads back: each line trimmed; a line break inside a value becomes a continuation line.
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList parts = normalised.split(QLatin1Char('\n'));
  for (QString& p : parts) p = p.trimmed();
  const QString value = parts.join(QLatin1Char('\n'));
  const int at = find_key(*s, k);
  if (at >= 0) {
    // Only the value changes: setting "Threads" over an existing "threads" keeps the old spelling
    // and place.
    s->lines[at].value = value;
    return;
  }
  // New keys go after the section's last entry, before trailing blank lines and comments.
  int insert_at = s->lines.size();
  while (insert_at > 0 && !s->lines.at(insert_at - 1).is_entry()) --insert_at;
  s->lines.insert(insert_at, Line{.key = k, .value = value, .raw = {}});
}

bool IniDocument::remove_key(const QString& section, const QString& key) {
  Section* s = find_section(section);
  if (!s) return false;
  const int at = find_key(*s, key);
  if (at < 0) return false;
  s->lines.removeAt(at);
  return true;
}

// Text with only a comment or a bare header is not empty; a parsed empty text is, despite its
// headerless section.
bool IniDocument::is_empty() const {
  for (const Section& s : sections_)
    if (s.header || !s.lines.isEmpty()) return false;
  return true;
}

}  // namespace tavrixcore
