// Python helpers of the languages' pandas back end, emitted once at the top of generated code.
#include "tavrixcore/engine/lang/python_prelude.h"

#include "tavrixcore/util/local_file.h"

namespace tavrixcore::engine::lang {

namespace {

const QString kMarker = QStringLiteral("# section: ");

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

}  // namespace

const QList<QPair<QString, QString>>& python_prelude_sections() {
  static const QList<QPair<QString, QString>> sections = read_sections();
  return sections;
}

}  // namespace tavrixcore::engine::lang
