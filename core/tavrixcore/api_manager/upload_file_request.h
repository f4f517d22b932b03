#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// One chunk of a file sent to the worker (the bytes are the payload).
class UploadFileRequest : public RequestRecord<UploadFileRequest> {
 public:
  UploadFileRequest() = default;
  UploadFileRequest(QString node_path, qint64 offset, qint64 size, double mtime, bool last)
      : node_path(std::move(node_path)), offset(offset), size(size), mtime(mtime), last(last) {}
  static const RecordLayout<UploadFileRequest>& layout();

  QString node_path;
  qint64 offset = 0;
  qint64 size = 0;
  double mtime = 0;
  bool last = false;
  ConnConfPtr conn_conf;  // object storage: the paths are keys of its bucket; none = the worker's home
};

}  // namespace tavrixcore
