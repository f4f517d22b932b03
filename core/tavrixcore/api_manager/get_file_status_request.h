#pragma once

#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Size and modification time of worker paths; missing paths are left out.
class GetFileStatusRequest : public RequestRecord<GetFileStatusRequest, GetFileStatusResponse> {
 public:
  GetFileStatusRequest() = default;
  GetFileStatusRequest(QStringList node_path_list, bool recursive)
      : node_path_list(std::move(node_path_list)), recursive(recursive) {}
  static const RecordLayout<GetFileStatusRequest>& layout();

  QStringList node_path_list;
  bool recursive = false;
};

}  // namespace tavrixcore
