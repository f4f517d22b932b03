/*
 * Declares the record that returns a model configuration together with log text and a log position
 * starting at 0.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to CreateModelRequest.
class CreateModelResponse : public ResponseRecord<CreateModelResponse> {
 public:
  static const RecordLayout<CreateModelResponse>& layout();

  ModelConfigPtr model_config;
  QString current_log;
  qint64 last_reported_log_byte = 0;
};

}  // namespace tavrixcore
