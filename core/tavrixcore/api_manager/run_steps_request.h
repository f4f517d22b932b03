#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Runs a batch of steps on the worker; accepted at once, run asynchronously.
class RunStepsRequest : public RequestRecord<RunStepsRequest> {
 public:
  RunStepsRequest() = default;
  RunStepsRequest(QList<QJsonObject> step_dict_list, bool reset_steps, QStringList model_service_hosts = {})
      : step_dict_list(std::move(step_dict_list)),
        reset_steps(reset_steps),
        model_service_hosts(std::move(model_service_hosts)) {}
  static const RecordLayout<RunStepsRequest>& layout();

  QList<QJsonObject> step_dict_list;
  bool reset_steps = false;
  // The application's signed-in model services ("scheme://host:port"), where PREDICT_API steps may send rows.
  QStringList model_service_hosts;
};

}  // namespace tavrixcore
