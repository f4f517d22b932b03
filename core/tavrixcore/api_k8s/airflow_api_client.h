#pragma once

#include <QList>
#include <memory>
#include <utility>

#include "tavrixcore/api_k8s/airflow_dag.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

class K8sRegion;

// The workflows deployed to a region's workflow service. [ui] with a 10-second time-out.
class AirflowApiClient {
 public:
  // workflow_service_key "" = the region's first workflow service.
  explicit AirflowApiClient(std::shared_ptr<K8sRegion> region, QString workflow_service_key = {});

  // Every DAG the signed-in user deployed: id = file stem of each *_dag.py, description = its module
  // docstring's first line.
  std::pair<QList<AirflowDag>, OPResult> get_dags();

 private:
  std::shared_ptr<K8sRegion> region_;
  QString workflow_service_key_;
};

}  // namespace tavrixcore
