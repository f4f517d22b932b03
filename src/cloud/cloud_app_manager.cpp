#include "cloud/cloud_app_manager.h"

#include "tavrixcore/core_conf/log_manager.h"

CloudAppManager::CloudAppManager(QObject* parent) : QObject(parent) {}

void CloudAppManager::clean_up_workers_for_all_regions() {
  tavrixcore::log_manager_glbl().get_logger().debug(
      QStringLiteral("Cloud Worker clean-up: no workers are managed in this build"));
}
