/*
 * Converts a CreateProfileRequest to a flat JSON object of two strings and a flag, and back.
 */
#include "tavrixcore/api_manager/create_profile_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

CreateProfileRequest::CreateProfileRequest(QString profile_uuid_, QString profile_title_, bool compare_to_original_)
    : profile_uuid(std::move(profile_uuid_)),
      profile_title(std::move(profile_title_)),
      compare_to_original(std::move(compare_to_original_)) {}

QJsonObject CreateProfileRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("profile_uuid"), QJsonValue(profile_uuid));
  o.insert(QStringLiteral("profile_title"), QJsonValue(profile_title));
  o.insert(QStringLiteral("compare_to_original"), QJsonValue(compare_to_original));
  return o;
}

CreateProfileRequest CreateProfileRequest::from_json(const QJsonObject& o) {
  CreateProfileRequest r;
  // toString() yields an empty string for a missing key or a value of another type, so a caller
  // that needs a uuid must check for an empty one itself.
  r.profile_uuid = o.value(QStringLiteral("profile_uuid")).toString();
  r.profile_title = o.value(QStringLiteral("profile_title")).toString();
  // The guard leaves the header's default in place when the key is absent.
  if (o.contains(QStringLiteral("compare_to_original")))
    r.compare_to_original = o.value(QStringLiteral("compare_to_original")).toBool();
  return r;
}

}  // namespace tavrixcore
