/*
 * Declares the reply that carries the file statuses as one list.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to GetFileStatusRequest.
class GetFileStatusResponse : public ResponseRecord<GetFileStatusResponse> {
 public:
  static const RecordLayout<GetFileStatusResponse>& layout();

  // May be shorter than the requested path list.
  QList<FileStatus> file_status_list;
};

}  // namespace tavrixcore
