#pragma once

#include <QString>

namespace tavrixcore {

// One file of a transfer: its path as listed, size and modification time (seconds since the epoch).
struct FileStatus {
  QString file_path;
  qint64 file_size = 0;
  double file_epoch = 0;

  bool operator==(const FileStatus&) const = default;
};

}  // namespace tavrixcore
