// Python helpers of the languages' pandas back end, emitted once at the top of generated code.
#include "tavrixcore/engine/lang/python_prelude.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "tavrixcore/util/local_file.h"

namespace tavrixcore::engine::lang {

namespace {

const QString kMarker = QStringLiteral("# section: ");
const QString kBase = QStringLiteral("base");

// python_prelude.py cut at its "# section: NAME" lines; each section's text runs to its last non-empty line.
QList<QPair<QString, QString>> read_sections() {
  const QByteArray text = LocalFile::bundled(QStringLiteral(":/tavrixcore/engine/lang/python_prelude.py"),
                                             QStringLiteral("The Python helpers are missing from this build"));
  QList<QPair<QString, QStringList>> cut;
  for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
    if (line.startsWith(kMarker))
      cut.append({line.mid(kMarker.size()).trimmed(), {}});
    else if (!cut.isEmpty())
      cut.last().second << line;
  }
  QList<QPair<QString, QString>> out;
  for (auto& [name, lines] : cut) {
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    out.append({name, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')});
  }
  return out;
}

// The helper names (every name with the prefix the helpers share) a text holds.
QSet<QString> helper_names(const QString& text) {
  static const QRegularExpression name(QStringLiteral("\\b_(?:tvx|TVX)_[A-Za-z0-9_]*"));
  QSet<QString> out;
  for (auto it = name.globalMatch(text); it.hasNext();) out.insert(it.next().captured(0));
  return out;
}

// Which section defines each helper (a def, an assignment or an import alias at the top level), and which
// sections each section's own code needs.
struct SectionGraph {
  QHash<QString, QString> defined_in;
  QHash<QString, QSet<QString>> needs;
};

const SectionGraph& graph() {
  static const SectionGraph g = [] {
    static const QRegularExpression def(
        QStringLiteral(
            "^(?:def\\s+(_(?:tvx|TVX)_\\w*)|(_(?:tvx|TVX)_\\w*)\\s*=|import\\s+\\S+\\s+as\\s+(_(?:tvx|TVX)_\\w*))"),
        QRegularExpression::MultilineOption);
    SectionGraph out;
    for (const auto& [section, text] : python_prelude_sections())
      for (auto it = def.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        for (int i = 1; i <= 3; ++i)
          if (!m.captured(i).isEmpty()) out.defined_in.insert(m.captured(i), section);
      }
    for (const auto& [section, text] : python_prelude_sections())
      for (const QString& n : helper_names(text)) {
        const QString where = out.defined_in.value(n);
        if (!where.isEmpty() && where != section) out.needs[section].insert(where);
      }
    return out;
  }();
  return g;
}

QStringList in_order(const QSet<QString>& groups) {
  QStringList out;
  for (const auto& s : python_prelude_sections())
    if (s.first != kBase && groups.contains(s.first)) out << s.first;
  return out;
}

}  // namespace

const QList<QPair<QString, QString>>& python_prelude_sections() {
  static const QList<QPair<QString, QString>> sections = read_sections();
  return sections;
}

QStringList python_prelude_closure(const QStringList& groups) {
  const SectionGraph& g = graph();
  QSet<QString> seen;
  QStringList todo = groups;
  todo << kBase;
  while (!todo.isEmpty()) {
    const QString s = todo.takeLast();
    if (seen.contains(s)) continue;
    seen.insert(s);
    for (const QString& n : g.needs.value(s)) todo << n;
  }
  return in_order(seen);
}

QStringList python_prelude_needs(const QString& code) {
  const SectionGraph& g = graph();
  QStringList groups;
  for (const QString& n : helper_names(code)) {
    const QString where = g.defined_in.value(n);
    if (!where.isEmpty()) groups << where;
  }
  return python_prelude_closure(groups);
}

}  // namespace tavrixcore::engine::lang
