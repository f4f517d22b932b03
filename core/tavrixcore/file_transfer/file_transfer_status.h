/*
 * Holds the states of a file transfer and declares their conversion to text.
 */
#pragma once

#include <QString>

namespace tavrixcore {

enum class FileTransferStatus : int {
  NOT_STARTED = 0,
  PREPARING = 1,
  READY = 2,
  IN_PROGRESS = 3,
  COMPLETED = 4,
  FAILED = 5,
  CANCELLED = 6
};

QString to_string(FileTransferStatus status);

}  // namespace tavrixcore
