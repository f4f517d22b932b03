#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include "tavrixcore/cloud_def/node_state.h"

namespace tavrixcore {

// A Cloud Worker run by a Kubernetes-hosted service, as the service lists it.
struct K8sNodeRecord {
  QString instance_id;
  QString uuid;
  QString name;
  QString instance_type;
  QString template_id;
  QString version;
  NodeState state = NodeState::PENDING;
  bool ready = false;
  QString owner;  // user name of the account that launched it
  QDateTime created;
  qint64 disk_size_gb = 0;
  int auto_shut_down_minutes = 0;
  QString host;     // "127.0.0.1"
  int ws_port = 0;  // the worker service: ws://<host>:<ws_port>/node and /w/<worker id>

  static K8sNodeRecord from_json(const QJsonObject& o);
  QJsonObject to_json() const;
};

// What a launch asks the service for.
struct K8sLaunchRequest {
  QString name;
  QString instance_type;  // a size of the Kubernetes catalogue ("small", "medium", ...)
  QString template_id;    // an image of the catalogue
  qint64 disk_size_gb = 0;
  QVariantMap additional_params;                  // "startup_script", "auto_shut_down_minutes", "app_version"
  QMap<QString, QByteArray> home_settings_files;  // written into the worker home's .tavrix/ (0600)

  QJsonObject to_json() const;
};

// A worker's bearer token for handshakes and page requests (JWT-like, HS256).
struct K8sWorkerToken {
  QString token;  // secret: never log or show
  QDateTime expires_at;
};

}  // namespace tavrixcore
