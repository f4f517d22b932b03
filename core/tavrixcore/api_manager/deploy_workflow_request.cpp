/*
 * Maps a DeployWorkflowRequest to a JSON object of three strings and back, with each key named
 * after its member.
 */
#include "tavrixcore/api_manager/deploy_workflow_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

// The strings are taken by value and moved on, so a temporary passes into the member without a
// copy.
DeployWorkflowRequest::DeployWorkflowRequest(QString workflow_service_key_, QString destination_dir_path_,
                                             QString files_dir_path_)
    : workflow_service_key(std::move(workflow_service_key_)),
      destination_dir_path(std::move(destination_dir_path_)),
      files_dir_path(std::move(files_dir_path_)) {}

QJsonObject DeployWorkflowRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("workflow_service_key"), QJsonValue(workflow_service_key));
  o.insert(QStringLiteral("destination_dir_path"), QJsonValue(destination_dir_path));
  o.insert(QStringLiteral("files_dir_path"), QJsonValue(files_dir_path));
  return o;
}

// Nothing checks that the keys are present: an object holding only workflow_service_key "k" gives
// that key and two empty paths.
DeployWorkflowRequest DeployWorkflowRequest::from_json(const QJsonObject& o) {
  DeployWorkflowRequest r;
  r.workflow_service_key = o.value(QStringLiteral("workflow_service_key")).toString();
  r.destination_dir_path = o.value(QStringLiteral("destination_dir_path")).toString();
  r.files_dir_path = o.value(QStringLiteral("files_dir_path")).toString();
  return r;
}

}  // namespace tavrixcore
