/*
 * Asks the region's console client for its workflow services and leaves the list and the outcome
 * in workflow_services and op_result.
 */
#include "widgets/get_workflow_services_thread.h"

#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

GetWorkflowServicesThread::GetWorkflowServicesThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                                                     const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg.isEmpty() ? DEFAULT_ERROR_MSG : error_msg), region(std::move(region)) {
  // Uses the member, since the parameter was already moved from.
  client = std::make_unique<tavrixcore::K8sConsoleClient>(this->region);
}

GetWorkflowServicesThread::~GetWorkflowServicesThread() = default;

void GetWorkflowServicesThread::_run() {
  auto [services, result] = client->get_workflow_services();
  // Stored before success is checked, so a failed run replaces an earlier list too.
  workflow_services = services;
  op_result = result;
  // A failure without a text would reach the user as nothing at all.
  if (!op_result.success && op_result.msg.isEmpty()) op_result.msg = error_msg;
}
