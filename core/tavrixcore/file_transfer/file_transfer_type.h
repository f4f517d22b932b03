#pragma once

#include <QString>

namespace tavrixcore {

// Direction of a transfer; "CLOUD" is object storage.
enum class FileTransferType : int {
  LOCAL_TO_LOCAL = 0,
  LOCAL_TO_NODE = 1,
  LOCAL_TO_CLOUD = 2,
  NODE_TO_LOCAL = 3,
  NODE_TO_NODE = 4,
  NODE_TO_CLOUD = 5,
  CLOUD_TO_LOCAL = 6,
  CLOUD_TO_NODE = 7,
  CLOUD_TO_CLOUD = 8
};

QString to_string(FileTransferType type);

}  // namespace tavrixcore
