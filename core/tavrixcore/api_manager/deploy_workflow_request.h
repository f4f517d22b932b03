/*
 * Declares a request made of three plain strings, which start empty in a default-built one.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Sends a worker folder to a workflow service.
class DeployWorkflowRequest : public RequestRecord<DeployWorkflowRequest> {
 public:
  DeployWorkflowRequest() = default;
  // All three parameters have the same type, so swapped arguments still compile; keep the order
  // service key, destination, source files.
  DeployWorkflowRequest(QString workflow_service_key, QString destination_dir_path, QString files_dir_path)
      : workflow_service_key(std::move(workflow_service_key)),
        destination_dir_path(std::move(destination_dir_path)),
        files_dir_path(std::move(files_dir_path)) {}
  static const RecordLayout<DeployWorkflowRequest>& layout();

  QString workflow_service_key;
  QString destination_dir_path;
  QString files_dir_path;
};

}  // namespace tavrixcore
