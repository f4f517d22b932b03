#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Runs a batch of steps on the worker; accepted at once, run asynchronously.
class RunStepsRequest : public RequestRecord<RunStepsRequest> {
 public:
  RunStepsRequest() = default;
  RunStepsRequest(QList<QJsonObject> step_dict_list, bool reset_steps)
      : step_dict_list(std::move(step_dict_list)), reset_steps(reset_steps) {}
  static const RecordLayout<RunStepsRequest>& layout();

  QList<QJsonObject> step_dict_list;
  bool reset_steps = false;
};

}  // namespace tavrixcore
