#pragma once

#include "tavrixcore/cloud_def/defined_connection.h"

namespace tavrixcore {

// The model registry of a Kubernetes-hosted service.
class ModelsConnection : public DefinedConnection {
 public:
  ModelsConnection() {
    editable = false;
    can_write = false;
  }
  bool is_model_connection() const override { return true; }
};

}  // namespace tavrixcore
