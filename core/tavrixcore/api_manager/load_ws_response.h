#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to LoadWSRequest.
class LoadWSResponse : public ResponseRecord<LoadWSResponse> {
 public:
  static const RecordLayout<LoadWSResponse>& layout();

  QString ws_uuid;
  QList<QJsonObject> step_dict_list;
  qint64 row_count = 0;
  // The columns of each step's result (WorksheetManager::step_columns_json()); none when not all are known.
  std::optional<QList<QJsonObject>> step_columns;
};

}  // namespace tavrixcore
