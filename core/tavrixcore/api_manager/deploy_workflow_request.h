#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Sends a worker folder to a workflow service.
class DeployWorkflowRequest : public Request {
 public:
  DeployWorkflowRequest() = default;
  DeployWorkflowRequest(QString workflow_service_key, QString destination_dir_path, QString files_dir_path);
  QString type_name() const override { return QStringLiteral("DeployWorkflowRequest"); }
  QJsonObject to_json() const override;
  static DeployWorkflowRequest from_json(const QJsonObject& o);

  QString workflow_service_key;
  QString destination_dir_path;
  QString files_dir_path;
};

}  // namespace tavrixcore
