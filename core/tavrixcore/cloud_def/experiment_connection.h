#pragma once

#include "tavrixcore/cloud_def/defined_connection.h"

namespace tavrixcore {

// One experiment-tracking service (url = its page).
class ExperimentConnection : public DefinedConnection {
 public:
  ExperimentConnection() {
    editable = false;
    can_write = false;
  }
  bool is_experiment_connection() const override { return true; }
};

}  // namespace tavrixcore
