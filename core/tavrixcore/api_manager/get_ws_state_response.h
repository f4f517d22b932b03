#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to GetWSStateRequest.
class GetWSStateResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GetWSStateResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  bool busy = false;
  QList<QJsonObject> step_dict_list;
  std::optional<QStringList> async_op_issues_json_list;
  qint64 row_count = 0;
};

}  // namespace tavrixcore
