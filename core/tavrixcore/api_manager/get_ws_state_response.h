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
  // The columns of each step's result (WorksheetManager::step_columns_json()); none when not all are known.
  std::optional<QList<QJsonObject>> step_columns;
};

}  // namespace tavrixcore
