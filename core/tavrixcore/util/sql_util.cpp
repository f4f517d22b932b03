#include "tavrixcore/util/sql_util.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

namespace {
const QRegularExpression& internal_name_re() {
  // Optional qualifiers ("memory"."main". or main.), optional quotes, then the internal name.
  static const QRegularExpression re(
      QStringLiteral(R"((?:"?[A-Za-z_][A-Za-z0-9_]*"?\.)*"?\bw_[0-9a-f]{8}_[vt][0-9]+\b"?)"));
  return re;
}
}  // namespace

bool SQLUtil::is_internal_table_name(const QString& name) {
  static const QRegularExpression exact(QStringLiteral(R"(^w_[0-9a-f]{8}_[vt][0-9]+$)"));
  return exact.match(name).hasMatch();
}

QString SQLUtil::replace_table_name(const QString& text, const QString& table_name) {
  if (text.isEmpty()) return text;
  // Built by hand: the table name is inserted literally, whatever characters it holds.
  QString out;
  qsizetype last = 0;
  auto it = internal_name_re().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    out += table_name;
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

QString SQLUtil::engine_reason(const QString& text, const QString& file) {
  // The engine's messages start with their class ("Invalid Input Error: ", "Binder Error: "), perhaps after the
  // class of the exception that carries them ("Error: "); what follows their first line (a quoted query, a
  // file's lines, hints) is not kept.
  static const QRegularExpression engine_line(
      QStringLiteral(R"(^(?:[A-Za-z]+: )?[A-Z][A-Za-z]*(?: [A-Z][A-Za-z]*)* Error: )"));
  static const QRegularExpression quoted_query(QStringLiteral(R"(^\s*LINE \d+:)"));
  QStringList kept;
  for (const QString& line : text.trimmed().split(QLatin1Char('\n'))) {
    if (quoted_query.match(line).hasMatch()) break;
    kept << line;
    if (engine_line.match(line).hasMatch()) break;
  }
  const QString joined = kept.join(QLatin1Char('\n')).trimmed();
  const QString dir = CorePaths::temp_folder();
  if (dir.isEmpty()) return joined;
  // A path inside the folder, up to a quote, a space, a parenthesis or the end, without the punctuation after it.
  // A folder (one said to have no room) reads as the temporary folder itself, a file as `file`.
  static const QRegularExpression tail_punct(QStringLiteral(R"([:.,;]+$)"));
  const QRegularExpression path(QRegularExpression::escape(QDir::cleanPath(dir)) + QStringLiteral(R"(/[^'"\s)]*)"));
  QString out;
  qsizetype last = 0;
  for (auto it = path.globalMatch(joined); it.hasNext();) {
    const auto m = it.next();
    QString found = m.captured();
    const auto punct = tail_punct.match(found);
    if (punct.hasMatch()) found.chop(punct.capturedLength());
    const bool folder = joined.left(m.capturedStart()).endsWith(QStringLiteral("folder ")) || QFileInfo(found).isDir();
    out += joined.mid(last, m.capturedStart() - last);
    out += folder ? QDir::toNativeSeparators(QDir::cleanPath(dir))
                  : (file.isEmpty() ? QStringLiteral("a temporary file") : file);
    last = m.capturedStart() + found.size();
  }
  out += joined.mid(last);
  return out;
}

}  // namespace tavrixcore
