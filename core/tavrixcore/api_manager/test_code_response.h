#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to TestCodeRequest.
class TestCodeResponse : public ResponseRecord<TestCodeResponse> {
 public:
  static const RecordLayout<TestCodeResponse>& layout();

  QString test_result_csv_b;
};

}  // namespace tavrixcore
