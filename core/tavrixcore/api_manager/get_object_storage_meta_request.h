#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// One level of a worker folder or bucket listing.
class GetObjectStorageMetaRequest : public Request {
 public:
  GetObjectStorageMetaRequest() = default;
  GetObjectStorageMetaRequest(ConnConfPtr conn_conf, QString prefix, int max_size,
                              std::optional<QString> starting_token, std::optional<QString> element_uuid);
  QString type_name() const override { return QStringLiteral("GetObjectStorageMetaRequest"); }
  QJsonObject to_json() const override;
  static GetObjectStorageMetaRequest from_json(const QJsonObject& o);

  ConnConfPtr conn_conf;
  QString prefix;
  int max_size = 0;
  std::optional<QString> starting_token;
  std::optional<QString> element_uuid;
};

}  // namespace tavrixcore
