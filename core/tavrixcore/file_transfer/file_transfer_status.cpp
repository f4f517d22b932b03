#include "tavrixcore/file_transfer/file_transfer_status.h"

namespace tavrixcore {

QString to_string(FileTransferStatus status) {
  static const char* const names[] = {"NOT_STARTED", "PREPARING", "READY",    "IN_PROGRESS",
                                      "COMPLETED",   "FAILED",    "CANCELLED"};
  const int i = static_cast<int>(status);
  return i >= 0 && i < 7 ? QString::fromLatin1(names[i]) : QString();
}

}  // namespace tavrixcore
