/*
 * Gives a new connection its uuid, builds its key from a folder path and name, and words the
 * reason why a folder path is refused.
 */
#include "tavrixcore/cloud_def/defined_connection.h"

#include <QUuid>

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

DefinedConnection::DefinedConnection() : uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DefinedConnection::~DefinedConnection() = default;

QString DefinedConnection::friendly_desc() const {
  if (!name.isEmpty()) return name;
  if (conn_conf) return conn_conf->friendly_desc();
  return url;
}

// Empty parts are dropped and folders trimmed: path "a//b /" with name "n" gives "a/b/n"; without
// a path the key is just "n".
QString DefinedConnection::make_key(const std::optional<QString>& tree_path, const QString& name) {
  QStringList parts;
  if (tree_path) {
    for (const QString& p : tree_path->split(QLatin1Char('/'), Qt::SkipEmptyParts)) parts << p.trimmed();
  }
  parts << name;
  return parts.join(QLatin1Char('/'));
}

QString DefinedConnection::tree_path_error(const std::optional<QString>& tree_path) {
  if (!tree_path || tree_path->isEmpty()) return {};
  const QString& path = *tree_path;
  const QString intro = QStringLiteral("Navigation path \"%1\" is not valid: ").arg(path);
  if (path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
    return intro + QStringLiteral("it may not start or end with \"/\"");
  // This split keeps empty parts, so "a//b" yields "a", "", "b" and is refused, as is the blank
  // folder in "a/ /b".
  for (const QString& folder : path.split(QLatin1Char('/'))) {
    const QString f = folder.trimmed();
    if (f.isEmpty()) return intro + QStringLiteral("a folder name is empty");
    if (f == QLatin1String(".") || f == QLatin1String(".."))
      return intro + QStringLiteral("\"%1\" is not a folder name").arg(f);
  }
  return {};
}

}  // namespace tavrixcore
