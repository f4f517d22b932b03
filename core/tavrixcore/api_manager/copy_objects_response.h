#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to CopyObjectsRequest: the source files as listed and the files written (keys or worker paths).
class CopyObjectsResponse : public ResponseRecord<CopyObjectsResponse> {
 public:
  static const RecordLayout<CopyObjectsResponse>& layout();

  QList<FileStatus> source_file_status_list;
  QList<FileStatus> target_file_status_list;
};

}  // namespace tavrixcore
