#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "forms/deploy_forms.h"
#include "foundation/explore2_task.h"
#include "foundation/thread_manager.h"
#include "widgets/tvx_dialog.h"

class CloudAppManager;
class Explore2ResultBase;
class GetWorkflowServicesThread;
class TVXThread;
namespace tavrixcore {
class CloudNode;
class CloudRegion;
class K8sRegion;
class Logger;
struct WorkflowService;
}  // namespace tavrixcore

// Collects what to deploy to a workflow service: a folder of workflow files (local, or on a Cloud Worker chosen
// in the explorer), the workflow key, a Kubernetes region and one of its workflow services. OK checks that all
// four are given; the caller reads them after an accepted exec(). The region list holds the placeholder and the
// Cloud Worker manager's Kubernetes regions by hash key; the service list is filled by a background listing
// whose answer counts only while its region is still the current entry.
class DeployWorkflowDialog : public TVXDialog {
  Q_OBJECT

 public:
  // Throws InvalidInputError(NO_K8S_REGION_MSG) when the Cloud Worker manager (if any) knows no Kubernetes
  // region: there is nothing to deploy to.
  explicit DeployWorkflowDialog(QWidget* parent);
  ~DeployWorkflowDialog() override;

  void accept() override;

  // None for the placeholder, or a region that is no longer known.
  std::shared_ptr<tavrixcore::CloudRegion> selected_region() const;
  // The worker of the last explorer choice; none for a local folder or before any choice.
  std::shared_ptr<tavrixcore::CloudNode> selected_node() const { return _node; }
  // None when the service list is empty.
  std::optional<QString> workflow_service_key() const;
  // As shown, not trimmed.
  QString workflow_files_dir() const;
  QString workflow_key() const;

  inline static const QString SELECT_REGION = QStringLiteral("Please select a cloud region");
  inline static const QString NO_K8S_REGION_MSG =
      QStringLiteral("Deploying a workflow needs a signed-in Kubernetes service region.");
  inline static const QString NO_SERVICE_MSG = QStringLiteral(
      "There is no Workflow Service defined or you do not have the necessary permissions to use any.\nPlease "
      "contact your system administrator for assistance.");
  inline static const QString NOT_A_FOLDER_MSG = QStringLiteral(
      "Please select a folder containing workflow files\non the Cloud Worker you are currently using\n(or on your "
      "local computer).\n\n");
  inline static const QString WORKER_OUTSIDE_REGIONS_MSG = QStringLiteral(
      "Please select a folder on a Cloud Worker of a Kubernetes service region, or on your local computer.");
  inline static const QString SELECT_LOCATION_MSG = QStringLiteral("Please select workflow files location");
  inline static const QString SELECT_SERVICE_MSG = QStringLiteral("Please select a workflow service");
  inline static const QString SELECT_KEY_MSG = QStringLiteral("Please select a workflow (DAG) key");
  inline static const QString SELECT_DIR_BUTTON_TEXT = QStringLiteral("Select workflow files directory");

  // Tests put their own listing job or explorer answer here; unset, the real job and Exp2Dialog are used.
  using ServicesJobFactory =
      std::function<GetWorkflowServicesThread*(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region)>;
  inline static ServicesJobFactory make_workflow_services_thread;
  // The explorer's choice for the task, none when cancelled.
  using ExplorePath = std::function<std::shared_ptr<Explore2ResultBase>(QWidget* parent, const Explore2Task& task)>;
  inline static ExplorePath explore_path;

  Ui_WorkflowDeployForm ui;
  CloudAppManager* cloud_node_mgr = nullptr;
  ThreadManager thread_manager;

  // The steps the widgets' signals run; tests call them directly.
  void _on_region_combo_changed();
  void _get_workflow_services_thread_finished(GetWorkflowServicesThread* thread);
  void _explore_workflow_path_task_complete(const std::shared_ptr<Explore2ResultBase>& explore2_result);

 private:
  void _initialize_region_combo();
  void _create_event_handlers();
  void _start_get_workflow_services_thread(const std::shared_ptr<tavrixcore::K8sRegion>& region);
  void _populate_workflow_services_combo(const QList<tavrixcore::WorkflowService>& workflow_services);
  void _reset_workflow_combo();
  void _on_workflow_files_location_tool_button_clicked();
  void _start_explore_workflow_path();
  void _set_selected_region(const std::shared_ptr<tavrixcore::CloudRegion>& region);
  void _disable_region_combo();
  void _enable_region_combo();

  std::shared_ptr<tavrixcore::CloudNode> _node;
  // The last listing started; only its answer may fill the service list.
  QPointer<GetWorkflowServicesThread> _latest_listing;
};
