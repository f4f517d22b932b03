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

QString DefinedConnection::make_key(const std::optional<QString>& tree_path, const QString& name) {
  QStringList parts;
  if (tree_path) {
    for (const QString& p : tree_path->split(QLatin1Char('/'), Qt::SkipEmptyParts)) parts << p.trimmed();
  }
  parts << name;
  return parts.join(QLatin1Char('/'));
}

}  // namespace tavrixcore
