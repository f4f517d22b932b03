#pragma once

#include <QMap>
#include <QPair>

namespace tavrixcore {

// Memory and worker-process figures of one Cloud Worker, as last fetched.
struct NodeSystemStat {
  qint64 free_mem_bytes = 0;
  qint64 total_mem_bytes = 0;
  int workers_count = 0;
  QMap<int, QPair<qint64, qint64>> workers;  // worker id -> (os pid, memory bytes)

  bool operator==(const NodeSystemStat&) const = default;
};

}  // namespace tavrixcore
