#pragma once

#include <QJsonObject>
#include <QList>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/file_transfer/file_status.h"

namespace tavrixcore {

// The answer to CopyObjectsRequest: the source files as listed and the files written (keys or worker paths).
class CopyObjectsResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("CopyObjectsResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QList<FileStatus> source_file_status_list;
  QList<FileStatus> target_file_status_list;
};

}  // namespace tavrixcore
