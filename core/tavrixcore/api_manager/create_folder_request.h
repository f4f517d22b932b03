#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Creates a folder on the worker or in object storage.
class CreateFolderRequest : public RequestRecord<CreateFolderRequest> {
 public:
  CreateFolderRequest() = default;
  CreateFolderRequest(QString full_path, ConnConfPtr conn_conf)
      : full_path(std::move(full_path)), conn_conf(std::move(conn_conf)) {}
  static const RecordLayout<CreateFolderRequest>& layout();

  QString full_path;
  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
