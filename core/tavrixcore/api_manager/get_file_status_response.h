#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/file_transfer/file_status.h"

namespace tavrixcore {

// The answer to GetFileStatusRequest.
class GetFileStatusResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GetFileStatusResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QList<FileStatus> file_status_list;
};

}  // namespace tavrixcore
