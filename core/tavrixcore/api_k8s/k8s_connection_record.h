#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavrixcore {

// A defined connection as a Kubernetes-hosted service keeps it. conn_conf is the configuration's JSON form
// with secrets in clear (ConnConf::to_json_clear): it travels only in request bodies to the service, which
// stores the secrets protected; never log it.
struct K8sConnectionRecord {
  QString uuid;
  QString name;
  std::optional<QString> tree_path;
  bool can_write = true;
  bool editable = true;
  QString kind;  // "data", "model", "workflow", "experiment" (the built-in ones are not editable)
  QString url;   // service page of workflow and experiment connections
  QJsonObject conn_conf;

  static K8sConnectionRecord from_json(const QJsonObject& o);
  QJsonObject to_json() const;
};

}  // namespace tavrixcore
