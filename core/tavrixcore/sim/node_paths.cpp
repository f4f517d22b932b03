/*
 * Translates paths between the worker's spelling and the real folder behind it. map() turns a
 * worker path into a real one and tests that it stays in the home twice, first as text and then
 * with links resolved. to_node_path() and to_node_text() go the other way, for one path and for
 * free text.
 */
#include "tavrixcore/sim/node_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "tavrixcore/core_def/core_def.h"

namespace tavrixcore {

QString NodePaths::outside_message() { return QStringLiteral("Path is outside the Cloud Worker's file system"); }

QString NodePaths::map(const QString& home, const QString& node_path, QString* error) {
  auto refuse = [&](const QString& why) {
    if (error) *error = why;
    return QString();
  };
  const QString real_home = QFileInfo(home).canonicalFilePath();
  if (real_home.isEmpty()) return refuse(QStringLiteral("The Cloud Worker's home folder is missing"));
  QString rel = node_path.trimmed();
  const QString base = CoreDef::NODE_HOME_PATH;
  if (rel == base || rel.startsWith(base + QLatin1Char('/'))) {
    rel = rel.mid(base.size());
  } else if (rel.startsWith(QLatin1Char('~'))) {
    rel = rel.mid(1);
  } else if (rel.startsWith(QLatin1Char('/'))) {
    return refuse(outside_message());
  }
  const QString joined = QDir::cleanPath(real_home + QLatin1Char('/') + rel);
  // The added slash keeps a sibling out: with home /srv/h, /srv/h2/x fails. cleanPath has already
  // folded "..", so "a/../../x" fails here too.
  if (joined != real_home && !joined.startsWith(real_home + QLatin1Char('/'))) return refuse(outside_message());
  // Resolve symbolic links of the part that exists, then append the rest.
  QString existing = joined;
  QString rest;
  // canonicalFilePath() is empty for a path that does not exist, so a file yet to be created is
  // split: for a/new/f with only a present, rest becomes "new/f".
  while (!QFileInfo::exists(existing) && existing != real_home) {
    const QFileInfo fi(existing);
    rest = rest.isEmpty() ? fi.fileName() : fi.fileName() + QLatin1Char('/') + rest;
    existing = fi.absolutePath();
  }
  QString resolved = QFileInfo(existing).canonicalFilePath();
  if (resolved.isEmpty()) return refuse(outside_message());
  if (!rest.isEmpty()) resolved += QLatin1Char('/') + rest;
  // A link in the home that points elsewhere passes the textual test and is caught here.
  if (resolved != real_home && !resolved.startsWith(real_home + QLatin1Char('/'))) return refuse(outside_message());
  return resolved;
}

QString NodePaths::to_node_path(const QString& home, const QString& real_path) {
  const QString real_home = QFileInfo(home).canonicalFilePath();
  const QString p = QDir::cleanPath(real_path);
  if (p == real_home) return CoreDef::NODE_HOME_PATH;
  if (p.startsWith(real_home + QLatin1Char('/'))) return CoreDef::NODE_HOME_PATH + p.mid(real_home.size());
  return p;
}

QString NodePaths::to_node_text(const QString& home, QString text) {
  if (text.isEmpty()) return text;
  QStringList homes{QFileInfo(home).canonicalFilePath(), QDir::cleanPath(home)};
  // An empty entry, as from a missing home, would match at every position.
  homes.removeAll(QString());
  homes.removeDuplicates();
  for (const QString& h : std::as_const(homes)) {
    // Only whole folder names: "<home>" followed by "/" or by anything that cannot continue a name.
    const QRegularExpression at(QRegularExpression::escape(h) + QStringLiteral("(?=/|$|[^\\w.-])"));
    // With home /srv/h, "/srv/h/a" and "/srv/h:" change, while "/srv/h2" and "/srv/h.bak" stay.
    text.replace(at, CoreDef::NODE_HOME_PATH);
  }
  return text;
}

}  // namespace tavrixcore
