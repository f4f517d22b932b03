/*
 * Layers the listing entries and two optional strings over the base Response JSON, and reads them
 * back in the same layering.
 */
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GetObjectStorageMetaResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("meta_list"), RecordJson::metas(meta_list));
  o.insert(QStringLiteral("element_uuid"), RecordJson::opt(element_uuid));
  o.insert(QStringLiteral("next_token"), RecordJson::opt(next_token));
  return o;
}

// Each field here is assigned anew, so entries from an earlier read do not pile up.
void GetObjectStorageMetaResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  meta_list = RecordJson::metas(o.value(QStringLiteral("meta_list")));
  element_uuid = RecordJson::opt_str(o.value(QStringLiteral("element_uuid")));
  next_token = RecordJson::opt_str(o.value(QStringLiteral("next_token")));
}

}  // namespace tavrixcore
