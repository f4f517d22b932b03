#pragma once

#include <QString>

namespace tavrixcore {

// A workflow (DAG) deployed to a workflow service.
struct AirflowDag {
  QString dag_id;
  QString description;
};

}  // namespace tavrixcore
