#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Streams worker files in chunks.
class DownloadFilesRequest : public RequestRecord<DownloadFilesRequest> {
 public:
  DownloadFilesRequest() = default;
  DownloadFilesRequest(QStringList node_path_list, QString node_path_to_cut, bool recursive,
                       QMap<QString, qint64> known_mtimes)
      : node_path_list(std::move(node_path_list)),
        node_path_to_cut(std::move(node_path_to_cut)),
        recursive(recursive),
        known_mtimes(std::move(known_mtimes)) {}
  static const RecordLayout<DownloadFilesRequest>& layout();

  QStringList node_path_list;
  QString node_path_to_cut;
  bool recursive = false;
  QMap<QString, qint64> known_mtimes;
  ConnConfPtr conn_conf;  // object storage: the paths are keys of its bucket; none = the worker's home
};

}  // namespace tavrixcore
