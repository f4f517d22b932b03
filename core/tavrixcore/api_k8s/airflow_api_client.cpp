#include "tavrixcore/api_k8s/airflow_api_client.h"

#include "tavrixcore/api_k8s/k8s_console_client.h"

namespace tavrixcore {

AirflowApiClient::AirflowApiClient(std::shared_ptr<K8sRegion> region, QString workflow_service_key)
    : region_(std::move(region)), workflow_service_key_(std::move(workflow_service_key)) {}

std::pair<QList<AirflowDag>, OPResult> AirflowApiClient::get_dags() { return {{}, K8sConsoleClient::not_available()}; }

}  // namespace tavrixcore
