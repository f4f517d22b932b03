#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// Creates a folder on the worker or in object storage.
class CreateFolderRequest : public Request {
 public:
  CreateFolderRequest() = default;
  CreateFolderRequest(QString full_path, ConnConfPtr conn_conf);
  QString type_name() const override { return QStringLiteral("CreateFolderRequest"); }
  QJsonObject to_json() const override;
  static CreateFolderRequest from_json(const QJsonObject& o);

  QString full_path;
  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
