#include "worksheet/get_experiment_services_thread.h"

#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

GetExperimentServicesThread::GetExperimentServicesThread(QObject* parent,
                                                         std::shared_ptr<tavrixcore::K8sRegion> region_in,
                                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg.isEmpty() ? DEFAULT_ERROR_MSG : error_msg),
      region(std::move(region_in)) {
  client = std::make_unique<tavrixcore::K8sConsoleClient>(region);
}

GetExperimentServicesThread::~GetExperimentServicesThread() = default;

void GetExperimentServicesThread::_run() {
  auto [services, result] = client->get_experiment_services();
  experiment_services = services;
  op_result = result;
  // A failure without a text would reach the user as nothing at all.
  if (!op_result.success && op_result.msg.isEmpty()) op_result.msg = error_msg;
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_get_experiment_services_thread.cpp"
