#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrixcore {

// A worker image a Cloud Worker can be launched from.
struct InstanceTemplate {
  QString instance_template_id;  // image reference, e.g. "registry.sim.local/tavrix/tavrix:24.1.0"
  std::optional<int> order;
  QString min_app_version;
  QString rec_app_version;
  bool is_gpu = false;
  QString version;
  QString startup_script;
  QDateTime created_date;
  QString friendly_name;
  QString extension;  // connection-kind extension the image carries ("oracle", "geo-db"), "" when none

  bool operator==(const InstanceTemplate&) const = default;

  // The simulated registry's catalogue for Kubernetes and AWS workers.
  static QList<InstanceTemplate> catalogue();
};

}  // namespace tavrixcore
