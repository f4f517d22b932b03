#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Writes a data profile as static HTML on the worker.
class CreateProfileRequest : public RequestRecord<CreateProfileRequest> {
 public:
  CreateProfileRequest() = default;
  CreateProfileRequest(QString profile_uuid, QString profile_title, bool compare_to_original)
      : profile_uuid(std::move(profile_uuid)),
        profile_title(std::move(profile_title)),
        compare_to_original(compare_to_original) {}
  static const RecordLayout<CreateProfileRequest>& layout();

  QString profile_uuid;
  QString profile_title;
  bool compare_to_original = false;
};

}  // namespace tavrixcore
