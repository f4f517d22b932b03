#include "cloud/cloud_manager_services.h"

#include <QPointer>

#include "cloud/cloud_app_manager_factory.h"

QList<WorkerSource::RegionPtr> CloudManagerWorkerSource::get_region_list() {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager ? manager->get_region_list() : QList<RegionPtr>{};
}

QList<WorkerSource::NodePtr> CloudManagerWorkerSource::get_node_list(const RegionPtr& region) {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager ? manager->get_node_list(region) : QList<NodePtr>{};
}

WorkerSource::RegionPtr CloudManagerWorkerSource::get_preferred_region() {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager ? manager->get_preferred_region() : RegionPtr{};
}

void CloudManagerWorkerSource::launch_with_dialog(const RegionPtr& region) {
  if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton()) manager->launch_with_dialog(region);
}

void CloudManagerWorkerSource::launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready) {
  if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton())
    manager->launch_with_dialog_then(region, std::move(on_ready));
}

void CloudManagerWorkerSource::start_then(const NodePtr& node, LaunchReady on_ready) {
  if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton())
    manager->start_then(node, std::move(on_ready));
}

WorkerSource::WorkerLauncher CloudManagerWorkerSource::worker_launcher() {
  QPointer<CloudAppManager> manager = CloudAppManagerFactory::get_singleton();
  return [manager](const RegionPtr& region) {
    if (manager) manager->launch_with_dialog(region);
  };
}

bool CloudManagerServices::verify_wn_is_active() {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager && manager->verify_wn_is_active();
}

std::optional<tavrixcore::CloudConf> CloudManagerServices::get_default_cloud_conf() {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager ? manager->get_default_cloud_conf() : std::nullopt;
}

void CloudManagerServices::refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>& node) {
  if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton()) manager->refresh_node_system_stat(node);
}

bool CloudManagerServices::verify_k8s_is_active() {
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager && manager->verify_k8s_is_active();
}

void CloudManagerServices::start_worker(const std::shared_ptr<tavrixcore::CloudNode>& node) {
  if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton()) manager->start_or_reboot(node, false);
}
