#include "tab_kinds.h"

#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_tab_kind.h"
#include "deploy/workflow_files_deployer.h"
#include "dialogs/cloud_worker_config_dialog.h"
#include "dialogs/save_dialog.h"
#include "dialogs/steps_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "explorer/exp2_dialog.h"
#include "explorer/exp2_region_home_page_widget.h"
#include "explorer/exp2_tab_kind.h"
#include "shell/tab_kind_registry.h"
#include "tabs/tabs_registration.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_kind.h"

void register_tab_kinds(TabKindRegistry& registry) {
  register_ws_tab_kind(registry);
  register_exp2_tab_kind(registry);
  register_chart_tab_kind(registry);
  register_file_transfer_tab_kind(registry);
  register_profile_tab_kind(registry);
  register_cloud_tab_kind(registry);
  // The worksheet's commands reach the dialogs and the Cloud Worker manager, which sit above it, through these.
  WSTabDialogs& dialogs = ws_tab_dialogs_glbl();
  register_ws_tab_dialogs(dialogs);
  const auto explore = [](QWidget* parent, const Explore2Task& task) -> std::optional<Explore2Result> {
    Exp2Dialog dialog(parent, task);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (auto result = std::dynamic_pointer_cast<Explore2Result>(dialog.explore2_result)) return *result;
    return std::nullopt;
  };
  StepsDialog::choose_data_source = explore;
  SaveDialog::choose_data_source = explore;
  CloudWorkerConfigDialog::choose_data_source = explore;
  // Workers, regions and launches of the Cloud Worker manager.
  CloudWorkerConfigDialog::worker_source = {
      .get_region_list =
          [] {
            CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
            return manager ? manager->get_region_list() : QList<CloudWorkerConfigDialog::RegionPtr>{};
          },
      .get_node_list =
          [](const CloudWorkerConfigDialog::RegionPtr& region) {
            CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
            return manager ? manager->get_node_list(region) : QList<CloudWorkerConfigDialog::NodePtr>{};
          },
      .get_preferred_region =
          [] {
            CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
            return manager ? manager->get_preferred_region() : CloudWorkerConfigDialog::RegionPtr{};
          },
      .launch_with_dialog =
          [](const CloudWorkerConfigDialog::RegionPtr& region) {
            if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton())
              manager->launch_with_dialog(region);
          },
  };
  Exp2RegionHomePageWidget::cloud_node_mgr_source = [] {
    QPointer<CloudAppManager> manager = CloudAppManagerFactory::get_singleton();
    return [manager](const Exp2RegionHomePageWidget::RegionPtr& region) {
      if (manager) manager->launch_with_dialog(region);
    };
  };
  dialogs.verify_wn_is_active = [] {
    CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
    return manager && manager->verify_wn_is_active();
  };
  dialogs.get_default_cloud_conf = []() -> std::optional<tavrixcore::CloudConf> {
    CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
    return manager ? manager->get_default_cloud_conf() : std::nullopt;
  };
  dialogs.refresh_node_system_stat = [](const std::shared_ptr<tavrixcore::CloudNode>& node) {
    if (CloudAppManager* manager = CloudAppManagerFactory::find_singleton()) manager->refresh_node_system_stat(node);
  };
  dialogs.deploy_workflow_files = [](QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                     const QString& workflow_service_key, const QString& workflow_key,
                                     const QString& workflow_files_dir,
                                     const std::shared_ptr<tavrixcore::CloudNode>& node) {
    // The deployer reports its own outcome and goes with its parent.
    auto* deployer =
        new WorkflowFilesDeployer(parent, region, workflow_service_key, workflow_key, workflow_files_dir, node);
    deployer->start_deployment();
  };
  dialogs.verify_k8s_is_active = [] {
    CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
    return manager && manager->verify_k8s_is_active();
  };
}
