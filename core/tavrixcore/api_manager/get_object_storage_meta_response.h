#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/util/object_storage_meta.h"

namespace tavrixcore {

// The answer to GetObjectStorageMetaRequest.
class GetObjectStorageMetaResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GetObjectStorageMetaResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QList<ObjectStorageMeta> meta_list;
  std::optional<QString> element_uuid;
  std::optional<QString> next_token;
};

}  // namespace tavrixcore
