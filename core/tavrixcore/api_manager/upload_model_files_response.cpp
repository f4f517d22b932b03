/*
 * Adds the model's URL to the JSON fields that Response itself writes and reads.
 */
#include "tavrixcore/api_manager/upload_model_files_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject UploadModelFilesResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("model_url"), QJsonValue(model_url));
  return o;
}

// A missing or non-text model_url leaves the field empty.
void UploadModelFilesResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  model_url = o.value(QStringLiteral("model_url")).toString();
}

}  // namespace tavrixcore
