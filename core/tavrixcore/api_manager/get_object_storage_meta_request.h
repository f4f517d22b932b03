/*
 * Declares the request for one level of a storage listing. The default constructor serves
 * decoding, where the fields are filled one by one, while the other takes all values at once.
 */
#pragma once

#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// One level of a worker folder or bucket listing.
class GetObjectStorageMetaRequest : public RequestRecord<GetObjectStorageMetaRequest, GetObjectStorageMetaResponse> {
 public:
  GetObjectStorageMetaRequest() = default;
  GetObjectStorageMetaRequest(ConnConfPtr conn_conf, QString prefix, int max_size,
                              std::optional<QString> starting_token, std::optional<QString> element_uuid)
      : conn_conf(std::move(conn_conf)),
        prefix(std::move(prefix)),
        max_size(max_size),
        starting_token(std::move(starting_token)),
        element_uuid(std::move(element_uuid)) {}
  static const RecordLayout<GetObjectStorageMetaRequest>& layout();

  // Null in a default-constructed request.
  ConnConfPtr conn_conf;
  QString prefix;
  // Stays 0 when the decoded JSON has no max_size key.
  int max_size = 0;
  std::optional<QString> starting_token;
  std::optional<QString> element_uuid;
};

}  // namespace tavrixcore
