#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Registers a model folder in the worker's experiment store.
class RegisterModelRequest : public RequestRecord<RegisterModelRequest> {
 public:
  RegisterModelRequest() = default;
  explicit RegisterModelRequest(QString model_dir) : model_dir(std::move(model_dir)) {}
  static const RecordLayout<RegisterModelRequest>& layout();

  QString model_dir;
};

}  // namespace tavrixcore
