#include "cloud/cloud_app_manager.h"
#include "foundation/msg_box.h"

void CloudAppManager::launch_k8s(const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                 const tavrixcore::InstanceTemplate& instance_template,
                                 const tavrixcore::CloudInstanceTypeDef& instance_type, const QString& name,
                                 const std::optional<QString>& startup_script) {
  Q_UNUSED(region);
  Q_UNUSED(instance_template);
  Q_UNUSED(instance_type);
  Q_UNUSED(name);
  Q_UNUSED(startup_script);
  _alert_box->information(NOT_AVAILABLE.arg(QStringLiteral("Starting a Cloud Worker")));
}

void CloudAppManager::launch_local_container(const RegionPtr& region) {
  Q_UNUSED(region);
  _alert_box->information(NOT_AVAILABLE.arg(QStringLiteral("Starting a local container")));
}
