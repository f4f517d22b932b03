/*
 * Declares the request for a model's metadata, which names the model by URI, by JSON path or by
 * both.
 */
#pragma once

#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// A model's configuration and preparation worksheet.
class GetModelMetaRequest : public RequestRecord<GetModelMetaRequest, GetModelMetaResponse> {
 public:
  GetModelMetaRequest() = default;
  GetModelMetaRequest(std::optional<QString> model_uri, std::optional<QString> model_json_path)
      : model_uri(std::move(model_uri)), model_json_path(std::move(model_json_path)) {}
  static const RecordLayout<GetModelMetaRequest>& layout();

  // Both fields are unset after default construction; the type itself enforces no choice between
  // them.
  std::optional<QString> model_uri;
  std::optional<QString> model_json_path;
};

}  // namespace tavrixcore
