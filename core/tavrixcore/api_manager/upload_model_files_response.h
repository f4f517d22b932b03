#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to UploadModelFilesRequest.
class UploadModelFilesResponse : public ResponseRecord<UploadModelFilesResponse> {
 public:
  static const RecordLayout<UploadModelFilesResponse>& layout();

  QString model_url;
};

}  // namespace tavrixcore
