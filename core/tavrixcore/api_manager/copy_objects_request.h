#pragma once

#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Copies files on a worker between its home and object storage, or inside object storage. Each side is an
// S3ConnConf (keys; a key ending with "/" names everything under it) or a NodeFileConnConf (worker paths).
// Each source path minus source_path_to_cut is recreated under target_dir_path. The worker reports every
// copied package of at most 1 MiB as a "CopyProgress" part ({path, length, skipped}); with list_only it only
// lists the source files.
class CopyObjectsRequest : public RequestRecord<CopyObjectsRequest, CopyObjectsResponse> {
 public:
  static const RecordLayout<CopyObjectsRequest>& layout();

  ConnConfPtr source_conn_conf;
  QStringList source_path_list;
  QString source_path_to_cut;
  ConnConfPtr target_conn_conf;
  QString target_dir_path;
  bool skip_unmodified_files = false;
  bool list_only = false;
};

}  // namespace tavrixcore
