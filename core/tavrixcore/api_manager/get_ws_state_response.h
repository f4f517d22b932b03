#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to GetWSStateRequest.
class GetWSStateResponse : public ResponseRecord<GetWSStateResponse> {
 public:
  static const RecordLayout<GetWSStateResponse>& layout();

  bool busy = false;
  QList<QJsonObject> step_dict_list;
  std::optional<QStringList> async_op_issues_json_list;
  qint64 row_count = 0;
};

}  // namespace tavrixcore
