#include "tavrixcore/file_transfer/file_transfer_type.h"

namespace tavrixcore {

QString to_string(FileTransferType type) {
  static const char* const names[] = {"LOCAL_TO_LOCAL", "LOCAL_TO_NODE", "LOCAL_TO_CLOUD",
                                      "NODE_TO_LOCAL",  "NODE_TO_NODE",  "NODE_TO_CLOUD",
                                      "CLOUD_TO_LOCAL", "CLOUD_TO_NODE", "CLOUD_TO_CLOUD"};
  const int i = static_cast<int>(type);
  return i >= 0 && i < 9 ? QString::fromLatin1(names[i]) : QString();
}

}  // namespace tavrixcore
