#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// One chunk of a file sent to the worker (the bytes are the payload).
class UploadFileRequest : public Request {
 public:
  UploadFileRequest() = default;
  UploadFileRequest(QString node_path, qint64 offset, qint64 size, double mtime, bool last);
  QString type_name() const override { return QStringLiteral("UploadFileRequest"); }
  QJsonObject to_json() const override;
  static UploadFileRequest from_json(const QJsonObject& o);

  QString node_path;
  qint64 offset = 0;
  qint64 size = 0;
  double mtime = 0;
  bool last = false;
  ConnConfPtr conn_conf;  // object storage: the paths are keys of its bucket; none = the worker's home
};

}  // namespace tavrixcore
