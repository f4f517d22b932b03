/*
 * Declares a request that owns its key list and shares the connection through a pointer type.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Deletes worker files or object-storage keys.
class DeleteKeysRequest : public RequestRecord<DeleteKeysRequest> {
 public:
  DeleteKeysRequest() = default;
  DeleteKeysRequest(QStringList keys, bool delete_sub_keys, ConnConfPtr conn_conf)
      : keys(std::move(keys)), delete_sub_keys(delete_sub_keys), conn_conf(std::move(conn_conf)) {}
  static const RecordLayout<DeleteKeysRequest>& layout();

  QStringList keys;
  // Initialised here because the default constructor, which from_json uses, sets nothing itself.
  bool delete_sub_keys = false;
  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
