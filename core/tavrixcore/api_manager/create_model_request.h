#pragma once

#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Starts a model build, reports its progress (status_check), or ends the running build (abort).
class CreateModelRequest : public RequestRecord<CreateModelRequest, CreateModelResponse> {
 public:
  CreateModelRequest() = default;
  CreateModelRequest(ModelConfigPtr model_config, bool status_check, qint64 last_reported_log_byte)
      : model_config(std::move(model_config)),
        status_check(status_check),
        last_reported_log_byte(last_reported_log_byte) {}
  static const RecordLayout<CreateModelRequest>& layout();

  ModelConfigPtr model_config;
  bool status_check = false;
  qint64 last_reported_log_byte = 0;
  bool abort = false;
};

}  // namespace tavrixcore
