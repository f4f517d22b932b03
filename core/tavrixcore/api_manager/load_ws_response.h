#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to LoadWSRequest.
class LoadWSResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("LoadWSResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString ws_uuid;
  QList<QJsonObject> step_dict_list;
  qint64 row_count = 0;
};

}  // namespace tavrixcore
