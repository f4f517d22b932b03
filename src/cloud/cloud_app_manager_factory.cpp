#include "cloud/cloud_app_manager_factory.h"

#include "tavrixcore/core_def/errors.h"

QPointer<CloudAppManager>& CloudAppManagerFactory::_instance() {
  static QPointer<CloudAppManager> instance;
  return instance;
}

CloudAppManager* CloudAppManagerFactory::create_singleton(QWidget* parent) {
  if (!_instance()) _instance() = new CloudAppManager(parent);
  return _instance();
}

CloudAppManager* CloudAppManagerFactory::get_singleton() {
  if (!_instance()) throw tavrixcore::Error(NO_MANAGER);
  return _instance();
}

CloudAppManager* CloudAppManagerFactory::find_singleton() { return _instance(); }

void CloudAppManagerFactory::set_singleton(CloudAppManager* manager) { _instance() = manager; }
