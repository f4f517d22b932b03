#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to GenerateCodeRequest.
class GenerateCodeResponse : public ResponseRecord<GenerateCodeResponse> {
 public:
  static const RecordLayout<GenerateCodeResponse>& layout();

  QStringList generated_file_paths;
  // The files of an earlier export of the same name that the request would have replaced (nothing written then).
  std::optional<QStringList> existing_file_paths;
};

}  // namespace tavrixcore
