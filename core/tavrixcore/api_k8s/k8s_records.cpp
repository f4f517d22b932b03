#include <QJsonArray>

#include "tavrixcore/api_k8s/k8s_connection_record.h"
#include "tavrixcore/api_k8s/k8s_node_record.h"

namespace tavrixcore {

K8sNodeRecord K8sNodeRecord::from_json(const QJsonObject& o) {
  K8sNodeRecord r;
  r.instance_id = o.value("instance_id").toString();
  r.uuid = o.value("uuid").toString();
  r.name = o.value("name").toString();
  r.instance_type = o.value("instance_type").toString();
  r.template_id = o.value("template_id").toString();
  r.version = o.value("version").toString();
  r.state = NodeState(o.value("state").toInt(int(NodeState::PENDING)));
  r.ready = o.value("ready").toBool();
  r.owner = o.value("owner").toString();
  r.created = QDateTime::fromString(o.value("created").toString(), Qt::ISODate);
  r.disk_size_gb = o.value("disk_size_gb").toInteger();
  r.auto_shut_down_minutes = o.value("auto_shut_down_minutes").toInt();
  r.host = o.value("host").toString(QStringLiteral("127.0.0.1"));
  r.ws_port = o.value("ws_port").toInt();
  return r;
}

QJsonObject K8sNodeRecord::to_json() const {
  return QJsonObject{{"instance_id", instance_id},
                     {"uuid", uuid},
                     {"name", name},
                     {"instance_type", instance_type},
                     {"template_id", template_id},
                     {"version", version},
                     {"state", int(state)},
                     {"state_name", tavrixcore::name(state)},
                     {"ready", ready},
                     {"owner", owner},
                     {"created", created.toString(Qt::ISODate)},
                     {"disk_size_gb", disk_size_gb},
                     {"auto_shut_down_minutes", auto_shut_down_minutes},
                     {"host", host},
                     {"ws_port", ws_port}};
}

QJsonObject K8sLaunchRequest::to_json() const {
  QJsonObject files;
  for (auto it = home_settings_files.begin(); it != home_settings_files.end(); ++it)
    files.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
  return QJsonObject{{"name", name},
                     {"instance_type", instance_type},
                     {"template_id", template_id},
                     {"disk_size_gb", disk_size_gb},
                     {"additional_params", QJsonObject::fromVariantMap(additional_params)},
                     {"home_settings_files", files}};
}

K8sConnectionRecord K8sConnectionRecord::from_json(const QJsonObject& o) {
  K8sConnectionRecord r;
  r.uuid = o.value("uuid").toString();
  r.name = o.value("name").toString();
  if (o.value("tree_path").isString()) r.tree_path = o.value("tree_path").toString();
  r.can_write = o.value("can_write").toBool(true);
  r.editable = o.value("editable").toBool(true);
  r.kind = o.value("kind").toString(QStringLiteral("data"));
  r.url = o.value("url").toString();
  r.conn_conf = o.value("conn_conf").toObject();
  return r;
}

QJsonObject K8sConnectionRecord::to_json() const {
  QJsonObject o{{"uuid", uuid}, {"name", name}, {"can_write", can_write}, {"editable", editable},
                {"kind", kind}, {"url", url},   {"conn_conf", conn_conf}};
  o.insert("tree_path", tree_path ? QJsonValue(*tree_path) : QJsonValue(QJsonValue::Null));
  return o;
}

}  // namespace tavrixcore
