#pragma once

#include "tavrixcore/cloud_def/defined_connection.h"

namespace tavrixcore {

// One workflow service of a Kubernetes-hosted service (url = its page).
class WorkflowsConnection : public DefinedConnection {
 public:
  WorkflowsConnection() {
    editable = false;
    can_write = false;
  }
  bool is_workflow_connection() const override { return true; }
};

}  // namespace tavrixcore
