#include "deploy/deploy_workflow_dialog.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_dialog.h"
#include "foundation/explore2_result.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_k8s/workflow_service.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "widgets/get_workflow_services_thread.h"

using namespace tavrixcore;

namespace {

// The last component of a path; empty when the path ends with a separator.
QString base_name(const QString& path) {
#ifdef Q_OS_WIN
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
#else
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#endif
  return path.mid(cut + 1);
}

}  // namespace

DeployWorkflowDialog::DeployWorkflowDialog(QWidget* parent) : TVXDialog(parent) {
  ui.setupUi(this);
  cloud_node_mgr = CloudAppManagerFactory::find_singleton();
  _initialize_region_combo();
  _create_event_handlers();
  adjustSize();
}

DeployWorkflowDialog::~DeployWorkflowDialog() = default;

void DeployWorkflowDialog::_initialize_region_combo() {
  const QList<std::shared_ptr<CloudRegion>> regions =
      cloud_node_mgr ? cloud_node_mgr->get_k8s_region_list() : QList<std::shared_ptr<CloudRegion>>{};
  if (regions.isEmpty()) throw InvalidInputError(NO_K8S_REGION_MSG);
  ui.region_combo->addItem(SELECT_REGION, QVariant());
  for (const auto& region : regions) ui.region_combo->addItem(region->long_name, region->hash_key());
  ui.region_combo->setCurrentIndex(0);
}

void DeployWorkflowDialog::_create_event_handlers() {
  connect(ui.workflow_files_location_tool_button, &QToolButton::clicked, this,
          [this] { _on_workflow_files_location_tool_button_clicked(); });
  connect(ui.region_combo, &QComboBox::currentIndexChanged, this, [this] { _on_region_combo_changed(); });
}

// ---- getters

std::shared_ptr<CloudRegion> DeployWorkflowDialog::selected_region() const {
  const QString hash_key = ui.region_combo->currentData().toString();
  if (hash_key.isEmpty()) return nullptr;
  return CloudRegions::find_with_hash_key(hash_key);
}

std::optional<QString> DeployWorkflowDialog::workflow_service_key() const {
  const QVariant data = ui.workflow_service_combo->currentData();
  if (!data.isValid() || data.metaType() != QMetaType::fromType<WorkflowService>()) return std::nullopt;
  return data.value<WorkflowService>().key;
}

QString DeployWorkflowDialog::workflow_files_dir() const { return ui.workflow_files_location_line_edit->text(); }

QString DeployWorkflowDialog::workflow_key() const { return ui.workflow_key_line_edit->text(); }

// ---- region and workflow service

void DeployWorkflowDialog::_on_region_combo_changed() {
  const auto region = std::dynamic_pointer_cast<K8sRegion>(selected_region());
  if (!region) return;
  _reset_workflow_combo();
  _start_get_workflow_services_thread(region);
}

void DeployWorkflowDialog::_start_get_workflow_services_thread(const std::shared_ptr<K8sRegion>& region) {
  GetWorkflowServicesThread* thread = make_workflow_services_thread ? make_workflow_services_thread(this, region)
                                                                    : new GetWorkflowServicesThread(this, region);
  _latest_listing = thread;
  thread_manager.start_thread(thread, [this](TVXThread* t) {
    _get_workflow_services_thread_finished(static_cast<GetWorkflowServicesThread*>(t));
  });
}

void DeployWorkflowDialog::_get_workflow_services_thread_finished(GetWorkflowServicesThread* thread) {
  // An answer for a region no longer current would pair that region's service with another region.
  const auto current = selected_region();
  if (!thread || thread != _latest_listing.data() || !thread->region || !current ||
      thread->region->hash_key() != current->hash_key()) {
    logger().debug(QStringLiteral("Dropped a workflow service listing of a region no longer chosen"));
    return;
  }
  _latest_listing = nullptr;
  if (thread->op_result.success && thread->workflow_services && !thread->workflow_services->isEmpty()) {
    _populate_workflow_services_combo(*thread->workflow_services);
    return;
  }
  _reset_workflow_combo();
  alert_box.warning(NO_SERVICE_MSG);
}

void DeployWorkflowDialog::_populate_workflow_services_combo(const QList<WorkflowService>& workflow_services) {
  ui.workflow_service_combo->clear();
  for (const WorkflowService& service : workflow_services)
    ui.workflow_service_combo->addItem(service.name, QVariant::fromValue(service));
  ui.workflow_service_combo->setCurrentIndex(0);
}

void DeployWorkflowDialog::_reset_workflow_combo() { ui.workflow_service_combo->clear(); }

// ---- workflow files folder

void DeployWorkflowDialog::_on_workflow_files_location_tool_button_clicked() { _start_explore_workflow_path(); }

void DeployWorkflowDialog::_start_explore_workflow_path() {
  const Explore2Task task{.mode = Explore2Mode::SELECT_PATH,
                          .ok_button_text = SELECT_DIR_BUTTON_TEXT,
                          .allowed_conn_types = QList<TVXConn>{TVXConn::LOCAL_FILE, TVXConn::NODE_FILE}};
  std::shared_ptr<Explore2ResultBase> result;
  if (explore_path) {
    result = explore_path(this, task);
  } else {
    Exp2Dialog dialog(this, task);
    if (dialog.exec() == QDialog::Accepted) result = dialog.explore2_result;
  }
  if (result) _explore_workflow_path_task_complete(result);
}

void DeployWorkflowDialog::_explore_workflow_path_task_complete(
    const std::shared_ptr<Explore2ResultBase>& explore2_result) {
  const auto result = std::dynamic_pointer_cast<Explore2Result>(explore2_result);
  std::optional<QString> path;
  if (result) {
    if (const auto node_conf = std::dynamic_pointer_cast<NodeFileConnConf>(result->conn_conf))
      path = node_conf->file_path;
    else if (const auto local_conf = std::dynamic_pointer_cast<LocalFileConnConf>(result->conn_conf))
      path = local_conf->file_path;
  }
  if (!path) {
    alert_box.warning(NOT_A_FOLDER_MSG);
    return;
  }
  // Files on a worker of a region outside the list would be deployed to another region.
  const auto node_region = result->node ? result->node->region() : nullptr;
  if (result->node && (!node_region || ui.region_combo->findData(node_region->hash_key()) < 0)) {
    alert_box.warning(WORKER_OUTSIDE_REGIONS_MSG);
    return;
  }
  ui.workflow_files_location_line_edit->setText(*path);
  ui.workflow_key_line_edit->setText(base_name(*path));
  _node = result->node;
  if (_node) {
    _set_selected_region(node_region);
    _disable_region_combo();
  } else {
    _set_selected_region(nullptr);
    _enable_region_combo();
    _reset_workflow_combo();
  }
}

void DeployWorkflowDialog::_set_selected_region(const std::shared_ptr<CloudRegion>& region) {
  const int index = region ? ui.region_combo->findData(region->hash_key()) : 0;
  if (index > -1) ui.region_combo->setCurrentIndex(index);
}

void DeployWorkflowDialog::_disable_region_combo() { ui.region_combo->setEnabled(false); }

void DeployWorkflowDialog::_enable_region_combo() { ui.region_combo->setEnabled(true); }

// ---- OK

void DeployWorkflowDialog::accept() {
  QString refused;
  const std::optional<QString> service_key = workflow_service_key();
  if (workflow_files_dir().isEmpty())
    refused = SELECT_LOCATION_MSG;
  else if (!selected_region())
    refused = SELECT_REGION;
  else if (!service_key || service_key->isEmpty())
    refused = SELECT_SERVICE_MSG;
  else if (workflow_key().isEmpty())
    refused = SELECT_KEY_MSG;
  if (!refused.isEmpty()) {
    alert_box.error(refused, {}, {}, std::nullopt, false, true);
    return;
  }
  TVXDialog::accept();
}
