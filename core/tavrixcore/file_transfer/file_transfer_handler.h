#pragma once

#include <QList>

#include "tavrixcore/file_transfer/file_status.h"

namespace tavrixcore {

// What a transfer listed and wrote; read after get_ready() / transfer() returned.
struct FileTransferHandler {
  QList<FileStatus> source_file_status_list;
  QList<FileStatus> target_file_status_list;
};

}  // namespace tavrixcore
