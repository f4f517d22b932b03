/*
 * Declares the listing reply: a list of storage entries, which may themselves hold children, plus
 * two optional strings.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The answer to GetObjectStorageMetaRequest.
class GetObjectStorageMetaResponse : public ResponseRecord<GetObjectStorageMetaResponse> {
 public:
  static const RecordLayout<GetObjectStorageMetaResponse>& layout();

  QList<ObjectStorageMeta> meta_list;
  std::optional<QString> element_uuid;
  std::optional<QString> next_token;
};

}  // namespace tavrixcore
