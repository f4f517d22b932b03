/*
 * Declares the reply with a model's configuration and preparation worksheet, both held as optional
 * strings.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to GetModelMetaRequest.
class GetModelMetaResponse : public ResponseRecord<GetModelMetaResponse> {
 public:
  static const RecordLayout<GetModelMetaResponse>& layout();

  std::optional<QString> model_config_json;
  std::optional<QString> prepare_ws_b64;
};

}  // namespace tavrixcore
